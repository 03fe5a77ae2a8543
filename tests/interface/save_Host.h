// What the save and attachment-editing tests share as a host: a mail loaded
// from a fixture or from text, saves into a folder of the test's own, a
// second object that parses what was saved, and the parts of a multipart
// text cut at its delimiter lines, so that a test can say which bytes an
// edit may change and check that all the others stayed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Host.h"
#include "pellori/Pellori.h"

namespace save_test {

using host_test::DWORD;
using host_test::HostString;
using host_test::ObjectPtr;
using host_test::ReadFile;
using host_test::ReadFixture;
using host_test::ReleaseObject;
using host_test::Utf8;
using host_test::WCHAR;
using host_test::Wide;
using host_test::WriteFile;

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

class SaveTest : public host_test::MailTest {
protected:
    SaveTest() : MailTest("pellori-save-") {}

    // The names of a message's attachments, as the getters give them.
    static std::vector<std::string> AttachmentNames(IMimeMessage* obj, DWORD dwMailIndex);
    // An attachment written to a file and read back; none when the
    // extraction fails (its result in *pResult when given).
    std::optional<std::string> Extract(IMimeMessage* obj, int32_t nIndex, DWORD dwMailIndex,
                                       DWORD* pResult = nullptr);
};

}  // namespace save_test
