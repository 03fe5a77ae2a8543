// Text field bodies: words with encoded words and plain runs.
#include <gtest/gtest.h>

#include "TreeTestSupport.h"

namespace {

// Words as "raw=>decoded" joined by " | ".
std::string Words(const mime::Text& t) {
    std::string out;
    for (int i = 0; i < t.numEncodedWords(); ++i) {
        out += (i ? " | " : "") + t.encodedWordAt(i).getString() + "=>" +
               t.encodedWordAt(i).decodedText();
    }
    return out;
}

TEST(TextTest, Table) {
    struct Case {
        std::string text, want;
    } cases[] = {
        {"Hello world", "Hello world=>Hello world"},
        {"=?utf-8?Q?a_b?=", "=?utf-8?Q?a_b?==>a b"},
        {"Re: =?utf-8?B?SGk=?= there", "Re: =>Re:  | =?utf-8?B?SGk=?==>Hi |  there=> there"},
        // White space between two encoded words is in no decoded text.
        {"=?utf-8?Q?a?=  =?utf-8?Q?b?=", "=?utf-8?Q?a?==>a |   =?utf-8?Q?b?==>b"},
        {"=?utf-8?Q?a?=\r\n =?utf-8?Q?b?=", "=?utf-8?Q?a?==>a | \r\n =?utf-8?Q?b?==>b"},
        // Folding in a plain run is unfolded in its decoded text.
        {"long\r\n subject", "long\r\n subject=>long subject"},
        // Touching text: still an encoded word.
        {"abc=?utf-8?Q?x?=def", "abc=>abc | =?utf-8?Q?x?==>x | def=>def"},
        // Not encoded words: no end, bad encoding letter, space in charset.
        {"=?utf-8?Q?open", "=?utf-8?Q?open=>=?utf-8?Q?open"},
        {"=?utf-8?X?a?=", "=?utf-8?X?a?==>=?utf-8?X?a?="},
        {"=?ut f?Q?a?=", "=?ut f?Q?a?==>=?ut f?Q?a?="},
        {"", ""},
    };
    for (const Case& c : cases) {
        mime::Field field("Subject", c.text);
        auto* t = mime::node_cast<mime::Text>(&field.fieldBody());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Words(*t), c.want) << "Subject: " << testing::PrintToString(c.text);
        std::string joined;
        for (int i = 0; i < t->numEncodedWords(); ++i) {
            joined += t->encodedWordAt(i).getString();
        }
        EXPECT_EQ(joined, c.text) << "words must cover the field body";
    }
}

TEST(TextTest, CharsetOfEachWord) {
    mime::Field field("Subject", "=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?= plain");
    auto& t = static_cast<mime::Text&>(field.fieldBody());
    ASSERT_EQ(t.numEncodedWords(), 2);
    EXPECT_EQ(t.encodedWordAt(0).charset(), "ISO-2022-JP");
    EXPECT_EQ(t.encodedWordAt(1).charset(), "");
}

TEST(TextTest, ManyBrokenWordsStayLinear) {
    // Many "=?" openings without an end: every one is looked at once.
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "=?a?q?x";
    }
    mime::Field field("Subject", text);
    auto& t = static_cast<mime::Text&>(field.fieldBody());
    ASSERT_EQ(t.numEncodedWords(), 1);
    EXPECT_EQ(t.encodedWordAt(0).decodedText(), text);
}

}  // namespace

namespace {

TEST(TextTest, BrokenEncodedWordIsReported) {
    mimetest::RecordingSink sink;
    auto message = mimetest::Parse("Subject: a =?utf-8?Q?never ends\r\n\r\n", &sink);
    EXPECT_TRUE(sink.has(mime::RepairKind::EncodedWordMalformed)) << sink.names();
    EXPECT_EQ(sink.repairs.front().second, 11u) << "offset in the mail";
}

// A base64 body with junk, bad padding and odd line lengths: the part's body
// text is kept as carried; the library's decoder takes the alphabet
// characters and goes on.
TEST(TextTest, Base64BodyWithJunkDecodes) {
    auto message = mimetest::Parse(
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\nSGVs!!bG8s\r\nIHdv*cmxk\r\nIQ\r\n--b--\r\n");
    mime::BodyPart& part = message->body().bodyPartAt(0);
    EXPECT_EQ(part.headers().contentTransferEncoding().asEnum(),
              mime::TransferEncodingType::BASE64);
    mime::Base64Decoder decoder;
    EXPECT_EQ(decoder.decode(part.body().getString()), "Hello, world!");
}

}  // namespace
