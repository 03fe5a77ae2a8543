// The host's view for the C++ tests: the library loaded at run time, one new
// object per test, and a call of slot N by its position in the table.
#pragma once

#include <gtest/gtest.h>

#include "HostLibrary.h"
#include "pellori/Pellori.h"

// Loaded once for the whole test program, as a host loads it once.
PelloriHostLibrary& HostLibrary();

// Calls slot `slot` of `obj` the way a host that has only the slot numbers
// does: entry `slot` of the table the object's first word points at, with the
// object as the first argument.
template <class Result, class... Args>
Result CallSlot(IMimeMessage* obj, int slot, Args... args) {
    void** table = *reinterpret_cast<void***>(obj);
    auto function = reinterpret_cast<Result (*)(IMimeMessage*, Args...)>(table[slot]);
    return function(obj, args...);
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(HostLibrary().create, nullptr) << PelloriHostError();
        m_obj = HostLibrary().create();
        ASSERT_NE(m_obj, nullptr);
    }
    void TearDown() override {
        if (m_obj != nullptr)
            m_obj->Release();
    }

    IMimeMessage* m_obj = nullptr;
};
