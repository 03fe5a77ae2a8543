// The parts of extraction that a host cannot set up through the table: an
// attachment whose removal is scheduled, a record that points at the outer
// message, and the dot filter on its own.
#include <gtest/gtest.h>

#include <string>

#include "../../records/LogCapture.h"
#include "message/queries/QuerySupport.h"
#include "mime/Base64.h"
#include "mime/QuotedPrintable.h"
#include "platform/Platform.h"
#include "platform/TestFaults.h"
#include "query_Access.h"
#include "support/TestSupport.h"

namespace {

using query_test::HostText;
using query_test::ParsedFixture;
using query_test::Table;

TEST(QueryExtraction, AnAttachmentWhoseRemovalIsScheduledIsNotWritten) {
    auto obj = ParsedFixture("query-attachments.eml");
    ASSERT_NE(obj, nullptr);
    CMimeInfo* record = QueryAccess::Record(*obj, 0);
    record->m_arrayAttachmentBody.at(6)->m_bChangeScheduled = 1;
    const std::u16string path = testsupport::NewTempFolder() + u"scheduled";
    LogCapture log;
    PELLORI_DWORD message = 7;
    EXPECT_EQ(Table(*obj).GetAttachmentFile(6, HostText(path), &message, 0), 1242u);
    EXPECT_EQ(Table(*obj).GetAttachmentFile(6, HostText(path), 0u), 1242u);
    EXPECT_EQ(message, 7u) << "pbMessage is left alone";
    EXPECT_FALSE(platform::PathExists(path));
    EXPECT_EQ(log.Size(), 0u) << log.All();
    // The other attachments, and the getters of this one, are as before.
    EXPECT_EQ(Table(*obj).GetAttachmentFile(5, HostText(path), &message, 0), 0u);
    EXPECT_EQ(message, 0u);
    EXPECT_EQ(Table(*obj).IsMessageAttachment(6, 0), 1);
}

// A record whose m_pMessage is the outer message marks no forwarded mail.
TEST(QueryExtraction, ARecordPointingAtTheOuterMessageIsNoForwardedMail) {
    auto obj = ParsedFixture("query-attachments.eml");
    ASSERT_NE(obj, nullptr);
    QueryAccess::Record(*obj, 0)->m_arrayAttachmentBody.at(0)->m_pMessage = QueryAccess::Tree(*obj);
    EXPECT_EQ(Table(*obj).IsMessageAttachment(0, 0), 0);
    const std::u16string path = testsupport::NewTempFolder() + u"a";
    PELLORI_DWORD message = 7;
    EXPECT_EQ(Table(*obj).GetAttachmentFile(0, HostText(path), &message, 0), 0u);
    EXPECT_EQ(message, 0u);
}

// A large base64 attachment is decoded piece by piece as it is written: the
// file holds the bytes of one decoding of the whole text, whatever falls on
// the edges of the pieces (line ends, junk, a padded quantum in the middle).
TEST(QueryExtraction, ALargeBase64AttachmentIsWrittenAsOneDecodingOfItsText) {
    std::string bytes(700000, '\0');
    uint32_t seed = 1;
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    mime::Base64Encoder encoder;
    encoder.setOutputCrLf(true);
    std::string text = encoder.encode(bytes);
    // Junk, a short padded text joined to the next and a space, placed
    // around the first piece edge of 256 KiB.
    text.insert(262143, "!");
    text.insert(262100, "QQ==\r\n");
    text.insert(300000, " ");
    const std::string mail =
        "Subject: large\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n"
        "\r\n--b\r\nContent-Type: application/octet-stream\r\n"
        "Content-Disposition: attachment; filename=\"big.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        text + "--b--\r\n";
    auto obj = query_test::ParsedText(mail);
    ASSERT_NE(obj, nullptr);
    const std::u16string path = testsupport::NewTempFolder() + u"big.bin";
    ASSERT_EQ(Table(*obj).GetAttachmentFile(0, HostText(path), 0u), 0u);
    std::string written;
    ASSERT_TRUE(testsupport::ReadWholeFile(path, &written));
    const std::string want = mime::Base64Decoder().decode(text);
    EXPECT_GT(want.size(), bytes.size());
    EXPECT_TRUE(written == want) << "written " << written.size() << " bytes, want " << want.size();
    platform::DeleteFile(path);
}

// A large quoted-printable text body is decoded as it is written: what
// stands across the edges of the pieces (an escape, a soft break, white space
// before a line end, a malformed '=') comes out as one decoding of the whole.
TEST(QueryExtraction, ALargeQuotedPrintableBodyIsWrittenAsOneDecodingOfItsText) {
    std::string text;
    while (text.size() < 700000)
        text += "caf=E9 na=EFve and a line that goes on and on and on=\r\n  ends here \r\n";
    const std::string edges[] = {"=\r\n", "=4", "1 \t\r\n", "=ZZ", " \r", "\n", "="};
    size_t at = 262144 - 3;
    for (const std::string& piece : edges) {
        text.insert(at, piece);
        at += 262144;
        if (at > text.size())
            at = text.size() / 2 + 1;
    }
    const std::string mail =
        "Subject: large\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=latin1\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
        text;
    auto obj = query_test::ParsedText(mail);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(Table(*obj).GetBodyCount(0), 1u);
    const std::u16string path = testsupport::NewTempFolder() + u"big.txt";
    ASSERT_EQ(Table(*obj).GetBodyFile(0, HostText(path), 0u), 0u);
    std::string written;
    ASSERT_TRUE(testsupport::ReadWholeFile(path, &written));
    mime::QuotedPrintableDecoder decoder;
    decoder.setOutputCrLf(true);
    const std::string want = decoder.decode(text);
    EXPECT_TRUE(written == want) << "written " << written.size() << " bytes, want " << want.size();
    platform::DeleteFile(path);
}

// A quoted-printable body that cannot be written whole leaves no file, as
// every other part file.
TEST(QueryExtraction, AQuotedPrintableBodyThatFailsLeavesNoFile) {
    std::string text;
    while (text.size() < 20000)
        text += "caf=E9 and on=\r\n and on\r\n";
    auto obj = query_test::ParsedText(
        "Subject: qp\r\nContent-Type: text/plain\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
        text);
    ASSERT_NE(obj, nullptr);
    const std::u16string path = testsupport::NewTempFolder() + u"qp.txt";
    platform::testing::ScopedFileFaults faults;
    platform::testing::FailWritesAfter(u"qp.txt", 100, platform::kErrorDiskFull);
    EXPECT_EQ(Table(*obj).GetBodyFile(0, HostText(path), 0u), platform::kErrorDiskFull);
    EXPECT_FALSE(platform::PathExists(path));
}

TEST(QueryExtraction, TheDotFilter) {
    struct Case {
        std::string in, want;
    };
    const Case cases[] = {
        {"", ""},
        {".", "."},
        {"..", "."},
        {"...", "."},
        {"....", "."},
        {"a..b", "a.b"},
        {"x...y", "x.y"},
        {"a.b.c", "a.b.c"},
        // A colon beside the pair keeps both dots.
        {"at C:..\\y", "at C:..\\y"},
        {"..:", "..:"},
        {":..:", ":..:"},
        {"C:...", "C:.."},
        // Escaped colon and quote around the pair, in either order.
        {"x%3A..%22y", "x%3A..%22y"},
        {"%22..%3A", "%22..%3A"},
        {"%3A..%3A", "%3A.%3A"},
        {"%22..%22", "%22.%22"},
        {"%3a..%22", "%3a.%22"},
        // A window that runs past either end matches nothing.
        {"%3A..%2", "%3A.%2"},
        {"A..%22", "A.%22"},
        {std::string("\0..\0", 4), std::string("\0.\0", 3)},
    };
    for (const Case& c : cases) {
        const std::string got = FilterDots(c.in);
        EXPECT_EQ(got, c.want) << "FilterDots(\"" << c.in << "\") = \"" << got << "\", want \""
                               << c.want << "\"";
    }
}

}  // namespace
