// The walk that indexes a parsed mail: message numbering, part numbering with
// containers, index paths, filing as attachment or text body, nested
// messages, and the pointers each record keeps into the tree.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "../../records/LogCapture.h"
#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/Headers.h"
#include "mime/Library.h"
#include "mime/Message.h"
#include "support/TestSupport.h"
#include "traverse_Access.h"

namespace {

using traverse_test::DumpIndex;
using traverse_test::NewObject;
using traverse_test::OpenPath;
using traverse_test::ParseText;

struct WalkCase {
    const char* fixture;
    const char* want;
};

// Every pointer of a record points into the object's tree: the part's node is
// the map key, a leaf's body belongs to that node, and a container has no body
// pointer.
void ExpectRecordsPointIntoTheTree(const CMimeMessage& obj) {
    const CMimeInfoArray& messages = TraverseAccess::Messages(obj);
    EXPECT_EQ(TraverseAccess::RecordCount(obj), messages.size());
    for (uint32_t i = 0; i < messages.size(); ++i) {
        const CMimeInfo* record = TraverseAccess::Record(obj, i);
        ASSERT_NE(record, nullptr) << "mail " << i;
        EXPECT_EQ(record->m_pRootHeaders, &messages[i]->headers()) << "mail " << i;
        for (const auto& [node, part] : record->m_mapBodyPart) {
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(part->m_pBodyPart, node) << "mail " << i << " part " << part->m_nPartIndex;
            if (part->m_pBody != nullptr) {
                EXPECT_EQ(part->m_pBody, &part->m_pBodyPart->body())
                    << "mail " << i << " part " << part->m_nPartIndex;
            }
        }
    }
}

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.fixture;
}

class WalkTable : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WalkTable, IndexesTheMailAsWalkedDepthFirst) {
    const WalkCase& c = GetParam();
    auto obj = NewObject();
    ASSERT_EQ(OpenPath(*obj, testsupport::FixturePath(c.fixture)), 0u) << c.fixture;
    EXPECT_EQ(DumpIndex(*obj), c.want) << c.fixture;
    EXPECT_EQ(TraverseAccess::Parsed(*obj), 1u);
    ExpectRecordsPointIntoTheTree(*obj);
}

// What the host reads through the table agrees with the index.
TEST_P(WalkTable, CountsThroughTheTableAgreeWithTheIndex) {
    const WalkCase& c = GetParam();
    auto obj = NewObject();
    ASSERT_EQ(OpenPath(*obj, testsupport::FixturePath(c.fixture)), 0u) << c.fixture;
    IMimeMessage& table = *obj;
    const uint32_t mails = table.GetMailCount();
    EXPECT_EQ(mails, TraverseAccess::Messages(*obj).size()) << c.fixture;
    for (uint32_t i = 0; i < mails; ++i) {
        const CMimeInfo* record = TraverseAccess::Record(*obj, i);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(table.GetAttachmentCount(i), record->m_arrayAttachmentBody.size())
            << c.fixture << " mail " << i;
        EXPECT_EQ(table.GetBodyCount(i), record->m_arrayNormalBody.size())
            << c.fixture << " mail " << i;
        EXPECT_EQ(table.GetContentsCount(i), record->m_mapBodyPart.size())
            << c.fixture << " mail " << i;
        // Only an attachment that holds a forwarded mail is a message attachment.
        for (uint32_t a = 0; a < record->m_arrayAttachmentBody.size(); ++a) {
            const bool forwarded = record->m_arrayAttachmentBody[a]->m_pBodyPart->body().message();
            EXPECT_EQ(table.IsMessageAttachment(static_cast<int32_t>(a), i), forwarded ? 1u : 0u)
                << c.fixture << " mail " << i << " attachment " << a;
        }
    }
    EXPECT_EQ(table.GetAttachmentCount(mails), 0u);
}

// Type/subtype are empty for the record of a single-part message: its header
// block is walked with the message, not for the record.
const WalkCase kWalkCases[] = {
    {"traverse-single-text.eml",
     "mail 0\n"
     "  0 [0] / N0 msg=-\n"},
    // A disposition on a single-part message still makes it the text body.
    {"traverse-single-disposition.eml",
     "mail 0\n"
     "  0 [0] / N0 msg=-\n"},
    {"traverse-mixed.eml",
     "mail 0\n"
     "  0 [0] text/plain N0 msg=-\n"
     "  1 [1] application/octet-stream A0 msg=-\n"},
    // The container gets its number before its parts and is filed nowhere.
    {"traverse-alternative.eml",
     "mail 0\n"
     "  0 [0] multipart/alternative - msg=-\n"
     "  1 [0,0] text/plain N0 msg=-\n"
     "  2 [0,1] text/html N1 msg=-\n"
     "  3 [1] application/pdf A0 msg=-\n"},
    // The rfc822 part is filed before its mail is walked; the parts after
    // it are filed as they would be before it.
    {"traverse-nested.eml",
     "mail 0\n"
     "  0 [0] text/plain N0 msg=-\n"
     "  1 [1] message/rfc822 N1 msg=1\n"
     "  2 [2] text/plain N2 msg=-\n"
     "  3 [3] application/octet-stream A0 msg=-\n"
     "mail 1\n"
     "  0 [0] text/plain N0 msg=-\n"
     "  1 [1] application/octet-stream A0 msg=-\n"},
    // The first part recorded points at its own forwarded mail, not at the
    // outer message.
    {"traverse-nested-first.eml",
     "mail 0\n"
     "  0 [0] message/rfc822 N0 msg=1\n"
     "  1 [1] text/plain N1 msg=-\n"
     "mail 1\n"
     "  0 [0] / N0 msg=-\n"},
    // Pre-order numbering; a forwarded mail met after the first part has its
    // full index path.
    {"traverse-nested-deep.eml",
     "mail 0\n"
     "  0 [0] message/rfc822 N0 msg=1\n"
     "  1 [1] multipart/alternative - msg=-\n"
     "  2 [1,0] text/plain N1 msg=-\n"
     "  3 [1,1] message/rfc822 N2 msg=3\n"
     "mail 1\n"
     "  0 [0] text/plain N0 msg=-\n"
     "  1 [1] message/rfc822 N1 msg=2\n"
     "mail 2\n"
     "  0 [0] / N0 msg=-\n"
     "mail 3\n"
     "  0 [0] / N0 msg=-\n"},
    // A plain file recorded first is no forwarded mail; a forwarded mail
    // with a disposition is an attachment that points at its message.
    {"traverse-first-attachment.eml",
     "mail 0\n"
     "  0 [0] application/octet-stream A0 msg=-\n"
     "  1 [1] message/rfc822 A1 msg=1\n"
     "  2 [2] text/plain N0 msg=-\n"
     "mail 1\n"
     "  0 [0] / N0 msg=-\n"},
    // Every message the parser made is indexed: digest parts without a
    // Content-Type, message/global.
    {"traverse-digest-global.eml",
     "mail 0\n"
     "  0 [0] multipart/digest - msg=-\n"
     "  1 [0,0] text/plain N0 msg=1\n"
     "  2 [0,1] text/plain N1 msg=2\n"
     "  3 [1] message/global N2 msg=3\n"
     "mail 1\n"
     "  0 [0] / N0 msg=-\n"
     "mail 2\n"
     "  0 [0] application/octet-stream A0 msg=-\n"
     "mail 3\n"
     "  0 [0] / N0 msg=-\n"},
    {"traverse-single-rfc822.eml",
     "mail 0\n"
     "  0 [0] / N0 msg=-\n"
     "mail 1\n"
     "  0 [0] / N0 msg=-\n"},
    {"traverse-empty-bodies.eml",
     "mail 0\n"
     "  0 [0] text/plain N0 msg=-\n"
     "  1 [1] application/octet-stream A0 msg=-\n"},
    {"traverse-header-only.eml",
     "mail 0\n"
     "  0 [0] / N0 msg=-\n"},
    // A multipart the parser cannot split is filed as a leaf, so its bytes
    // still reach the scanner.
    {"traverse-multipart-unsplit.eml",
     "mail 0\n"
     "  0 [0] text/plain N0 msg=-\n"
     "  1 [1] multipart/mixed N1 msg=-\n"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, WalkTable, ::testing::ValuesIn(kWalkCases));

TEST(Walk, NestedMessageIsNumberedBeforeThePartsAfterIt) {
    auto obj = NewObject();
    ASSERT_EQ(OpenPath(*obj, testsupport::FixturePath("traverse-nested.eml")), 0u);
    ASSERT_EQ(obj->GetMailCount(), 2u);
    const CMimeInfo* outer = TraverseAccess::Record(*obj, 0);
    const CMimeInfo* inner = TraverseAccess::Record(*obj, 1);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(outer->m_bNestedMessage, 1u);
    EXPECT_EQ(inner->m_bNestedMessage, 0u);
    EXPECT_EQ(outer->m_nPartCounter, 4u);
    EXPECT_EQ(inner->m_nPartCounter, 2u);
    // The nested message is the one held by the outer message's part 1.
    mime::Message* tree = TraverseAccess::Tree(*obj);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->body().numBodyParts(), 4);
    EXPECT_EQ(TraverseAccess::Messages(*obj)[1], tree->body().bodyPartAt(1).body().message());
    EXPECT_EQ(TraverseAccess::Messages(*obj)[0], tree);
}

TEST(Walk, EmptyBodiesAreLoggedAndStillRecorded) {
    LogCapture log;
    auto obj = NewObject();
    ASSERT_EQ(OpenPath(*obj, testsupport::FixturePath("traverse-empty-bodies.eml")), 0u);
    EXPECT_EQ(
        log.Count("CMimeMessage.cpp", "[Info] No Body Infomation 0 == cBody.getString().length()"),
        2)
        << log.All();
    const CMimeInfo* record = TraverseAccess::Record(*obj, 0);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->m_arrayNormalBody.size(), 1u);
    ASSERT_EQ(record->m_arrayAttachmentBody.size(), 1u);
    EXPECT_TRUE(record->m_arrayNormalBody[0]->m_pBody->getString().empty());
    EXPECT_TRUE(record->m_arrayAttachmentBody[0]->m_pBody->getString().empty());
}

// A message's charset and transfer encoding come from the last text body that
// has each; attachments do not count.
TEST(Walk, CharsetAndEncodingComeFromTheLastTextBodyThatHasThem) {
    const std::string mail =
        "Subject: charsets\r\n"
        "Content-Type: multipart/mixed; boundary=\"c\"\r\n"
        "\r\n"
        "--c\r\n"
        "Content-Type: text/plain; charset=iso-8859-1\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n"
        "\r\n"
        "one\r\n"
        "--c\r\n"
        "Content-Type: text/plain; charset=koi8-r\r\n"
        "\r\n"
        "two\r\n"
        "--c\r\n"
        "Content-Type: text/html\r\n"
        "\r\n"
        "three\r\n"
        "--c\r\n"
        "Content-Type: application/octet-stream; charset=utf-8\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment; filename=a.bin\r\n"
        "\r\n"
        "AAAA\r\n"
        "--c--\r\n";
    auto obj = NewObject();
    ASSERT_EQ(ParseText(*obj, mail), 0u);
    const CMimeInfo* record = TraverseAccess::Record(*obj, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(foundation::Utf16ToUtf8(record->m_strCharset), "CHARSET=KOI8-R");
    EXPECT_EQ(foundation::Utf16ToUtf8(record->m_strTransferEncoding), "QUOTED-PRINTABLE");

    auto plain = NewObject();
    ASSERT_EQ(ParseText(*plain, "Subject: none\r\n\r\ntext\r\n"), 0u);
    ASSERT_NE(TraverseAccess::Record(*plain, 0), nullptr);
    EXPECT_TRUE(TraverseAccess::Record(*plain, 0)->m_strCharset.empty());
    EXPECT_TRUE(TraverseAccess::Record(*plain, 0)->m_strTransferEncoding.empty());
}

// Nesting beyond the library's bounds: the walk follows the tree as far as
// the parser split it, and the entity at the bound, kept whole, is one
// attachment of its raw bytes.
std::string NestedMessages(int levels) {
    std::string mail;
    for (int i = 0; i < levels; ++i)
        mail += "Subject: level " + std::to_string(i) + "\r\nContent-Type: message/rfc822\r\n\r\n";
    return mail + "Subject: innermost\r\n\r\ninnermost text\r\n";
}

std::string NestedMultiparts(int levels) {
    std::string mail = "Subject: deep multipart\r\n";
    for (int i = 0; i < levels; ++i)
        mail += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) +
                "\"\r\n\r\n--b" + std::to_string(i) + "\r\n";
    mail += "Content-Type: text/plain\r\n\r\ndeep text\r\n";
    for (int i = levels - 1; i >= 0; --i) mail += "--b" + std::to_string(i) + "--\r\n";
    return mail;
}

TEST(Walk, MessagesNestedBeyondTheDepthLimitStopAtTheLimit) {
    const std::u16string folder = testsupport::NewTempFolder();
    const std::u16string path = folder + u"deep.eml";
    ASSERT_TRUE(testsupport::WriteWholeFile(path, NestedMessages(12)));
    auto obj = NewObject();
    ASSERT_EQ(OpenPath(*obj, path), 0u);
    // Open allows five nested messages below the outer one.
    ASSERT_EQ(obj->GetMailCount(), 6u);
    for (uint32_t i = 0; i < 5; ++i) {
        const CMimeInfo* record = TraverseAccess::Record(*obj, i);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->m_arrayNormalBody.size(), 1u) << "mail " << i;
        EXPECT_EQ(record->m_arrayAttachmentBody.size(), 0u) << "mail " << i;
    }
    // The last one holds the rest of the mail as one attachment.
    const CMimeInfo* record = TraverseAccess::Record(*obj, 5);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_arrayNormalBody.size(), 0u);
    ASSERT_EQ(record->m_arrayAttachmentBody.size(), 1u);
    const CMimeBodyInfo* last = record->m_arrayAttachmentBody[0];
    EXPECT_TRUE(last->m_pBody->getString().starts_with("Subject: level 6\r\n"));
    EXPECT_NE(last->m_pBody->getString().find("innermost text"), std::string_view::npos);
    EXPECT_EQ(last->m_strFileName, u"Unknown");
    EXPECT_EQ(last->m_strContentType, u"application");
    EXPECT_EQ(last->m_strContentSubType, u"octet-stream");
    platform::DeleteFile(path);
}

TEST(Walk, MultipartsNestedBeyondTheBoundKeepTheirBytesInOneAttachment) {
    LogCapture log;
    auto obj = NewObject();
    ASSERT_EQ(ParseText(*obj, NestedMultiparts(mime::kMaxMultipartDepth + 6)), 0u);
    const CMimeInfo* record = TraverseAccess::Record(*obj, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_arrayNormalBody.size(), 0u);
    ASSERT_EQ(record->m_arrayAttachmentBody.size(), 1u);
    const CMimeBodyInfo* deepest = record->m_arrayAttachmentBody[0];
    // The whole entity: its own Content-Type and all below it.
    const std::string_view bytes = deepest->m_pBody->getString();
    EXPECT_TRUE(bytes.starts_with("Content-Type: multipart/mixed; boundary=\"b64\"\r\n"))
        << bytes.substr(0, 60);
    EXPECT_NE(bytes.find("deep text"), std::string_view::npos);
    EXPECT_EQ(deepest->m_bBase64, 0u);
    // Every recorded part is one level deeper than the one before.
    EXPECT_EQ(deepest->m_listIndexPath.size(), record->m_mapBodyPart.size());
    EXPECT_EQ(deepest->m_nPartIndex + 1, static_cast<int32_t>(record->m_mapBodyPart.size()));
    // The log names the bound.
    EXPECT_EQ(log.Count("CMimeMessage.cpp",
                        "[Info] CMimeMessage::TraverseBody [MultipartDepth] bound: part [63] "
                        "kept whole, attachment [0] of its raw bytes"),
              1)
        << log.All();
}

// The walk's guards: no record, no body, a body outside an entity.
TEST(Walk, MissingRecordOrBodyIsLoggedAndRecordsNothing) {
    LogCapture log;
    auto obj = NewObject();
    mime::Body orphan;
    TraverseAccess::TraverseMessage(*obj, nullptr);
    TraverseAccess::TraverseBody(*obj, nullptr, &orphan);
    CMimeInfo record;
    TraverseAccess::TraverseBody(*obj, &record, nullptr);
    TraverseAccess::TraverseBody(*obj, &record, &orphan);
    TraverseAccess::TraverseBodyPart(*obj, nullptr, nullptr, nullptr);
    EXPECT_EQ(obj->GetMailCount(), 0u);
    EXPECT_TRUE(record.m_mapBodyPart.empty());
    EXPECT_EQ(
        log.Count("CMimeMessage.cpp", "[Error] CMimeMessage::TraverseHeaders NULL == pMimeInfo"), 2)
        << log.All();
    EXPECT_EQ(log.Count("CMimeMessage.cpp",
                        "[ERROR] CMimeMessage::TraverseBody -> Node* node = aBody.parent();"),
              1)
        << log.All();
}

}  // namespace
