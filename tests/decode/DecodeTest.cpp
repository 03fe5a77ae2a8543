/*
 * Supplies what the decoding tests stand on: a check of the ANSI code page, library folders as
 * native paths, a guard around the InstallPath registry value, and hex text for failure messages.
 * A test builds a ScopedInstallPath from a folder, then may call Set, SetRaw or Delete on it.
 * These all change the same registry value, and the destructor puts the saved one back. RunsUnder
 * compares against g_requiredAcp, so that must be filled before the tests run.
 */
#include "DecodeTest.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "decode/InstallPath.h"
#include "platform/Platform.h"
#include "platform/TestRegistry.h"

namespace decodetest {

namespace {

std::u16string WithSeparator(std::u16string path) {
    if (path.empty() || path.back() != platform::PathSeparator())
        path += platform::PathSeparator();
    return path;
}

}  // namespace

uint32_t g_requiredAcp = 0;

bool RunsUnder(uint32_t codePage) {
    if (g_requiredAcp == codePage) {
        // EXPECT records the failure and goes on, so the caller still gets false and does not run
        // under the wrong page.
        EXPECT_EQ(platform::AnsiCodePage(), codePage) << "the test entry did not set the code page";
        return platform::AnsiCodePage() == codePage;
    }
    return platform::AnsiCodePage() == codePage;
}

std::u16string TravicFolder() {
    return WithSeparator(platform::BuildPathToNative(PELLORI_TRAVIC_DIR));
}

std::u16string FakeTravicFolder(std::string_view name) {
    return WithSeparator(platform::BuildPathToNative(std::string(PELLORI_FAKE_TRAVIC_DIR) + "/" +
                                                     std::string(name)));
}

ScopedInstallPath::ScopedInstallPath() {
    platform::RegistryKey key;
    std::u16string value;
    // If the key or value cannot be read, m_previous stays empty, and the destructor then deletes
    // the value instead of restoring it.
    if (key.Open(kInstallPathKey, true) == 0 && key.QueryString(kInstallPathValue, &value) == 0)
        m_previous = value;
}

// The delegated constructor saves the old value first; Set must come after it.
ScopedInstallPath::ScopedInstallPath(std::u16string_view value) : ScopedInstallPath() {
    EXPECT_EQ(Set(value), 0u);
}

ScopedInstallPath::~ScopedInstallPath() {
    if (m_previous)
        platform::testing::SetRegistryString(kInstallPathKey, kInstallPathValue, *m_previous);
    else
        platform::testing::DeleteRegistryValue(kInstallPathKey, kInstallPathValue);
}

uint32_t ScopedInstallPath::Set(std::u16string_view value) {
    return platform::testing::SetRegistryString(kInstallPathKey, kInstallPathValue, value);
}

uint32_t ScopedInstallPath::SetRaw(uint32_t type, std::string_view data) {
    return platform::testing::SetRegistryValue(kInstallPathKey, kInstallPathValue, type, data);
}

uint32_t ScopedInstallPath::Delete() {
    return platform::testing::DeleteRegistryValue(kInstallPathKey, kInstallPathValue);
}

std::string Hex(std::string_view bytes) {
    std::string out;
    char digits[8];
    for (char c : bytes) {
        // The cast stops a negative char from being sign-extended: E9 would print as FFFFFFE9.
        std::snprintf(digits, sizeof digits, out.empty() ? "%02X" : " %02X",
                      static_cast<unsigned char>(c));
        out += digits;
    }
    return out;
}

std::string Hex(std::u16string_view text) {
    std::string out;
    char digits[8];
    for (char16_t c : text) {
        std::snprintf(digits, sizeof digits, out.empty() ? "%04X" : " %04X",
                      static_cast<unsigned>(c));
        out += digits;
    }
    return out;
}

}  // namespace decodetest
