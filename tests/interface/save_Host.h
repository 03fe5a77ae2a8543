// What the save and attachment-editing tests share as a host: a mail loaded
// from a fixture or from text, saves into a folder of the test's own, a
// second object that parses what was saved, and the parts of a multipart
// text cut at its delimiter lines, so that a test can say which bytes an
// edit may change and check that all the others stayed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostFixture.h"
#include "pellori/Pellori.h"

namespace save_test {

using DWORD = PELLORI_DWORD;
using WCHAR = PELLORI_WCHAR;
using HostString = std::basic_string<WCHAR>;

// A text as the host passes it.
HostString Wide(std::u16string_view text);
// A returned text as UTF-8; "(null)" for none.
std::string Utf8(const WCHAR* text);
std::string ReadFixture(std::string_view name);
std::optional<std::string> ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// The text cut at the delimiter lines of `boundary` ("--boundary" at the
// start of a line): what stands before the first one, each part (without the
// line end before the next delimiter), and what follows the close delimiter
// (its line end included). Meant for the well-formed CR LF fixtures of these tests.
std::vector<std::string> SplitAtBoundary(std::string_view text, std::string_view boundary);
// The same list with the entries at `positions` (1 is the first part) taken out.
std::vector<std::string> Without(std::vector<std::string> segments, std::vector<size_t> positions);

// Base64 as the library writes a replaced body: lines of 76 characters,
// each ended by CR LF.
std::string Base64Lines(std::string_view bytes);

struct ReleaseObject {
    void operator()(IMimeMessage* obj) const { obj->Release(); }
};
using ObjectPtr = std::unique_ptr<IMimeMessage, ReleaseObject>;

class SaveTest : public HostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Parses the fixture (or the text) through SetBuffer and ParseBuffer and
    // expects the parse to succeed.
    void Load(std::string_view fixture);
    void LoadText(std::string_view mail);

    std::filesystem::path PathOf(std::string_view name) const { return m_folder / name; }
    static HostString HostPath(const std::filesystem::path& path) { return Wide(path.u16string()); }

    // SaveAs into a new file of the folder: the result, and the bytes written.
    DWORD SaveAs(std::string* pBytes);
    // SaveAs that must succeed; the bytes written.
    std::string Saved();
    // A new object that parsed the bytes (none, with a failure, when it
    // cannot parse them).
    ObjectPtr Parse(std::string_view mail);

    // The names of a message's attachments, as the getters give them.
    static std::vector<std::string> AttachmentNames(IMimeMessage* obj, DWORD dwMailIndex);
    // An attachment written to a file and read back; none when the
    // extraction fails (its result in *pResult when given).
    std::optional<std::string> Extract(IMimeMessage* obj, int32_t nIndex, DWORD dwMailIndex,
                                       DWORD* pResult = nullptr);

    std::filesystem::path m_folder;
    int m_nFiles = 0;
};

}  // namespace save_test
