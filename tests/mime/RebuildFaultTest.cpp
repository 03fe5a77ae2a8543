// Rebuilt bodies that read back as another structure, each found by a fuzz
// target: the rebuilt text must parse to the tree it was written from.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "MarkRebuilt.h"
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

// The kept first part holds delimiter lines of the entity's other
// Content-Type field: once the parts after it are gone, that field shows more
// whatever boundary the body is written with, and the text would read as two
// other parts with the first part's own lines in the preamble. The entity
// says so, here and from the message that holds it, rather than pass that
// text for the tree.
TEST(RebuildFaultTest, ABodyThatReadsBackByNoBoundaryIsFlagged) {
    const std::string inner =
        "Content-Type: multipart/mixed; boundary=a\n"
        "Content-Type: multipart/mixed; boundary=b\n\n"
        "--a\nContent-Type: text/plain\n\nx\n--b\nContent-Type: text/plain\n\ny\n"
        "--b\nContent-Type: text/plain\n\nz\n--b--\n"
        "--a\nContent-Type: application/octet-stream\n\nv\n"
        "--a\nContent-Type: application/octet-stream\n\nw\n--a--\n";
    for (const bool nested : {false, true}) {
        auto message = Parse(nested ? "Content-Type: multipart/mixed; boundary=top\n\n--top\n" +
                                          inner + "--top--\n"
                                    : inner);
        mime::Entity& entity = nested ? static_cast<mime::Entity&>(message->body().bodyPartAt(0))
                                       : static_cast<mime::Entity&>(*message);
        ASSERT_EQ(entity.body().numBodyParts(), 3) << nested;
        message->assemble();
        EXPECT_TRUE(message->readsBackAsWritten()) << "nothing was rebuilt";
        entity.body().removeBodyPartAt(2);
        entity.body().removeBodyPartAt(1);
        message->assemble();
        EXPECT_FALSE(entity.readsBackAsWritten()) << nested;
        EXPECT_FALSE(message->readsBackAsWritten()) << nested;
        const std::string out(message->getString());
        EXPECT_NE(Structure(*Parse(out)), Structure(*message)) << out;
    }
}

// Mails whose every multipart body, rebuilt from its parts, read back as
// another structure (the fuzz target over the parser found them; each is
// minimised). The writer judges a boundary by the rules the parser reads
// the body with, over the text it would write.
struct RebuildCase {
    const char* what;
    const char* mail;
};

const RebuildCase kRebuildCases[] = {
    // The preamble holds "--a", a delimiter line of the other field's
    // boundary, and "--abc" inside a line. The body was read by abc; a new
    // boundary would have lost to a (a tie goes to the first field), and abc
    // was refused for standing inside the preamble's line, where no reader
    // splits.
    {"another field's delimiter line in the preamble",
     "Content-Type:multipart;boundary=a\rContent-Type:multipart;boundary=abc\r*--abc\n--a\n"
     "--abc"},
    // The same where every written line of abc also begins a line of a:
    // abc still reads back first, its lines being whole.
    {"the chosen boundary's lines go on after another field's",
     "Content-Type:multipart;boundary=a\nContent-Type:multipart;boundary=abc\n--a\n--abc\r--a\r"},
    // A guessed boundary with a quote mark, written as boundary="b'": read
    // back, its form without quotes (b) split the body at "--b'" too.
    {"a boundary whose form without quotes splits too",
     "Content-Type:multipart\n--b'\n\r:\n--b\n\r:"},
    // boundary=a beside boundary*=cd: the body read by cd was rebuilt under
    // a header that still named a, which then showed more.
    {"a field that names two boundaries",
     "Content-Type:multipart;boundary=a;boundary*=cd\n--cd\r--a\r"},
    // The body had no close line. A written one after the last part made
    // that part's lines after "--ab" content, so the other field's boundary
    // ab showed more parts; no boundary could be written that read back,
    // so the body is written without it, as it came.
    {"a body without a close line, another field's line in its last part",
     "Content-Type:multipart;boundary=ab\nContent-Type:multipart;boundary=b\n--b\r\r--ab\n"},
    {"the same with the other boundary declared in the preamble",
     "Content-Type:multipart;boundary=a\rContent-Type:multipart;boundary=abcd\n--a\n"
     "Content-Type:;boundary=abcd\n--abcd\r\r--ab\n"},
    // The header block's junk line "--=" is a delimiter line of the form =
    // of the written boundary="='": read back, the header block ended there.
    {"a junk header line that opens a form of the boundary",
     "Content-Type:multipart\n--=\ny:\n--='"},
    // The outer line "--b1" goes on after the outer boundary b, and is not
    // its delimiter while the part declares b1; the part, rebuilt with the
    // boundary its body was read by, no longer did. The outer body is judged
    // by its parts as they are written.
    {"a part that no longer declares the boundary of an outer line",
     "Content-Type:multipart\n--b1\n--b\nContent-Type:multipart;boundary=b1\n--5"},
    {"the same with a close line of the declared boundary",
     "Content-Type:multipart\n--b1--\r--b1-\nContent-Type:multipart;boundary=b1\n--b"},
    // The body read by o beat the first field's c1 by fewer continued lines:
    // "--c1@" was the inner body's guessed boundary. Rebuilt with a new one,
    // only the junk header line "--c1" of the kept part was left, and c1 won
    // the tie by coming first, whatever boundary was written; the field that
    // names the written boundary is put first.
    {"a kept junk header line ties the first field's boundary",
     "Content-Type:multipart;boundary=c1\nContent-Type:multipart;boundary=o\n\n--o\n"
     "Content-Type:multipart\n--c1\nn:\n--c1@\n"},
    // The inner body ab had no close line; the one written after its last
    // part put "--ab--" after the empty line that followed "--c1z", so that
    // the part c1z began had content and c1 showed more parts than any
    // boundary of the outer body. The inner body is written without it
    // again, as it came.
    {"an inner close line gives another field's boundary a part",
     "Content-Type:multipart;boundary=c1\nContent-Type:multipart;boundary=o\n\n--o\n"
     "Content-Type:multipart;boundary=ab\n\n--ab\nx:\n--c1\ny:\n--c1z\n\n"},
    // The header block's "--in:" reads as a field and the block goes on past
    // it, though it begins with a delimiter line of in. The body's boundary
    // in was refused for it, and a new one lost to the other field's i,
    // whose "--i" in the preamble then began a part with content.
    {"a header line that reads as a field ends no header block",
     "Content-Type:multipart;boundary=in\nContent-Type:multipart;boundary=i\n--in:\n--i\n\r--in"},
    // The preamble's "--inner" lines go on after i and are not its delimiters
    // while the part declares inner. The part's body was read with the
    // guessed boundary u; rebuilt with u, the part no longer declared inner,
    // and the other field's i split the preamble there. The header's own
    // boundary is tried first.
    {"a part keeps declaring the boundary an outer line goes on into",
     "Content-Type:multipart;boundary=i\nContent-Type:multipart;boundary=i\n--inner\r~:\n"
     "--inner\rC:\n--in\nContent-Type:multipart;boundary=inner\n--u"},
    // The same where the part's field names a bare boundary parameter
    // first, then boundary=inner: every value it declares is weighed.
    {"a part keeps declaring the second boundary parameter",
     "Content-Type:multipart;boundary=i\nContent-Type:multipart;boundary=i\n--inner\n"
     "n:\r--inner\r\r--i\nContent-Type:multipart;boundary;boundary=inner\n--n"},
    // The part's junk header line "--inner" stands before the Content-Type
    // field that declares inner, where it ends no header block. The boundary
    // was refused for it, and the part rebuilt with a new one no longer
    // declared inner, the line "--inner" going on after both outer
    // boundaries.
    {"a junk header line before the field that declares the boundary",
     "Content-Type:multipart; boundary=inne\rContent-Type:multipart;boundary=i\n--inne\re:\n"
     "--inner\re:\n--i\nContent-Type:;boundary=inne\nContent-Type:multipart;boundary=inner\n"
     "--inner"},
};

void PrintTo(const RebuildCase& c, std::ostream* os) {
    *os << c.what;
}

class RebuildTable : public testing::TestWithParam<RebuildCase> {};

TEST_P(RebuildTable, RebuiltMailReadsBackTheSame) {
    const RebuildCase& c = GetParam();
    auto message = Parse(c.mail);
    const std::string before = Structure(*message);
    ASSERT_NE(before.find('['), std::string::npos) << before;  // a multipart body
    rebuild::MarkBodies(*message);
    message->assemble();
    const std::string out(message->getString());
    EXPECT_EQ(Structure(*Parse(out)), before) << out;
    EXPECT_TRUE(message->readsBackAsWritten());
}

INSTANTIATE_TEST_SUITE_P(RebuildFaultTest, RebuildTable, testing::ValuesIn(kRebuildCases));

}  // namespace
