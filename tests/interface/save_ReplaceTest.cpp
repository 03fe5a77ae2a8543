// Replacement of attachments (slots 13, 14 and 52), as a host calls them:
// which part a name selects, what of that part changes, that nothing else
// does, and what the saved mail reads as when parsed again.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "save_Host.h"

namespace {

using save_test::Base64Lines;
using save_test::DWORD;
using save_test::SaveTest;
using save_test::SplitAtBoundary;
using save_test::Wide;
using save_test::Without;

using Names = std::vector<std::string>;

// save-names.eml, cut at its boundary: 1 the text, then the attachments
// Report.PDF (2), same.bin (3), same.bin (4), café.bin as an encoded word
// (5), onlyfile.bin with a file name only (6) and the 7bit plain.txt (7).
constexpr char kNames[] = "save-names.eml";
// In order of attachment index. The text part comes first in the body, so attachment i is segment
// i + 2 of the cut mail: index 0 is segment 2, index 5 is segment 7.
const Names kParsedNames = {"Report.PDF", "same.bin",     "same.bin",
                            "café.bin",   "onlyfile.bin", "plain.txt"};

// The part as the library writes it with new content: its header block (with
// a base64 transfer encoding added at its end when it had none) and the new
// content in base64.
std::string ReplacedSegment(const std::string& segment, const std::string& content,
                            bool bEncodingAdded) {
    // The + 2 keeps the line end of the last header field but not the blank line, so that a
    // further field can be appended before the blank line is put back below. The first blank line
    // is the one that counts: in a multipart part that is the end of its own header, not of a
    // header inside it.
    std::string head = segment.substr(0, segment.find("\r\n\r\n") + 2);
    if (bEncodingAdded)
        head += "Content-Transfer-Encoding: base64\r\n";
    // The result ends with the CR LF of the last base64 line. The line end before the next
    // delimiter comes on top of that one in the saved mail, and SplitAtBoundary has already cut it
    // off there.
    return head + "\r\n" + Base64Lines(content);
}

struct ByNameCase {
    const char16_t* name;  // as the host passes it
    int32_t nIndex;        // says only which message to look in
    size_t segment;        // the part that changes; 0 for none
    bool bEncodingAdded;   // the part had no transfer encoding field
    int32_t nAttachment;   // its attachment index after a new parse
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter in its
// messages. Without it the struct would appear as raw bytes.
void PrintTo(const ByNameCase& c, std::ostream* os) {
    *os << save_test::Utf8(Wide(c.name).c_str());
}

class ReplaceByName : public SaveTest, public ::testing::WithParamInterface<ByNameCase> {};

TEST_P(ReplaceByName, ChangesTheFirstPartOfThatNameAndNothingElse) {
    const ByNameCase& c = GetParam();
    const std::string original = save_test::ReadFixture(kNames);
    LoadText(original);
    // The two last bytes are not printable text, so the content has to pass through as bytes, with
    // its length taken from the size argument.
    const std::string content = "clean content \x01\xFF";
    // The expected result is 1 for every row, including the one whose name matches no part. The
    // return value therefore does not tell whether something was replaced; the comparison of the
    // saved bytes does.
    EXPECT_EQ(m_obj->ReplaceAttachmentData(c.nIndex, content.data(), content.size(),
                                           Wide(c.name).c_str(), 0),
              1u);
    const std::string saved = Saved();

    // The expectation starts from the mail as loaded and swaps at most one entry, so the
    // comparison covers the preamble, the other parts and the text after the close delimiter too.
    // With segment 0 nothing is swapped and the mail must come out unchanged.
    std::vector<std::string> expected = SplitAtBoundary(original, "names");
    if (c.segment != 0)
        expected[c.segment] = ReplacedSegment(expected[c.segment], content, c.bEncodingAdded);
    EXPECT_EQ(SplitAtBoundary(saved, "names"), expected) << saved;

    save_test::ObjectPtr again = Parse(saved);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(AttachmentNames(again.get(), 0), kParsedNames) << "names and types stay";
    if (c.segment != 0) {
        EXPECT_EQ(Extract(again.get(), c.nAttachment, 0), content);
    }
}

// The rows cover names in another letter case, an encoded word, a part with a file name only and a
// part without a transfer encoding field. SAME.BIN is asked for with index 2, the second same.bin,
// and still changes segment 3, the first one: the name selects the part, not the index.
INSTANTIATE_TEST_SUITE_P(Names, ReplaceByName,
                         ::testing::Values(ByNameCase{u"report.pdf", 0, 2, false, 0},
                                           ByNameCase{u"SAME.BIN", 2, 3, false, 1},
                                           ByNameCase{u"caf\u00E9.bin", 3, 5, false, 3},
                                           ByNameCase{u"onlyfile.bin", 4, 6, false, 4},
                                           ByNameCase{u"plain.txt", 5, 7, true, 5},
                                           ByNameCase{u"nothing.bin", 0, 0, false, 0}),
                         [](const ::testing::TestParamInfo<ByNameCase>& info) {
                             // Test names may hold only letters, digits and underscores, which
                             // rules out the attachment names with their dots; the rows become
                             // row0 to row5.
                             return "row" + std::to_string(info.index);
                         });

TEST_F(SaveTest, AfterAReplacementTheQueriesReportThePartAsParsed) {
    Load(kNames);
    const std::string content = "new bytes";
    // The new name given here shows up in a saved mail, but the getters below go on answering from
    // the parse. The content is different: an extraction from the same object already yields the
    // new bytes.
    ASSERT_EQ(m_obj->ReplaceAttachmentFromBuffer(0, content.data(), content.size(),
                                                 Wide(u"Report.PDF").c_str(),
                                                 Wide(u"clean.txt").c_str(), 0),
              1u);
    EXPECT_EQ(save_test::Utf8(m_obj->GetAttachmentName(0, 0)), "Report.PDF");
    EXPECT_EQ(save_test::Utf8(m_obj->GetAttachmentContentType(0, 0)), "application");
    EXPECT_EQ(save_test::Utf8(m_obj->GetAttachmentContentSubType(0, 0)), "pdf");
    EXPECT_EQ(Extract(m_obj, 0, 0), content) << "a base64 part yields the new content";
}

TEST_F(SaveTest, ANewNameGoesIntoTheNameAndTheFileName) {
    const std::string original = save_test::ReadFixture(kNames);
    LoadText(original);
    const std::string content = "notice";
    ASSERT_EQ(m_obj->ReplaceAttachmentFromBuffer(0, content.data(), content.size(),
                                                 Wide(u"Report.PDF").c_str(),
                                                 Wide(u"r\u00E9sum\u00E9 clean.txt").c_str(), 0),
              1u);
    const std::string saved = Saved();
    const std::vector<std::string> before = SplitAtBoundary(original, "names");
    const std::vector<std::string> after = SplitAtBoundary(saved, "names");
    ASSERT_EQ(after.size(), before.size());
    // Segment 2 is Report.PDF, the part being replaced, and is examined field by field below; the
    // others must match byte for byte.
    for (size_t i = 0; i < before.size(); ++i)
        if (i != 2) {
            EXPECT_EQ(after[i], before[i]) << "segment " << i;
        }
    const std::string& part = after[2];
    // The "; " in front matters: a search for "name=" alone could stop inside "filename=".
    const size_t name = part.find("; name=");
    const size_t filename = part.find("; filename=");
    ASSERT_NE(name, std::string::npos) << part;
    ASSERT_NE(filename, std::string::npos) << part;
    // Takes what follows the first '=' after `at` up to the line end, so a '=' within the value
    // stays part of it. This needs each of the two parameters to be the last one on its line.
    const auto value = [&](size_t at) {
        const size_t begin = part.find('=', at) + 1;
        return part.substr(begin, part.find("\r\n", begin) - begin);
    };
    EXPECT_EQ(value(name), value(filename)) << part;
    EXPECT_NE(part.find("Content-Type: application/pdf"), std::string::npos) << part;
    EXPECT_NE(part.find("Content-Disposition: attachment"), std::string::npos) << part;

    save_test::ObjectPtr again = Parse(saved);
    ASSERT_NE(again, nullptr);
    // Comparing the two raw values shows only that they are equal; parsing the saved mail shows
    // that they also decode to the requested name, accents included.
    EXPECT_EQ(save_test::Utf8(again->GetAttachmentName(0, 0)), "résumé clean.txt");
    EXPECT_EQ(Extract(again.get(), 0, 0), content);
}

TEST_F(SaveTest, ReplaceAttachmentDataKeepsTheNameAsItWas) {
    const std::string original = save_test::ReadFixture(kNames);
    LoadText(original);
    const std::string content = "data";
    // A null new name means that the name fields stay as they are. The same text is loaded afresh
    // for the second call, so the two saves can be compared as a whole.
    ASSERT_EQ(m_obj->ReplaceAttachmentFromBuffer(1, content.data(), content.size(),
                                                 Wide(u"same.bin").c_str(), nullptr, 0),
              1u);
    const std::string viaSlot52 = Saved();
    m_obj->Close();
    LoadText(original);
    ASSERT_EQ(m_obj->ReplaceAttachmentData(1, content.data(), content.size(),
                                           Wide(u"same.bin").c_str(), 0),
              1u);
    EXPECT_EQ(Saved(), viaSlot52) << "slot 13 is slot 52 without a new name";
}

// The part is found by the name the host was given, read in the charset its
// word names (here without the conversion library).
TEST_F(SaveTest, APartNamedInUtf8WordsIsFoundByItsName) {
    LoadText(
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=z\r\n\r\n"
        "--z\r\nContent-Type: text/plain\r\n\r\ntext\r\n"
        "--z\r\nContent-Type: application/octet-stream\r\n"
        "Content-Disposition: attachment; filename=\"=?utf-8?B?4oKsLmV4ZQ==?=\"\r\n\r\nx\r\n"
        "--z--\r\n");
    ASSERT_EQ(host_test::Utf8(m_obj->GetAttachmentName(0, 0)), "\u20ac.exe");
    const std::string content = "cleaned";
    EXPECT_EQ(m_obj->ReplaceAttachmentData(0, content.data(), content.size(),
                                           m_obj->GetAttachmentName(0, 0), 0),
              1u);
    EXPECT_NE(Saved().find("Y2xlYW5lZA=="), std::string::npos) << "the new content, in base64";
}

// ------------------------------------------------------------ from a file

TEST_F(SaveTest, ReplacementFromAFileTakesTheWholeFile) {
    const std::string original = save_test::ReadFixture(kNames);
    // An empty file is a valid replacement and leaves a part with a header, a blank line and no
    // content, whereas ReplaceAttachmentData refuses a length of 0. The other sizes are 4096 bytes
    // and 8197, which is no multiple of 4096.
    for (const size_t size : {size_t{0}, size_t{4096}, size_t{2 * 4096 + 5}}) {
        SCOPED_TRACE(size);
        LoadText(original);
        std::string content;
        // The pattern begins 3, 10, 17 and runs through all 256 byte values before it repeats,
        // because 7 and 256 share no factor. Line ends and zero bytes are thus part of the
        // content.
        for (size_t i = 0; i < size; ++i) content.push_back(static_cast<char>(i * 7 + 3));
        const std::filesystem::path path = PathOf("content-" + std::to_string(size));
        save_test::WriteFile(path, content);
        EXPECT_EQ(
            m_obj->ReplaceAttachmentFile(0, HostPath(path).c_str(), Wide(u"Report.PDF").c_str(), 0),
            1u);
        const std::string saved = Saved();
        std::vector<std::string> expected = SplitAtBoundary(original, "names");
        expected[2] = ReplacedSegment(expected[2], content, false);
        EXPECT_EQ(SplitAtBoundary(saved, "names"), expected);
        save_test::ObjectPtr again = Parse(saved);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(Extract(again.get(), 0, 0), content);
        m_obj->Close();
    }
}

TEST_F(SaveTest, AFileThatCannotBeReadLeavesThePartAsItWas) {
    const std::string original = save_test::ReadFixture(kNames);
    LoadText(original);
    const std::filesystem::path missing = PathOf("missing.bin");
    // An unreadable source gives 0, unlike an unmatched name, which gives 1. The unchanged save
    // and the old content below show that the part is not emptied before the file has been read.
    EXPECT_EQ(
        m_obj->ReplaceAttachmentFile(0, HostPath(missing).c_str(), Wide(u"Report.PDF").c_str(), 0),
        0u);
    EXPECT_EQ(
        m_obj->ReplaceAttachmentFile(0, HostPath(m_folder).c_str(), Wide(u"Report.PDF").c_str(), 0),
        0u)
        << "a folder";
    EXPECT_EQ(Saved(), original);
    EXPECT_EQ(Extract(m_obj, 0, 0), "%PDF original report");
}

// ------------------------------------------------------------ refusals

TEST_F(SaveTest, RefusedReplacementsChangeNothing) {
    // Asked before any mail is loaded, so the object has no message to look in.
    EXPECT_EQ(m_obj->ReplaceAttachmentData(0, "x", 1, Wide(u"a").c_str(), 0), 0u) << "no mail";
    const std::string original = save_test::ReadFixture(kNames);
    LoadText(original);
    const std::filesystem::path file = PathOf("file.bin");
    save_test::WriteFile(file, "file content");
    const save_test::HostString name = Wide(u"Report.PDF");
    const save_test::HostString empty = Wide(u"");
    const save_test::HostString path = HostPath(file);
    struct Case {
        const char* call;
        DWORD got;
    };
    // The calls run while the array is being filled, row by row, and the results are checked
    // afterwards. Each row has one bad argument and good ones otherwise, so a refusal can be put
    // down to that argument. Index 6 is the first one past the six attachments: the index does not
    // choose the part, but it must still be in range.
    const Case cases[] = {
        {"Data, message 1", m_obj->ReplaceAttachmentData(0, "x", 1, name.c_str(), 1)},
        {"Data, message -1", m_obj->ReplaceAttachmentData(0, "x", 1, name.c_str(), -1)},
        {"Data, no buffer", m_obj->ReplaceAttachmentData(0, nullptr, 1, name.c_str(), 0)},
        {"Data, no bytes", m_obj->ReplaceAttachmentData(0, "x", 0, name.c_str(), 0)},
        {"Data, no name", m_obj->ReplaceAttachmentData(0, "x", 1, nullptr, 0)},
        {"Data, empty name", m_obj->ReplaceAttachmentData(0, "x", 1, empty.c_str(), 0)},
        {"Data, index 6", m_obj->ReplaceAttachmentData(6, "x", 1, name.c_str(), 0)},
        {"Data, index -1", m_obj->ReplaceAttachmentData(-1, "x", 1, name.c_str(), 0)},
        {"Buffer, message 1",
         m_obj->ReplaceAttachmentFromBuffer(0, "x", 1, name.c_str(), name.c_str(), 1)},
        {"Buffer, index 6",
         m_obj->ReplaceAttachmentFromBuffer(6, "x", 1, name.c_str(), name.c_str(), 0)},
        {"File, message 1", m_obj->ReplaceAttachmentFile(0, path.c_str(), name.c_str(), 1)},
        {"File, no path", m_obj->ReplaceAttachmentFile(0, nullptr, name.c_str(), 0)},
        {"File, empty path", m_obj->ReplaceAttachmentFile(0, empty.c_str(), name.c_str(), 0)},
        {"File, no name", m_obj->ReplaceAttachmentFile(0, path.c_str(), nullptr, 0)},
        {"File, index 6", m_obj->ReplaceAttachmentFile(6, path.c_str(), name.c_str(), 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, 0u) << c.call;
    // One save after all the calls is enough, since a change made by any of them would still be
    // there.
    EXPECT_EQ(Saved(), original);
}

// ------------------------------------------------------------ where the part stands

TEST_F(SaveTest, AnAttachmentOfAForwardedMailIsReplacedInThatMail) {
    const std::string original = save_test::ReadFixture("save-nested.eml");
    LoadText(original);
    const std::string content = "clean";
    // The last argument selects message 1, the forwarded mail, and inner.bin is looked up among
    // its parts.
    EXPECT_EQ(m_obj->ReplaceAttachmentData(0, content.data(), content.size(),
                                           Wide(u"inner.bin").c_str(), 1),
              1u);
    const std::string saved = Saved();
    std::vector<std::string> outer = SplitAtBoundary(original, "outer");
    // The forwarded mail is segment 2 of the outer body and is cut again at its own boundary.
    // There inner.bin is segment 2, after the text, so exactly one inner entry is swapped.
    std::vector<std::string> inner = SplitAtBoundary(outer[2], "inner");
    inner[2] = ReplacedSegment(inner[2], content, false);
    const std::vector<std::string> outerAfter = SplitAtBoundary(saved, "outer");
    ASSERT_EQ(outerAfter.size(), outer.size());
    for (size_t i = 0; i < outer.size(); ++i)
        if (i != 2) {
            EXPECT_EQ(outerAfter[i], outer[i]) << "outer segment " << i;
        }
    EXPECT_EQ(SplitAtBoundary(outerAfter[2], "inner"), inner);
    save_test::ObjectPtr again = Parse(saved);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Extract(again.get(), 0, 1), content);
    EXPECT_EQ(Extract(again.get(), 1, 1), "second inner attachment");
}

TEST_F(SaveTest, AForwardedMailReplacedWholeStaysReadableThroughItsRecords) {
    const std::string original = save_test::ReadFixture("save-nested.eml");
    LoadText(original);
    const std::string content = "the forwarded mail was removed";
    // The forwarded mail is an attachment of message 0, so it is replaced there and not through
    // message 1, although message 1 is what it contains.
    EXPECT_EQ(m_obj->ReplaceAttachmentData(0, content.data(), content.size(),
                                           Wide(u"inner.eml").c_str(), 0),
              1u);
    EXPECT_EQ(save_test::Utf8(m_obj->GetSubject(1)), "inner mail");
    EXPECT_EQ(AttachmentNames(m_obj, 1), (Names{"inner.bin", "inner2.bin"}));
    EXPECT_EQ(Extract(m_obj, 0, 1), "inner attachment");
    // Both edits inside the replaced mail are accepted with 1, but they must leave no trace in the
    // saved text, which is compared below with a mail where only the outer part changed.
    EXPECT_EQ(m_obj->ReplaceAttachmentData(0, "x", 1, Wide(u"inner.bin").c_str(), 1), 1u)
        << "its parts are no longer in the mail";
    EXPECT_EQ(m_obj->DeleteAttachment(1, 1), 1u);

    const std::string saved = Saved();
    std::vector<std::string> expected = SplitAtBoundary(original, "outer");
    // The forwarded mail's part had no transfer encoding field, so one is expected at the end of
    // its header.
    expected[2] = ReplacedSegment(expected[2], content, true);
    EXPECT_EQ(SplitAtBoundary(saved, "outer"), expected);
    EXPECT_EQ(Saved(), saved);
    save_test::ObjectPtr again = Parse(saved);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Extract(again.get(), 0, 0), content);
    EXPECT_EQ(Extract(again.get(), 1, 0), "after the forwarded mail");
}

TEST_F(SaveTest, APartReplacedAndScheduledForRemovalIsRemoved) {
    const std::string original = save_test::ReadFixture(kNames);
    LoadText(original);
    EXPECT_EQ(m_obj->ReplaceAttachmentData(1, "x", 1, Wide(u"same.bin").c_str(), 0), 1u);
    EXPECT_EQ(m_obj->DeleteAttachment(1, 0), 1u);
    // Attachment 1 is segment 3. The removal wins over the earlier replacement, and the second
    // same.bin in segment 4 stays.
    EXPECT_EQ(SplitAtBoundary(Saved(), "names"), Without(SplitAtBoundary(original, "names"), {3}));
}

TEST_F(SaveTest, AnAttachmentOneLevelBelowTheMessageBodyIsFound) {
    const std::string original = save_test::ReadFixture("save-signed.eml");
    LoadText(original);
    ASSERT_EQ(AttachmentNames(m_obj, 0), (Names{"payload.exe", "smime.p7s"}));
    const std::string content = "clean";
    EXPECT_EQ(m_obj->ReplaceAttachmentData(0, content.data(), content.size(),
                                           Wide(u"payload.exe").c_str(), 0),
              1u);
    const std::string saved = Saved();
    // Here the message body is itself a multipart in segment 1 of the signed mail, and segment 2
    // holds the signature. The attachment is segment 2 of that inner body, so two cuts are needed
    // to reach it.
    std::vector<std::string> outer = SplitAtBoundary(original, "sig");
    std::vector<std::string> inner = SplitAtBoundary(outer[1], "body");
    inner[2] = ReplacedSegment(inner[2], content, false);
    const std::vector<std::string> outerAfter = SplitAtBoundary(saved, "sig");
    ASSERT_EQ(outerAfter.size(), outer.size());
    EXPECT_EQ(outerAfter[0], outer[0]);
    EXPECT_EQ(outerAfter[2], outer[2]) << "the signature";
    EXPECT_EQ(SplitAtBoundary(outerAfter[1], "body"), inner);
    save_test::ObjectPtr again = Parse(saved);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Extract(again.get(), 0, 0), content);
}

TEST_F(SaveTest, AContainerReplacedWholeTakesItsPartsOutOfTheMail) {
    // The inner multipart carries a name of its own but is not listed as an attachment; only x.bin
    // inside it is. It can still be replaced by that name, as index 0 merely has to be a valid
    // position in the message.
    const std::string mail =
        "Subject: bundle\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; "
        "boundary=\"out\"\r\n"
        "\r\n--out\r\nContent-Type: text/plain\r\n\r\ntext\r\n"
        "--out\r\nContent-Type: multipart/mixed; boundary=\"in\"; name=\"bundle\"\r\n\r\n"
        "--in\r\nContent-Type: application/octet-stream; name=\"x.bin\"\r\n"
        "Content-Disposition: attachment; filename=\"x.bin\"\r\n\r\ninside\r\n--in--\r\n"
        "--out--\r\n";
    LoadText(mail);
    ASSERT_EQ(AttachmentNames(m_obj, 0), Names{"x.bin"});
    const std::string content = "the bundle was replaced";
    EXPECT_EQ(
        m_obj->ReplaceAttachmentData(0, content.data(), content.size(), Wide(u"bundle").c_str(), 0),
        1u);
    EXPECT_EQ(Extract(m_obj, 0, 0), "inside") << "its record still reads the part as parsed";
    // The attachment went out of the mail with its container, yet its record still takes the
    // removal and answers 1. The save must come out the same as without this call.
    EXPECT_EQ(m_obj->DeleteAttachment(0, 0), 1u);
    const std::string saved = Saved();
    std::vector<std::string> expected = SplitAtBoundary(mail, "out");
    // The container keeps its own header, multipart type included, and gains the encoding field.
    // Everything from "--in" to "--in--" gives way to the base64 lines.
    expected[2] = ReplacedSegment(expected[2], content, true);
    EXPECT_EQ(SplitAtBoundary(saved, "out"), expected) << "gone with the old contents";
    EXPECT_EQ(Saved(), saved);
}

// Several replacements on one object, as a host replaces attachment after
// attachment: each finds the first part of its name as the mail stands, also
// a part that an encoded word names before a plain one, and a part by the
// new name an earlier replacement gave it.
TEST_F(SaveTest, ReplacementsInARowFindThePartsAsTheMailStandsNow) {
    const std::string mail =
        "From: a@example.com\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\n\r\nText.\r\n"
        "--b\r\nContent-Type: application/octet-stream; name=\"=?utf-8?Q?dup.bin?=\"\r\n"
        "Content-Disposition: attachment\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "b25l\r\n"
        "--b\r\nContent-Type: application/octet-stream; name=\"dup.bin\"\r\n"
        "Content-Disposition: attachment\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "dHdv\r\n"
        "--b\r\nContent-Type: application/octet-stream; name=\"next.bin\"\r\n"
        "Content-Disposition: attachment; filename=\"next.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\ndGhyZWU=\r\n"
        "--b--\r\n";
    LoadText(mail);
    const auto replace = [&](const char16_t* name, const std::string& content,
                             const char16_t* newName) {
        return m_obj->ReplaceAttachmentFromBuffer(
            0, content.data(), content.size(), Wide(name).c_str(),
            newName != nullptr ? Wide(newName).c_str() : nullptr, 0);
    };
    EXPECT_EQ(replace(u"DUP.BIN", "first", nullptr), 1u);
    EXPECT_EQ(replace(u"next.bin", "renamed", u"renamed.bin"), 1u);
    EXPECT_EQ(replace(u"Renamed.bin", "second", nullptr), 1u);
    EXPECT_EQ(replace(u"next.bin", "nowhere", nullptr), 1u);  // no part has that name now

    save_test::ObjectPtr again = Parse(Saved());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(AttachmentNames(again.get(), 0), (Names{"dup.bin", "dup.bin", "renamed.bin"}));
    EXPECT_EQ(Extract(again.get(), 0, 0), "first");
    EXPECT_EQ(Extract(again.get(), 1, 0), "two");
    EXPECT_EQ(Extract(again.get(), 2, 0), "second");
}

// Names that change under the replacements: a part that takes the name of a
// later one is the first of that name now, a part found by the name it was
// given ("Unknown") and renamed is found by its new name, as is a part one
// level down; a part whose container was replaced whole is out of the mail.
TEST_F(SaveTest, RenamedAndMovedPartsAreFoundAsTheMailStandsNow) {
    const auto part = [](const std::string& type, const std::string& content) {
        return "--b\r\nContent-Type: " + type +
               "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + content + "\r\n";
    };
    const std::string mail =
        "From: a@example.com\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\n\r\nText.\r\n" +
        part("application/octet-stream; name=\"a.bin\"", "b25l") +
        part("application/octet-stream", "dHdv") +
        part("application/octet-stream; name=\"b.bin\"", "dGhyZWU=") +
        "--b\r\nContent-Type: multipart/mixed; boundary=\"in\"; name=\"box\"\r\n\r\n"
        "--in\r\nContent-Type: application/octet-stream; name=\"c.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\nZm91cg==\r\n--in--\r\n"
        "--b--\r\n";
    LoadText(mail);
    ASSERT_EQ(AttachmentNames(m_obj, 0), (Names{"a.bin", "Unknown", "b.bin", "c.bin"}));
    const auto replace = [&](int32_t nIndex, const char16_t* name, const std::string& content,
                             const char16_t* newName) {
        return m_obj->ReplaceAttachmentFromBuffer(
            nIndex, content.data(), content.size(), Wide(name).c_str(),
            newName != nullptr ? Wide(newName).c_str() : nullptr, 0);
    };
    EXPECT_EQ(replace(0, u"a.bin", "1", u"b.bin"), 1u);
    EXPECT_EQ(replace(0, u"b.bin", "first b", nullptr), 1u);  // the renamed part, not b.bin
    EXPECT_EQ(replace(1, u"Unknown", "2", u"u.bin"), 1u);
    EXPECT_EQ(replace(0, u"U.BIN", "unknown renamed", nullptr), 1u);
    EXPECT_EQ(replace(3, u"c.bin", "3", u"d.bin"), 1u);
    EXPECT_EQ(replace(0, u"d.bin", "below", nullptr), 1u);
    EXPECT_EQ(Extract(m_obj, 3, 0), "below");
    EXPECT_EQ(replace(0, u"box", "boxed", nullptr), 1u);
    EXPECT_EQ(replace(3, u"d.bin", "nowhere", nullptr), 1u);  // out of the mail with the box

    const std::string saved = Saved();
    EXPECT_EQ(saved.find("nowhere"), std::string::npos);
    save_test::ObjectPtr again = Parse(saved);
    ASSERT_NE(again, nullptr);
    const Names names = AttachmentNames(again.get(), 0);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(Names(names.begin(), names.begin() + 3), (Names{"b.bin", "u.bin", "b.bin"}));
    EXPECT_EQ(Extract(again.get(), 0, 0), "first b");
    EXPECT_EQ(Extract(again.get(), 1, 0), "unknown renamed");
    EXPECT_EQ(Extract(again.get(), 2, 0), "three");
}

}  // namespace
