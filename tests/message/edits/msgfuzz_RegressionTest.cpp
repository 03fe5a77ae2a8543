// Faults the message object's fuzz target found, each with the mail that
// showed it (tests/fixtures/msgfuzz-*.eml), through the host's table.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "message/frame/CMimeMessage.h"
#include "pellori/Pellori.h"
#include "support/TestSupport.h"

namespace {

struct ReleaseObject {
    void operator()(CMimeMessage* obj) const { obj->Release(); }
};
using ObjectPtr = std::unique_ptr<CMimeMessage, ReleaseObject>;

ObjectPtr Parsed(std::string_view mail) {
    ObjectPtr obj(CMimeMessage::Create());
    IMimeMessage& table = *obj;
    EXPECT_EQ(table.SetBuffer(mail.data(), static_cast<PELLORI_DWORD>(mail.size())), 0u);
    EXPECT_EQ(table.ParseBuffer(), 0u);
    return obj;
}

const PELLORI_WCHAR* Host(const std::u16string& text) {
    return reinterpret_cast<const PELLORI_WCHAR*>(text.c_str());
}

std::u16string Text16(const char* ascii) {
    return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii));
}

std::u16string Text(const PELLORI_WCHAR* text) {
    std::u16string out;
    if (text != nullptr)
        for (size_t i = 0; text[i] != 0; ++i) out.push_back(static_cast<char16_t>(text[i]));
    return out;
}

// Saves the mail into a new folder and parses the saved file with a second
// object: what a host that cleaned the mail would pass on.
struct SavedMail {
    std::string bytes;
    ObjectPtr again;
};

SavedMail SaveAndParseAgain(IMimeMessage& table) {
    SavedMail saved;
    const std::u16string path = testsupport::NewTempFolder() + u"saved.eml";
    EXPECT_EQ(table.SaveAs(Host(path)), 0u);
    EXPECT_TRUE(testsupport::ReadWholeFile(path, &saved.bytes));
    saved.again = Parsed(saved.bytes);
    return saved;
}

// A uuencoded file whose begin line follows the end line of the one before
// it, with no line between them, is a file of its own. It was left in the
// text part, so the scanner never saw it as a file, and the saved mail,
// parsed again, carried it as an attachment that nobody had scanned.
TEST(MsgfuzzRegression, AdjacentUuencodedFilesAreEachAnAttachment) {
    const std::string mail = testsupport::ReadFixture("msgfuzz-uu-adjacent.eml");
    ObjectPtr obj = Parsed(mail);
    IMimeMessage& table = *obj;
    ASSERT_EQ(table.GetAttachmentCount(0), 2u);
    EXPECT_EQ(Text(table.GetAttachmentName(0, 0)), u"one.exe");
    EXPECT_EQ(Text(table.GetAttachmentName(1, 0)), u"two.exe");

    const std::u16string folder = testsupport::NewTempFolder();
    const std::u16string file = folder + u"two.bin";
    ASSERT_EQ(table.GetAttachmentFile(1, Host(file), 0u), 0u);
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadWholeFile(file, &bytes));
    EXPECT_EQ(bytes, "second file");

    // The text part keeps the text around the files, and nothing of them.
    ASSERT_EQ(table.GetBodyCount(0), 1u);
    const std::u16string body = Text(table.GetBodyMessage(0, 0));
    EXPECT_NE(body.find(u"Hello"), std::u16string::npos);
    EXPECT_NE(body.find(u"Bye"), std::u16string::npos);
    EXPECT_EQ(body.find(u"begin"), std::u16string::npos);

    // The saved mail reads the same when parsed again.
    SavedMail saved = SaveAndParseAgain(table);
    EXPECT_EQ(static_cast<IMimeMessage&>(*saved.again).GetAttachmentCount(0), 2u);
}

// A header line without a colon reads as part of the header block while a
// field follows it. A warning part makes a single-part mail multipart/mixed
// and takes its content fields into the first part; the two such lines that
// stood around a content field were then next to each other, and the saved
// mail's header block ended at the first of them: the Subject and every field
// after it became body text.
TEST(MsgfuzzRegression, WarningKeepsFieldsAfterLinesWithoutColon) {
    const std::string mail = testsupport::ReadFixture("msgfuzz-header-junk.eml");
    ObjectPtr obj = Parsed(mail);
    IMimeMessage& table = *obj;
    ASSERT_EQ(Text(table.GetSubject(0)), u"hello");
    const std::u16string warning = u"A part was removed.";
    ASSERT_EQ(table.AddWarningBodyPart(Host(warning), static_cast<int32_t>(warning.size()), 0), 1u);

    SavedMail saved = SaveAndParseAgain(table);
    IMimeMessage& reread = *saved.again;
    EXPECT_EQ(Text(reread.GetSubject(0)), u"hello");
    ASSERT_EQ(reread.GetBodyCount(0), 2u);
    EXPECT_EQ(Text(reread.GetBodyMessage(0, 0)), u"Body text.\r\n");
}

// The same line right before the first content field: taken along, it would
// stand first in the new part's header, which then reads as no header at all;
// the part lost its type, read as text, and its uuencoded lines became a file.
TEST(MsgfuzzRegression, WarningLeavesTheFirstPartItsType) {
    const std::string mail = testsupport::ReadFixture("msgfuzz-header-junk-first.eml");
    ObjectPtr obj = Parsed(mail);
    IMimeMessage& table = *obj;
    ASSERT_EQ(table.GetAttachmentCount(0), 0u);
    const std::u16string warning = u"A part was removed.";
    ASSERT_EQ(table.AddWarningBodyPart(Host(warning), static_cast<int32_t>(warning.size()), 0), 1u);

    SavedMail saved = SaveAndParseAgain(table);
    IMimeMessage& reread = *saved.again;
    // The part itself, a file by its type now that it is a part; its lines
    // stay its content, no file of their own.
    ASSERT_EQ(reread.GetAttachmentCount(0), 1u);
    EXPECT_EQ(Text(reread.GetAttachmentName(0, 0)), u"Unknown");
    EXPECT_EQ(Text(reread.GetSubject(0)), u"hello");
    EXPECT_EQ(Text(reread.GetContentsType(0, 0)), u"application");
}

// Bodies read one way among several: once the host took out every
// attachment, the saved mail, parsed again, must not be read another way and
// bring to light a part that the scan was never given.
struct RemovalCase {
    const char* what;
    const char* fixture;
    PELLORI_DWORD attachments;    // all of them are removed
    const char* firstName;        // "" for not pinned
    const char* absentAfterSave;  // bytes the saved mail must not hold; "" for none
    int bodiesAfterSave;          // text bodies of the saved mail; kAnyCount: not pinned
};

constexpr int kAnyCount = -1;

const RemovalCase kRemovalCases[] = {
    // The first delimiter is broken, so the text before the next one is
    // preamble, which no reader shows. With every shown part taken out, the
    // saved body was that preamble and a close delimiter alone; the next
    // parse, finding no part of the body's boundary, took the delimiters in
    // the preamble and showed a file.
    {"emptied body shows nothing of its preamble", "msgfuzz-emptied-preamble.eml", 1, "smime.p7s",
     "payload.exe", kAnyCount},
    // Two Content-Type fields: the body is read by the one that makes the
    // more parts, and the other boundary's text is epilogue. After the
    // removal the saved mail was read by the other field, and the epilogue's
    // part became an attachment.
    {"body read by its own Content-Type", "msgfuzz-two-content-types.eml", 1, "", "", kAnyCount},
    // The same with one Content-Type field that names two boundaries: the
    // rebuilt field names only the boundary the body was read by.
    {"body read by its own boundary", "msgfuzz-two-boundaries.eml", 2, "a.exe", "", 1},
};

void PrintTo(const RemovalCase& c, std::ostream* os) {
    *os << c.fixture;
}

class RemovalTable : public testing::TestWithParam<RemovalCase> {};

TEST_P(RemovalTable, SavedMailShowsNothingTheScanWasNotGiven) {
    const RemovalCase& c = GetParam();
    const std::string mail = testsupport::ReadFixture(c.fixture);
    ObjectPtr obj = Parsed(mail);
    IMimeMessage& table = *obj;
    ASSERT_EQ(table.GetAttachmentCount(0), c.attachments) << c.what;
    if (*c.firstName != 0) {
        ASSERT_EQ(Text(table.GetAttachmentName(0, 0)), Text16(c.firstName)) << c.what;
    }
    for (PELLORI_DWORD i = 0; i < c.attachments; ++i)
        ASSERT_EQ(table.DeleteAttachment(static_cast<int32_t>(i), 0), 1u) << c.what;

    SavedMail saved = SaveAndParseAgain(table);
    if (*c.absentAfterSave != 0) {
        EXPECT_EQ(saved.bytes.find(c.absentAfterSave), std::string::npos) << c.what;
    }
    IMimeMessage& reread = *saved.again;
    EXPECT_EQ(reread.GetAttachmentCount(0), 0u) << c.what << "\n" << saved.bytes;
    if (c.bodiesAfterSave != kAnyCount) {
        EXPECT_EQ(reread.GetBodyCount(0), static_cast<PELLORI_DWORD>(c.bodiesAfterSave))
            << c.what << "\n"
            << saved.bytes;
    }
}

INSTANTIATE_TEST_SUITE_P(MsgfuzzRegression, RemovalTable, testing::ValuesIn(kRemovalCases));

// A notice part holds text that the mail brought (AddBodyMessage copies the
// body's text with its quoted-printable undone). Its lines that began with
// "--" stayed so, and where the header named a second boundary, the saved
// mail had that boundary's delimiters in it: parsed again, the body split at
// them, and a file that had been text in the scanned body became an
// attachment of the cleaned mail.
TEST(MsgfuzzRegression, NoticeTextHoldsNoDelimiterLine) {
    const std::string mail = testsupport::ReadFixture("msgfuzz-notice-delimiters.eml");
    ObjectPtr obj = Parsed(mail);
    IMimeMessage& table = *obj;
    ASSERT_EQ(table.GetAttachmentCount(0), 0u);
    ASSERT_EQ(table.GetBodyCount(0), 1u);
    const std::u16string notice = u"Scanned.";
    ASSERT_EQ(table.AddBodyMessage(Host(notice), static_cast<int32_t>(notice.size()), 0), 1u);

    SavedMail saved = SaveAndParseAgain(table);
    IMimeMessage& reread = *saved.again;
    EXPECT_EQ(reread.GetAttachmentCount(0), 0u);
    ASSERT_EQ(reread.GetBodyCount(0), 2u);
    // The notice reads as the text it was made of.
    const std::u16string copied = Text(reread.GetBodyMessage(1, 0));
    EXPECT_EQ(copied.rfind(u"--two", 0), 0u);
    EXPECT_NE(copied.find(u"Content-Disposition: attachment"), std::u16string::npos);
    EXPECT_NE(copied.find(u"Scanned."), std::u16string::npos);
}

}  // namespace

namespace {

// Two Content-Type fields, the first one not chosen, and a line without a
// name after it. A removal drops the unchosen field, and the nameless line
// stood first in the saved header block: the saved mail read as having no
// header at all (8650752, no message).
TEST(MsgfuzzRegression, RemovalLeavesNoNamelessLineFirst) {
    const std::string mail =
        "Content-Type: text/plain\r\nbad line: x\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\nSubject: s\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\n\r\nText.\r\n"
        "--b\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\n"
        "Content-Disposition: attachment; filename=\"a.bin\"\r\n\r\nAAAA\r\n"
        "--b\r\nContent-Type: application/octet-stream; name=\"c.bin\"\r\n"
        "Content-Disposition: attachment; filename=\"c.bin\"\r\n\r\nBBBB\r\n--b--\r\n";
    ObjectPtr obj = Parsed(mail);
    IMimeMessage& table = *obj;
    ASSERT_EQ(table.GetAttachmentCount(0), 2u);
    ASSERT_EQ(table.DeleteAttachment(0, 0), 1u);

    SavedMail saved = SaveAndParseAgain(table);
    IMimeMessage& reread = *saved.again;
    EXPECT_EQ(saved.bytes.rfind("Content-Type: multipart/mixed", 0), 0u) << saved.bytes;
    EXPECT_EQ(Text(reread.GetSubject(0)), u"s");
    ASSERT_EQ(reread.GetAttachmentCount(0), 1u) << saved.bytes;
    EXPECT_EQ(Text(reread.GetAttachmentName(0, 0)), u"c.bin");
}

// A stray quote in an extended parameter, written back as it stood, opened
// a quoted string that swallowed the boundary the save wrote after it: the
// saved mail had no parts and showed the removed file's neighbours as text.
TEST(MsgfuzzRegression, StrayQuoteInAnExtendedValueKeepsTheBoundary) {
    const std::string mail =
        "From: a@b.c\nSubject: s\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=b@x; title*=a\"b\n\n"
        "--b@x\nContent-Type: text/plain\n\nText.\n"
        "--b@x\nContent-Type: application/octet-stream; name=\"a.bin\"\n"
        "Content-Disposition: attachment; filename=\"a.bin\"\n\nAAAA\n"
        "--b@x\nContent-Type: application/octet-stream; name=\"c.bin\"\n"
        "Content-Disposition: attachment; filename=\"c.bin\"\n\nBBBB\n--b@x--\n";
    ObjectPtr obj = Parsed(mail);
    IMimeMessage& table = *obj;
    ASSERT_EQ(table.GetAttachmentCount(0), 2u);
    ASSERT_EQ(table.DeleteAttachment(0, 0), 1u);

    SavedMail saved = SaveAndParseAgain(table);
    IMimeMessage& reread = *saved.again;
    EXPECT_NE(saved.bytes.find("title*=a%22b"), std::string::npos) << saved.bytes;
    ASSERT_EQ(reread.GetAttachmentCount(0), 1u) << saved.bytes;
    EXPECT_EQ(Text(reread.GetAttachmentName(0, 0)), u"c.bin");
    EXPECT_EQ(reread.GetBodyCount(0), 1u);
}

}  // namespace

namespace {

// Uuencoded blocks in text that a save writes anew: the saved mail, parsed
// again, holds no removed file and no file that the scan was not given.
struct UuencodeSaveCase {
    const char* what;
    const char* mail;
    PELLORI_DWORD attachments;  // reported by the scan
    const char* removed;        // the name of the file taken out; "" for all of them
    const char* absent;         // bytes of a removed file
};

const UuencodeSaveCase kUuencodeSaveCases[] = {
    // A text/plain mail whose header block has a junk line, and uuencoded
    // files (one with a relative name that climbs, one absolute). After the
    // removals and the save, a removed file was still in the saved mail.
    {"removed uuencoded files stay out of a text mail with a junk header line",
     "From: a@example.com\r\nSubject: s\r\nReferences: <x@example.com>\r\n"
     "\xf5<y@example.com>\r\nMIME-Version: 1.0\r\n"
     "Content-Type: text/plain; charset=\"us-ascii\"\r\n\r\n"
     "Text before.\r\n"
     "begin 644 ../up.exe\r\n-35H@9FER<W0@9FEL90  \r\n`\r\nend\r\n"
     "Text between.\r\n"
     "begin 644 /files/two.bin\r\n+<V5C;VYD(&9I;&4 \r\n`\r\nend\r\n"
     "Bye.\r\n",
     2, "", "-35H@9FER<W0@9FEL90"},
    // A part whose header block has no empty line after it: an empty
    // Content-Type, then junk lines that hold a uuencoded block. The save
    // dropped the empty field and wrote an empty line before the junk, and
    // the saved mail had a uuencoded file that no slot had reported.
    {"a part with an empty Content-Type and junk lines shows no new file",
     "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
     "--B\r\nContent-Type:\r\nnote\r\n"
     "begin 644 hidden.exe\r\n-35H@9FER<W0@9FEL90  \r\n`\r\nend\r\n"
     "--B\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\n"
     "Content-Disposition: attachment; filename=\"a.bin\"\r\n\r\nAAAA\r\n--B--\r\n",
     1, "a.bin", "AAAA"},
};

void PrintTo(const UuencodeSaveCase& c, std::ostream* os) {
    *os << c.what;
}

class UuencodeSaveTable : public testing::TestWithParam<UuencodeSaveCase> {};

TEST_P(UuencodeSaveTable, SavedMailHoldsOnlyWhatTheScanWasGivenAndKept) {
    const UuencodeSaveCase& c = GetParam();
    ObjectPtr obj = Parsed(c.mail);
    IMimeMessage& table = *obj;
    ASSERT_EQ(table.GetAttachmentCount(0), c.attachments) << c.what;
    std::vector<std::u16string> kept;
    for (PELLORI_DWORD i = c.attachments; i-- > 0;) {
        const std::u16string name = Text(table.GetAttachmentName(i, 0));
        if (*c.removed == 0 || name == Text16(c.removed)) {
            ASSERT_EQ(table.DeleteAttachment(static_cast<int32_t>(i), 0), 1u) << c.what;
        } else {
            kept.insert(kept.begin(), name);
        }
    }
    ASSERT_LT(kept.size(), c.attachments) << c.what;

    SavedMail saved = SaveAndParseAgain(table);
    IMimeMessage& reread = *saved.again;
    std::vector<std::u16string> after;
    for (PELLORI_DWORD i = 0; i < reread.GetAttachmentCount(0); ++i)
        after.push_back(Text(reread.GetAttachmentName(i, 0)));
    EXPECT_EQ(after, kept) << c.what << "\n" << saved.bytes;
    // Nor a removed file's lines, in any reading.
    EXPECT_EQ(saved.bytes.find(c.absent), std::string::npos) << c.what << "\n" << saved.bytes;
}

INSTANTIATE_TEST_SUITE_P(MsgfuzzRegression, UuencodeSaveTable,
                         testing::ValuesIn(kUuencodeSaveCases));

}  // namespace
