// Rebuilt bodies that read back as another structure, each found by a fuzz
// target: the rebuilt text must parse to the tree it was written from.
#include <gtest/gtest.h>

#include "TreeTestSupport.h"

namespace {

using mimetest::Parse;
using mimetest::Structure;

// Takes the last part out, rebuilds, and returns the text written.
std::string RebuiltWithoutLastPart(mime::Message& message) {
    mime::Body& body = message.body();
    EXPECT_GE(body.numBodyParts(), 2);
    body.removeBodyPartAt(body.numBodyParts() - 1);
    message.assemble();
    return std::string(message.getString());
}

// An extended value was written as it stood: its stray quote opened a
// quoted string that swallowed the boundary written after it (a boundary
// readers may normalise is replaced), and the rebuilt mail read as a text
// with no parts.
TEST(RebuildFaultTest, AnExtendedValueIsWrittenAsOneToken) {
    auto message = Parse(
        "Content-Type: multipart/mixed; boundary=b@x; name*=utf-8''x%20y; title*=a\"b\n\n"
        "--b@x\nContent-Type: text/plain\n\none\n--b@x\nContent-Type: text/plain\n\ntwo\n"
        "--b@x\nContent-Type: text/plain\n\nthree\n--b@x--\n");
    ASSERT_EQ(message->body().numBodyParts(), 3);
    const std::string out = RebuiltWithoutLastPart(*message);
    EXPECT_NE(out.find("title*=a%22b"), std::string::npos) << out;
    // Escapes that were there stay as they were.
    EXPECT_NE(out.find("name*=utf-8''x%20y;"), std::string::npos) << out;
    EXPECT_EQ(Structure(*Parse(out)), Structure(*message)) << out;
    EXPECT_EQ(Parse(out)->headers().contentType().name(), message->headers().contentType().name());
}

// Beside boundary=inner, another Content-Type field named boundary=inner--:
// the rebuilt close line --inner-- was that boundary's first delimiter.
TEST(RebuildFaultTest, TheCloseLineOpensNoBoundaryOfTheEntitysOtherFields) {
    auto message = Parse(
        "Content-Type: multipart/mixed; boundary=inner--\n"
        "Content-Type: multipart/mixed; boundary=inner\n\n"
        "--inner\nContent-Type: text/plain\n\none\n--inner\nContent-Type: text/plain\n\ntwo\n"
        "--inner\nContent-Type: text/plain\n\nthree\n--inner--\n");
    ASSERT_EQ(message->body().numBodyParts(), 3);
    const std::string out = RebuiltWithoutLastPart(*message);
    EXPECT_EQ(out.find("\n--inner--"), std::string::npos) << out;
    EXPECT_EQ(Structure(*Parse(out)), Structure(*message)) << out;
}

}  // namespace
