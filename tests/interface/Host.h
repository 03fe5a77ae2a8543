// What the interface tests that parse mails share as a host: texts as the
// host passes and gets them, files read and written as bytes, and a test
// with a folder of its own that loads a mail, saves it there and parses what
// was saved in a second object.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "HostFixture.h"
#include "pellori/Pellori.h"

namespace host_test {

using DWORD = PELLORI_DWORD;
using WCHAR = PELLORI_WCHAR;
using HostString = std::basic_string<WCHAR>;

// A text as the host passes it.
HostString Wide(std::u16string_view text);
// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, uint32_t code);
// A returned text as UTF-8; "(null)" for none.
std::string Utf8(const WCHAR* text);
// The bytes of a fixture under tests/fixtures.
std::string ReadFixture(std::string_view name);
// The bytes of a file; none when it cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

struct ReleaseObject {
    void operator()(IMimeMessage* obj) const { obj->Release(); }
};
using ObjectPtr = std::unique_ptr<IMimeMessage, ReleaseObject>;

class MailTest : public HostTest {
protected:
    // The test's folder is made under the temporary folder with a name that
    // starts with `prefix`.
    explicit MailTest(std::string_view prefix) : m_strPrefix(prefix) {}

    void SetUp() override;
    void TearDown() override;

    // Parses the fixture (or the text) through SetBuffer and ParseBuffer and
    // expects the parse to succeed. Load keeps the fixture's bytes in m_strMail.
    void Load(std::string_view fixture);
    void LoadText(std::string_view mail);

    // A path in the test's own folder, and the same as the host passes it.
    std::filesystem::path PathOf(std::string_view name) const { return m_folder / name; }
    static HostString HostPath(const std::filesystem::path& path) { return Wide(path.u16string()); }

    // SaveAs into a new file of the folder: the result, and the bytes written.
    DWORD SaveAs(std::string* pBytes);
    // SaveAs that must succeed; the bytes written.
    std::string Saved();
    // A new object that parsed the bytes (none, with a failure, when it
    // cannot parse them).
    ObjectPtr Parse(std::string_view mail);

    std::string m_strMail;
    std::filesystem::path m_folder;
    int m_nFiles = 0;

private:
    std::string m_strPrefix;
};

}  // namespace host_test
