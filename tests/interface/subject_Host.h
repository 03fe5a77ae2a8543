// What the subject and notice tests share as a host: a mail loaded from a
// fixture, SaveAs into a folder of the test's own, and a second object that
// parses what was saved, so that every edit is checked on the mail a reader
// gets, through the getters.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "HostFixture.h"
#include "pellori/Pellori.h"

namespace edit_test {

using DWORD = PELLORI_DWORD;
using WCHAR = PELLORI_WCHAR;
using HostString = std::basic_string<WCHAR>;

// A text as the host passes it.
HostString Wide(std::u16string_view text);
// A returned text as UTF-8; "(null)" for none.
std::string Utf8(const WCHAR* text);
std::string ReadFixture(std::string_view name);

struct ReleaseObject {
    void operator()(IMimeMessage* obj) const { obj->Release(); }
};
using ObjectPtr = std::unique_ptr<IMimeMessage, ReleaseObject>;

class EditTest : public HostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Parses the fixture through SetBuffer and ParseBuffer; the parse must
    // succeed. The bytes are kept in m_strMail.
    void Load(std::string_view fixture);
    // SaveAs into a new file of the folder, which must succeed; the bytes.
    std::string Saved();
    // A new object that parsed the bytes.
    ObjectPtr Parse(std::string_view mail);
    // Saved() parsed again.
    ObjectPtr SavedAndParsed() { return Parse(Saved()); }

    std::string m_strMail;
    std::filesystem::path m_folder;
    int m_nFiles = 0;
};

}  // namespace edit_test
