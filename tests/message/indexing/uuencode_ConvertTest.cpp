// Uuencoded files in text bodies and x-uuencode bodies become base64
// attachment parts before the walk; everything else stays byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "../../records/LogCapture.h"
#include "mime/Base64.h"
#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/DispositionType.h"
#include "mime/Headers.h"
#include "mime/MediaType.h"
#include "mime/Message.h"
#include "mime/TransferEncodingType.h"
#include "support/TestSupport.h"
#include "traverse_Access.h"

namespace {

using traverse_test::DumpIndex;
using traverse_test::NewObject;
using traverse_test::OpenPath;
using traverse_test::ParseText;

// The file carried in the fixtures' first block: every byte value, then a
// line of text.
std::string PayloadA() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes + "MZ payload a.exe\n";
}

std::string Decoded(std::string_view base64) {
    mime::Base64Decoder decoder;
    return decoder.decode(base64);
}

mime::BodyPart& PartAt(mime::Entity& entity, int index) {
    return entity.body().bodyPartAt(index);
}

// What a converted part says about itself.
struct Attachment {
    std::string type, subtype, name, disposition, filename, encoding, bytes;
};

Attachment Describe(mime::Entity& part) {
    mime::Headers& headers = part.headers();
    Attachment a;
    a.type = headers.contentType().type();
    a.subtype = headers.contentType().subtype();
    a.name = headers.contentType().name();
    a.disposition = headers.contentDisposition().type();
    a.filename = headers.contentDisposition().filename();
    a.encoding = headers.contentTransferEncoding().type();
    a.bytes = Decoded(part.body().getString());
    return a;
}

void ExpectAttachment(mime::Entity& part, const std::string& name, const std::string& bytes) {
    const Attachment a = Describe(part);
    EXPECT_EQ(mime::lowerCased(a.type), "application");
    EXPECT_EQ(mime::lowerCased(a.subtype), "octet-stream");
    EXPECT_EQ(a.name, name);
    EXPECT_EQ(mime::lowerCased(a.disposition), "attachment");
    EXPECT_EQ(a.filename, name);
    EXPECT_EQ(mime::lowerCased(a.encoding), "base64");
    EXPECT_EQ(a.bytes, bytes);
    // Base64 in lines ended by CR LF.
    const std::string_view text = part.body().getString();
    EXPECT_NE(text.find("\r\n"), std::string_view::npos);
    EXPECT_EQ(text.find_first_of("\n") - 1, text.find("\r\n"));
}

TEST(IsUuencodeBegin, NeedsBeginBlankThreeDigitsBlankAndAPrintableName) {
    struct Case {
        std::string text;
        int32_t position, length;
        bool want;
    } cases[] = {
        {"begin 644 a.exe\n", 0, 16, true},
        {"begin 644 a", 0, 11, true},  // exactly the 11 bytes it needs
        {"begin 644 ", 0, 10, false},
        {"begin 644 a", 0, 10, false},  // the length, not the text, counts
        {"begin 644 a", 0, 99, true},   // a length beyond the text is cut to it
        {"x\nbegin 600 ~", 2, 13, true},
        {"begin 644  a.exe", 0, 16, false},  // name starts with a blank
        {"begin 644 \x01"
         "a.exe",
         0, 16, false},  // a control byte
        {"begin 644 \x7f"
         "a.exe",
         0, 16, false},
        {"begin 644 \x80"
         "a.exe",
         0, 16, false},                    // 8-bit bytes do not qualify
        {"begin 64 a.exe", 0, 14, false},  // two-digit mode
        {"begin 6x4 a.exe", 0, 15, false},
        {"begin\t644 a.exe", 0, 15, false},
        {"Begin 644 a.exe", 0, 15, false},
        {"begin 644 a", -1, 11, false},
        {"begin 644 a", 5, 11, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TraverseAccess::IsUuencodeBegin(c.text, c.position, c.length), c.want)
            << "text " << testing::PrintToString(c.text) << " at " << c.position << " length "
            << c.length;
}

TEST(FindUuencodeEnd, ReturnsThePositionAfterTheEndLine) {
    struct Case {
        std::string text;
        int32_t position;
        int32_t want;
    } cases[] = {
        {"begin 644 a\nM\nend\nBye\n", 0, 18},
        {"begin 644 a\nend\r\nBye\n", 0, 17},
        {"begin 644 a\nend", 0, 15},         // no line end after "end": the length
        {"begin 644 a\nendless\nX", 0, 20},  // any line that begins with "end"
        {"begin 644 a\nen", 0, -1},
        {"begin 644 a\nM\n", 0, -1},
        {"end\nbegin 644 a\n", 4, -1},  // before the position does not count
        {"begin 644 a\n End\n", 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TraverseAccess::FindUuencodeEnd(c.text, c.position,
                                                  static_cast<int32_t>(c.text.size())),
                  c.want)
            << "text " << testing::PrintToString(c.text);
}

TEST(InlineUuencode, OneBlockBecomesAnAttachmentBesideTheText) {
    auto obj = NewObject();
    ASSERT_EQ(OpenPath(*obj, testsupport::FixturePath("traverse-uu-one.eml")), 0u);
    EXPECT_EQ(DumpIndex(*obj),
              "mail 0\n"
              "  0 [0] TEXT/PLAIN N0 msg=-\n"
              "  1 [1] APPLICATION/OCTET-STREAM A0 msg=-\n");
    mime::Message* tree = TraverseAccess::Tree(*obj);
    ASSERT_NE(tree, nullptr);
    mime::MediaType& type = tree->headers().contentType();
    EXPECT_EQ(mime::lowerCased(type.type()), "multipart");
    EXPECT_EQ(mime::lowerCased(type.subtype()), "mixed");
    EXPECT_FALSE(type.boundary().empty());
    // The other fields stay.
    EXPECT_TRUE(tree->headers().hasField("Subject"));
    ASSERT_EQ(tree->body().numBodyParts(), 2);
    EXPECT_EQ(PartAt(*tree, 0).body().getString(), "Hello\r\nBye\r\n");
    ExpectAttachment(PartAt(*tree, 1), "a.exe", PayloadA());
    // The assembled mail parses back to the same structure.
    mime::Message again{mime::String(tree->getString())};
    again.parse();
    ASSERT_EQ(again.body().numBodyParts(), 2);
    EXPECT_EQ(Decoded(PartAt(again, 1).body().getString()), PayloadA());
}

TEST(InlineUuencode, TwoBlocksGiveTwoAttachmentsInTextOrder) {
    auto obj = NewObject();
    ASSERT_EQ(OpenPath(*obj, testsupport::FixturePath("traverse-uu-two.eml")), 0u);
    mime::Message* tree = TraverseAccess::Tree(*obj);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->body().numBodyParts(), 3);
    EXPECT_EQ(PartAt(*tree, 0).body().getString(), "Hello\r\nMiddle\r\nBye\r\n");
    ExpectAttachment(PartAt(*tree, 1), "a.exe", PayloadA());
    std::string payloadB;
    for (int i = 0; i < 3; ++i) payloadB += "second file, plain text\n";
    ExpectAttachment(PartAt(*tree, 2), "b.txt", payloadB);
    ASSERT_NE(TraverseAccess::Record(*obj, 0), nullptr);
    EXPECT_EQ(TraverseAccess::Record(*obj, 0)->m_arrayAttachmentBody.size(), 2u);
    EXPECT_EQ(TraverseAccess::Record(*obj, 0)->m_arrayNormalBody.size(), 1u);
}

// A second begin line without an end: the search stops there and the text
// from that line on stays in the text part.
TEST(InlineUuencode, UnendedBlockStaysInTheText) {
    const std::string mail = testsupport::ReadFixture("traverse-uu-no-end.eml");
    auto obj = NewObject();
    ASSERT_EQ(ParseText(*obj, mail), 0u);
    mime::Message* tree = TraverseAccess::Tree(*obj);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->body().numBodyParts(), 2);
    const size_t middle = mail.find("Middle\r\n");
    ASSERT_NE(middle, std::string::npos);
    EXPECT_EQ(PartAt(*tree, 0).body().getString(), "Hello\r\n" + mail.substr(middle));
    ExpectAttachment(PartAt(*tree, 1), "a.exe", PayloadA());
}

// Bodies that hold no block the conversion takes: the mail assembles to the
// very bytes it came in.
TEST(InlineUuencode, TextsWithoutABlockStayByteForByte) {
    const std::string head = "Subject: s\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n";
    const std::string data = "M86)C\r\n`\r\nend\r\n";
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"name starts with a blank", "Hi\r\nbegin 644  a.exe\r\n" + data},
        {"control byte in the name",
         "Hi\r\nbegin 644 \x01"
         "a.exe\r\n" +
             data},
        {"two-digit mode", "Hi\r\nbegin 64 a.exe\r\n" + data},
        {"8-bit name", "Hi\r\nbegin 644 \xe9t\xe9.exe\r\n" + data},
        {"begin without end", "Hi\r\nbegin 644 a.exe\r\nM86)C\r\n"},
        {"no block", "Just text that mentions begin 644 a.exe mid-line.\r\n"},
        {"empty body", ""},
    };
    for (const auto& c : cases) {
        const std::string mail = head + c.body;
        auto obj = NewObject();
        ASSERT_EQ(ParseText(*obj, mail), 0u) << c.name;
        mime::Message* tree = TraverseAccess::Tree(*obj);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->getString(), mail) << c.name;
        EXPECT_EQ(tree->body().numBodyParts(), 0) << c.name;
        ASSERT_NE(TraverseAccess::Record(*obj, 0), nullptr);
        EXPECT_TRUE(TraverseAccess::Record(*obj, 0)->m_arrayAttachmentBody.empty()) << c.name;
    }
}

// A block is found wherever a line starts: at the body's very first byte as
// well as two lines down.
TEST(InlineUuencode, ABlockIsFoundAtTheStartOfTheBodyToo) {
    const std::string head = "Subject: s\r\nContent-Type: text/plain\r\n\r\n";
    const std::string block = "begin 644 a.exe\r\n#0V%T\r\n`\r\nend\r\n";
    const struct {
        const char* name;
        std::string body, text;
    } cases[] = {
        {"at the very start", block + "Bye\r\n", "Bye\r\n"},
        {"the whole body", block, ""},
        {"two lines down", "Hi\r\n\r\n" + block, "Hi\r\n\r\n"},
        {"two at the start", block + block, ""},
    };
    for (const auto& c : cases) {
        auto obj = NewObject();
        ASSERT_EQ(ParseText(*obj, head + c.body), 0u) << c.name;
        mime::Message* tree = TraverseAccess::Tree(*obj);
        ASSERT_NE(tree, nullptr);
        ASSERT_GE(tree->body().numBodyParts(), 2) << c.name;
        EXPECT_EQ(PartAt(*tree, 0).body().getString(), c.text) << c.name;
        for (int i = 1; i < tree->body().numBodyParts(); ++i)
            ExpectAttachment(PartAt(*tree, i), "a.exe", "Cat");
        const CMimeInfo* record = TraverseAccess::Record(*obj, 0);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_arrayAttachmentBody.size(),
                  static_cast<size_t>(tree->body().numBodyParts() - 1))
            << c.name;
    }
}

TEST(InlineUuencode, AlternativePartsAreLeftAlone) {
    const std::string mail = testsupport::ReadFixture("traverse-uu-alternative.eml");
    auto obj = NewObject();
    ASSERT_EQ(ParseText(*obj, mail), 0u);
    ASSERT_NE(TraverseAccess::Tree(*obj), nullptr);
    EXPECT_EQ(TraverseAccess::Tree(*obj)->getString(), mail);
    ASSERT_NE(TraverseAccess::Record(*obj, 0), nullptr);
    EXPECT_TRUE(TraverseAccess::Record(*obj, 0)->m_arrayAttachmentBody.empty());
}

// A text part of a multipart/mixed body becomes a multipart part of its own;
// the walk numbers it as a container before its two parts.
TEST(InlineUuencode, TextPartInsideMixedBecomesANestedMixed) {
    auto obj = NewObject();
    ASSERT_EQ(OpenPath(*obj, testsupport::FixturePath("traverse-uu-in-mixed.eml")), 0u);
    EXPECT_EQ(DumpIndex(*obj),
              "mail 0\n"
              "  0 [0] MULTIPART/MIXED - msg=-\n"
              "  1 [0,0] TEXT/PLAIN N0 msg=-\n"
              "  2 [0,1] APPLICATION/OCTET-STREAM A0 msg=-\n"
              "  3 [1] application/octet-stream A1 msg=-\n");
    mime::Message* tree = TraverseAccess::Tree(*obj);
    ASSERT_NE(tree, nullptr);
    ExpectAttachment(PartAt(PartAt(*tree, 0), 1), "a.exe", PayloadA());
}

// In a forwarded mail too: the conversion follows message/rfc822 bodies.
TEST(InlineUuencode, ForwardedMailIsConverted) {
    const std::string inner = testsupport::ReadFixture("traverse-uu-one.eml");
    const std::string mail = "Subject: fwd\r\nContent-Type: message/rfc822\r\n\r\n" + inner;
    auto obj = NewObject();
    ASSERT_EQ(ParseText(*obj, mail), 0u);
    ASSERT_EQ(obj->GetMailCount(), 2u);
    ASSERT_NE(TraverseAccess::Record(*obj, 1), nullptr);
    EXPECT_EQ(TraverseAccess::Record(*obj, 1)->m_arrayAttachmentBody.size(), 1u);
}

TEST(XUuencode, BodyBecomesBase64WithTheFileName) {
    auto obj = NewObject();
    ASSERT_EQ(OpenPath(*obj, testsupport::FixturePath("traverse-x-uuencode.eml")), 0u);
    mime::Message* tree = TraverseAccess::Tree(*obj);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->body().numBodyParts(), 2);
    const Attachment a = Describe(PartAt(*tree, 1));
    // The media type and the disposition are as they were.
    EXPECT_EQ(a.type, "application");
    EXPECT_EQ(a.subtype, "octet-stream");
    EXPECT_EQ(a.disposition, "attachment");
    EXPECT_EQ(a.filename, "a.exe");
    EXPECT_EQ(a.name, "a.exe");
    EXPECT_EQ(mime::lowerCased(a.encoding), "base64");
    EXPECT_EQ(a.bytes, PayloadA());
    EXPECT_EQ(DumpIndex(*obj),
              "mail 0\n"
              "  0 [0] text/plain N0 msg=-\n"
              "  1 [1] application/octet-stream A0 msg=-\n");
}

// An x-uuencode body that holds no begin line keeps its bytes.
TEST(XUuencode, BodyWithoutABeginLineKeepsItsBytes) {
    const std::string mail =
        "Subject: s\r\n"
        "Content-Type: application/octet-stream\r\n"
        "Content-Transfer-Encoding: x-uuencode\r\n"
        "\r\n"
        "M86)C not really uuencoded\r\n";
    auto obj = NewObject();
    ASSERT_EQ(ParseText(*obj, mail), 0u);
    ASSERT_NE(TraverseAccess::Tree(*obj), nullptr);
    EXPECT_EQ(TraverseAccess::Tree(*obj)->getString(), mail);
}

// Only x-uuencode, in any case, on a type that is neither text, message nor
// multipart.
TEST(XUuencode, OtherEncodingsAndTypesAreLeftAlone) {
    const std::string block = "begin 644 a.exe\r\nM86)C\r\n`\r\nend\r\n";
    const struct {
        std::string fields;
        bool converted;
    } cases[] = {
        {"Content-Type: image/gif\r\nContent-Transfer-Encoding: X-UUEncode\r\n", true},
        {"Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n", false},
        {"Content-Type: application/octet-stream\r\n", false},
        {"Content-Type: message/partial\r\nContent-Transfer-Encoding: x-uuencode\r\n", false},
    };
    for (const auto& c : cases) {
        const std::string mail = "Subject: s\r\n" + c.fields + "\r\n" + block;
        auto obj = NewObject();
        ASSERT_EQ(ParseText(*obj, mail), 0u) << c.fields;
        ASSERT_NE(TraverseAccess::Tree(*obj), nullptr);
        EXPECT_EQ(TraverseAccess::Tree(*obj)->getString() != mail, c.converted) << c.fields;
    }
}

// The part bound and the tree's budget hold for converted blocks too: a text
// of more blocks than the budget has room for converts as many as fit, and
// the rest of the text, from the next block on, is one attachment of its
// bytes as they stand; the log names the bound.
TEST(UuencodeBounds, BlocksPastTheBudgetStayWholeInOneAttachment) {
    const int kBlocks = 6000;
    std::string mail = "Subject: blocks\r\nContent-Type: text/plain\r\n\r\nsee attached\r\n";
    for (int i = 0; i < kBlocks; ++i)
        mail += "begin 644 f" + std::to_string(i) + ".txt\r\n#86)C\r\n`\r\nend\r\n";
    LogCapture log;
    auto obj = NewObject();
    ASSERT_EQ(ParseText(*obj, mail), 0u);
    const CMimeInfo* record = TraverseAccess::Record(*obj, 0);
    ASSERT_NE(record, nullptr);
    const size_t nAttachments = record->m_arrayAttachmentBody.size();
    ASSERT_GT(nAttachments, 1000u);
    ASSERT_LT(nAttachments, static_cast<size_t>(kBlocks));
    const size_t nConverted = nAttachments - 1;
    EXPECT_EQ(record->m_arrayAttachmentBody[0]->m_strFileName, u"f0.txt");
    const CMimeBodyInfo* rest = record->m_arrayAttachmentBody.back();
    const std::string_view bytes = rest->m_pBody->getString();
    const std::string first = "begin 644 f" + std::to_string(nConverted) + ".txt\r\n";
    EXPECT_TRUE(bytes.starts_with(first)) << bytes.substr(0, 40);
    EXPECT_TRUE(mail.ends_with(bytes));
    EXPECT_EQ(rest->m_bBase64, 0u);
    EXPECT_EQ(log.Count("CMimeMessage.cpp",
                        "[Info] CMimeMessage::SplitInlineUuencode [Budget] bound: [" +
                            std::to_string(nConverted) +
                            "] blocks converted, the rest kept whole as one attachment"),
              1)
        << log.All().substr(0, 2000);
}

}  // namespace
