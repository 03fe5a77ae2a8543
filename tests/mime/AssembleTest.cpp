// Assembly: unchanged nodes keep their bytes, changed nodes are rebuilt from
// their children with the library's line end; the edits callers make.
#include <gtest/gtest.h>

#include "TreeTestSupport.h"

namespace {

using mimetest::Parse;
using mimetest::Structure;

// Drives the edit cycle of a message tree: parse text, change nodes through their setters or by
// adding and removing parts, call assemble(), then read getString(). Tests that read edited text
// call assemble() first. The shared sample uses LF throughout while newly written lines end in
// CRLF by default, so the line ends in an expected string show which bytes were kept and which
// were rewritten. Several tests parse the result again, to prove that a reader sees the same tree
// and values that the edit put in.
const std::string kMixed =
    "Subject: old\nX-Keep: as  written\n"
    "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
    "pre\n--b\nContent-Type: text/plain\n\none\n--b\nContent-Type: application/octet-stream\n\n"
    "two\n--b--\nepi\n";

TEST(AssembleTest, ChangedSubjectRebuildsOnlyItsField) {
    auto message = Parse(kMixed);
    message->headers().subject().setText("new");
    message->assemble();
    std::string out(message->getString());
    // The changed field is written with the library's line end, the rest as
    // it was (LF line ends, odd spacing).
    EXPECT_EQ(out.substr(0, 39), "Subject: new\r\nX-Keep: as  written\nConte");
    // The body was not touched, so its delimiter lines keep their LF. A rebuilt body would show
    // "--b\r\n" here, as the part removal test below expects.
    EXPECT_NE(out.find("pre\n--b\nContent-Type: text/plain\n\none\n--b\n"), std::string::npos);
    // Compares the tree read back from the text with the edited one in memory, so an edit that
    // upset the part boundaries would show.
    EXPECT_EQ(Structure(*Parse(out)), Structure(*message));
}

// Asking for subject() on a message without one adds the field, and it lands after the existing
// fields and before the empty line.
TEST(AssembleTest, SubjectIsCreatedWhenAbsent) {
    auto message = Parse("From: a@b\r\n\r\nbody");
    message->headers().subject().setText("[Tag]");
    message->assemble();
    EXPECT_EQ(message->getString(), "From: a@b\r\nSubject: [Tag]\r\n\r\nbody");
}

// The line end is a static shared by the whole process, so the old value is saved and put back for
// later tests. The expected text mixes both: the untouched From field keeps CRLF, while the new
// Subject and the empty line after it use the LF in force during assemble().
TEST(AssembleTest, LineEndIsTheLibrarys) {
    std::string saved = mime::TextUtil::EOL_CHARS;
    mime::TextUtil::EOL_CHARS = "\n";
    auto message = Parse("From: a@b\r\n\r\nbody");
    message->headers().subject().setText("x");
    message->assemble();
    // Restored only after assemble(), which is where the line end is used; the text read below
    // still has LF.
    mime::TextUtil::EOL_CHARS = saved;
    EXPECT_EQ(message->getString(), "From: a@b\r\nSubject: x\n\nbody");
}

// Removal hands the part to the caller with its parent cleared and its content still readable. An
// index past the end, such as 5 with one part left, gives null and takes nothing out.
TEST(AssembleTest, RemovedPartLeavesTheOthersIntact) {
    auto message = Parse(kMixed);
    std::unique_ptr<mime::BodyPart> removed = message->body().removeBodyPartAt(1);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->parent(), nullptr);
    EXPECT_EQ(removed->body().getString(), "two");
    EXPECT_EQ(message->body().removeBodyPartAt(5), nullptr);
    // The header fields, "pre\n", the remaining part and "epi\n" keep their LF, while the empty
    // line, the delimiter and the closing delimiter are written anew with CRLF.
    message->assemble();
    EXPECT_EQ(message->getString(),
              "Subject: old\nX-Keep: as  written\nContent-Type: multipart/mixed; boundary=\"b\"\n"
              "\r\npre\n--b\r\nContent-Type: text/plain\n\none\r\n--b--\r\nepi\n");
}

TEST(AssembleTest, RemovedPartsGoInOnePassAndTheOthersKeepTheirOrder) {
    auto message = Parse(
        "Content-Type: multipart/mixed; boundary=b\n\n--b\n\n0\n--b\n\n1\n--b\n\n2\n--b\n\n3\n"
        "--b\n\n4\n--b--\n");
    mime::Body& body = message->body();
    ASSERT_EQ(body.numBodyParts(), 5);
    const uint64_t stamp = message->structureStamp();
    // Out of order, repeated and out of range positions.
    std::vector<std::unique_ptr<mime::BodyPart>> taken = body.removeBodyPartsAt({3, 0, 3, 9, -1});
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0]->body().getString(), "0");
    EXPECT_EQ(taken[1]->body().getString(), "3");
    EXPECT_EQ(taken[0]->parent(), nullptr);
    EXPECT_EQ(taken[1]->parent(), nullptr);
    ASSERT_EQ(body.numBodyParts(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(body.bodyPartAt(i).body().getString(), std::string(1, "124"[i]));
        EXPECT_EQ(body.bodyPartAt(i).parent(), &body);
    }
    EXPECT_NE(message->structureStamp(), stamp);
    EXPECT_TRUE(body.removeBodyPartsAt({7}).empty());
    message->assemble();
    EXPECT_EQ(message->getString(),
              "Content-Type: multipart/mixed; boundary=b\n\r\n--b\r\n\n1\r\n--b\r\n\n2\r\n"
              "--b\r\n\n4\r\n--b--\r\n");
}

// The top message counts every change to where parts and nested messages
// stand, and no other edit: users that keep where nodes stand rely on it.
TEST(AssembleTest, TheStructureStampCountsWhereThePartsStand) {
    struct Case {
        const char* what;
        void (*edit)(mime::Message& message);
        bool moves;
    };
    const Case cases[] = {
        {"a field's text", [](mime::Message& m) { m.headers().subject().setText("new"); }, false},
        {"a leaf's content",
         [](mime::Message& m) { m.body().bodyPartAt(0).body().setString("other"); }, false},
        {"a part added",
         [](mime::Message& m) { m.body().addBodyPart(std::make_unique<mime::BodyPart>()); }, true},
        {"a part removed", [](mime::Message& m) { (void)m.body().removeBodyPartAt(0); }, true},
        {"parts removed at once",
         [](mime::Message& m) { (void)m.body().removeBodyPartsAt({0, 1}); }, true},
        {"every part deleted", [](mime::Message& m) { m.body().deleteBodyParts(); }, true},
        {"a body moved into a part",
         [](mime::Message& m) {
             auto part = std::make_unique<mime::BodyPart>();
             part->body() = std::move(m.body());
             m.body().addBodyPart(std::move(part));
         },
         true},
        {"a part read again with parts of its own",
         [](mime::Message& m) {
             m.body().bodyPartAt(0).setString(
                 "Content-Type: multipart/mixed; boundary=i\r\n\r\n--i\r\n\r\nx\r\n--i--\r\n");
         },
         true},
        {"a leaf made a nested message",
         [](mime::Message& m) {
             m.body().bodyPartAt(1).body().setMessage(std::make_unique<mime::Message>());
         },
         true},
        {"the message parsed again", [](mime::Message& m) { m.parse(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto message = Parse(kMixed);
        const uint64_t stamp = message->structureStamp();
        c.edit(*message);
        EXPECT_EQ(message->structureStamp() != stamp, c.moves);
    }
    // A change below a nested message counts on the top message.
    auto message = Parse(
        "Content-Type: message/rfc822\r\n\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\n\r\nx\r\n--b--\r\n");
    mime::Message* nested = message->body().message();
    ASSERT_NE(nested, nullptr);
    ASSERT_EQ(nested->body().numBodyParts(), 1);
    const uint64_t stamp = message->structureStamp();
    (void)nested->body().removeBodyPartAt(0);
    EXPECT_NE(message->structureStamp(), stamp);
}

TEST(AssembleTest, TextBodyBecomesMultipart) {
    // What the uuencode conversion does: a new body of a text part and an
    // attachment replaces the text body, and the entity becomes multipart
    // with a new boundary.
    auto message = Parse("Subject: s\r\nContent-Type: text/plain\r\n\r\nHello\r\n--x\r\n");
    mime::Body body;
    auto text = std::make_unique<mime::BodyPart>();
    text->headers().contentType().setType("TEXT");
    text->headers().contentType().setSubtype("PLAIN");
    // The "--x" line looks like a delimiter on purpose: it must stay plain text once the body sits
    // between real delimiters.
    text->body().setString("Hello\r\n--x\r\n");
    // The move leaves `text` null, so everything about the part has to be set before this line.
    body.addBodyPart(std::move(text));
    auto attachment = std::make_unique<mime::BodyPart>();
    attachment->headers().contentType().setType("APPLICATION");
    attachment->headers().contentType().setSubtype("OCTET-STREAM");
    attachment->headers().contentType().setName("a.exe");
    attachment->headers().contentDisposition().fromEnum(mime::DispositionType::ATTACHMENT);
    attachment->headers().contentDisposition().setFilename("a.exe");
    attachment->headers().contentTransferEncoding().fromEnum(mime::TransferEncodingType::BASE64);
    // The string goes in already encoded. setString does not encode it to suit the header above;
    // the same 6 bytes are counted after the second parse.
    attachment->body().setString("TVqQ\r\n");
    body.addBodyPart(std::move(attachment));
    // The type, subtype and boundary belong to the message's own header, so they are set
    // separately from the body that is assigned below.
    message->headers().contentType().setType("MULTIPART");
    message->headers().contentType().setSubtype("MIXED");
    message->headers().contentType().createBoundary(0);
    message->body() = body;
    message->assemble();

    std::string out(message->getString());
    auto again = Parse(out);
    // The text part counts 12 bytes: "Hello" 5, CRLF 2, "--x" 3, CRLF 2. Its last CRLF is content,
    // and the line end before the next delimiter comes on top of it.
    EXPECT_EQ(Structure(*again), "MULTIPART/MIXED[2] (TEXT/PLAIN 12) (APPLICATION/OCTET-STREAM 6)")
        << out;
    EXPECT_EQ(again->body().bodyPartAt(0).body().getString(), "Hello\r\n--x\r\n");
    EXPECT_EQ(again->body().bodyPartAt(1).headers().contentDisposition().filename(), "a.exe");
    EXPECT_EQ(again->body().bodyPartAt(1).headers().contentType().name(), "a.exe");
    // The new boundary occurs in no part.
    std::string boundary = again->headers().contentType().boundary();
    // With an empty boundary the search below would look for "--" alone, which the text part does
    // contain.
    EXPECT_FALSE(boundary.empty());
    EXPECT_EQ(again->body().bodyPartAt(0).getString().find("--" + boundary), std::string::npos);
}

// The message has no Content-Type, yet adding a part makes it multipart/mixed with a usable
// boundary. The old text does not become a part: the one part found is "warning", 7 bytes, shown
// with "-" because it has no type.
TEST(AssembleTest, PartsAddedToATextBodyGetABoundary) {
    auto message = Parse("Subject: s\r\n\r\nold text");
    auto part = std::make_unique<mime::BodyPart>();
    part->body().setString("warning");
    message->body().addBodyPart(std::move(part));
    message->assemble();
    auto again = Parse(std::string(message->getString()));
    EXPECT_EQ(Structure(*again), "multipart/mixed[1] (- 7)") << message->getString();
}

TEST(AssembleTest, AppendedPartInAMultipart) {
    auto message = Parse(kMixed);
    auto part = std::make_unique<mime::BodyPart>();
    part->headers().contentType().setType("text");
    part->headers().contentType().setSubtype("X-MalwareWarning");
    // A default Parameter has nothing to write, so the expected Content-Type below has no trailing
    // semicolon.
    part->headers().contentType().addParameter(std::make_unique<mime::Parameter>());
    part->headers().contentTransferEncoding().fromEnum(4);
    part->body().setString("infected");
    // release() gives up the test's ownership, so from here on the part belongs to the body.
    message->body().addBodyPart(part.release());
    message->assemble();
    std::string out(message->getString());
    // The new part goes after the last existing one and before the closing delimiter, and the
    // epilogue stays behind it.
    EXPECT_NE(
        out.find("--b\r\nContent-Type: text/X-MalwareWarning\r\n"
                 "Content-Transfer-Encoding: quoted-printable\r\n\r\ninfected\r\n--b--\r\nepi\n"),
        std::string::npos)
        << out;
    EXPECT_EQ(
        Structure(*Parse(out)),
        "multipart/mixed[3] (text/plain 3) (application/octet-stream 3) (text/X-MalwareWarning 8)");
}

TEST(AssembleTest, NormalisedBoundaryIsWrittenCleanly) {
    // The header's boundary only matched once normalised; a rebuilt body
    // writes a header that names exactly the boundary of its lines.
    auto message =
        Parse("Content-Type: multipart/mixed; boundary=\" b \"\r\n\r\n--b\r\n\r\none\r\n--b--\r\n");
    // Shows that the lines "--b" were matched although the header says " b ". Without that there
    // would be no part to add to.
    ASSERT_EQ(message->body().numBodyParts(), 1);
    // The leading CRLF is the empty line that ends a header block, so this part has no fields and
    // the 3-byte body "two".
    message->body().addBodyPart(std::make_unique<mime::BodyPart>("\r\ntwo"));
    message->assemble();
    auto again = Parse(std::string(message->getString()));
    EXPECT_EQ(again->headers().contentType().boundary(), "b") << message->getString();
    EXPECT_EQ(Structure(*again), "multipart/mixed[2] (- 3) (- 3)");
}

// The part had no transfer encoding, so the setter creates that field. The new body ends in CRLF
// and must come back with it, not lose it to the delimiter that follows.
TEST(AssembleTest, ReplacedBodyText) {
    auto message = Parse(kMixed);
    mime::BodyPart& part = message->body().bodyPartAt(1);
    part.headers().contentTransferEncoding().setType("base64");
    part.body().setString("bmV3\r\n");
    message->assemble();
    auto again = Parse(std::string(message->getString()));
    EXPECT_EQ(again->body().bodyPartAt(1).body().getString(), "bmV3\r\n");
    EXPECT_EQ(again->body().bodyPartAt(1).headers().contentTransferEncoding().asEnum(),
              mime::TransferEncodingType::BASE64);
}

// The subject text carries line breaks followed by what looks like another field and a body. The
// loop walks the output line by line and counts each line that does not start with a blank as a
// field.
TEST(AssembleTest, NewFieldsAreFoldedAndCannotInject) {
    mime::Headers headers;
    headers.subject().setText(std::string(1500, 'a') + " " + std::string(1500, 'b') +
                              "\r\nBcc: victim@example.com\n\nbody");
    headers.assemble();
    std::string out(headers.getString());
    size_t start = 0;
    int fields = 0;
    while (start < out.size()) {
        size_t end = out.find("\r\n", start);
        // Must stop the test: npos + 2 wraps round to 1, and the loop would start over instead of
        // ending.
        ASSERT_NE(end, std::string::npos);
        // RFC 5322 allows 998 characters in a line without its CRLF. A run of 1500 letters has no
        // space to fold at, so it cannot stay whole on one line.
        EXPECT_LE(end - start, 998u);
        EXPECT_GT(end, start) << "no empty line inside a field";
        if (out[start] != ' ' && out[start] != '\t') {
            ++fields;
        }
        start = end + 2;
    }
    EXPECT_EQ(fields, 1) << out;
    // The added CRLF is the empty line that closes the header block. A parser must then agree that
    // there is one field, so "Bcc:" stayed inside the subject.
    auto again = Parse(out + "\r\n");
    EXPECT_EQ(again->headers().numFields(), 1);
}

// The copy starts with the same text but no parent, and an edit to it must not reach the part it
// was made from.
TEST(AssembleTest, BodyPartCopyIsDeep) {
    auto message = Parse(kMixed);
    mime::BodyPart copy(message->body().bodyPartAt(0));
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_EQ(copy.getString(), message->body().bodyPartAt(0).getString());
    copy.headers().contentType().setSubtype("html");
    copy.assemble();
    EXPECT_EQ(message->body().bodyPartAt(0).headers().contentType().subtype(), "plain");
    EXPECT_EQ(copy.headers().contentType().subtype(), "html");
}

TEST(AssembleTest, NestedMessageEdit) {
    auto message = Parse(
        "Content-Type: message/rfc822\r\n\r\nSubject: inner\r\nContent-Type: text/plain\r\n\r\nx");
    ASSERT_NE(message->body().message(), nullptr);
    // The edit is made two levels down, but assemble() is called on the outer message, so the
    // change has to be noticed through the enclosing body. The inner Content-Type field is kept as
    // it was.
    message->body().message()->headers().subject().setText("changed");
    message->assemble();
    EXPECT_EQ(message->getString(),
              "Content-Type: message/rfc822\r\n\r\nSubject: changed\r\nContent-Type: "
              "text/plain\r\n\r\nx");
}

// The entities and bodies of a rebuilt tree take their texts from the one
// text the message writes: each must hold its own bytes, as read again, and
// keep them once the message is gone.
TEST(AssembleTest, RebuiltNodesHoldTheirOwnBytes) {
    auto message = Parse(kMixed);
    message->body().bodyPartAt(0).body().setString("first, set\r\n");
    auto nested = std::make_unique<mime::BodyPart>(
        "Content-Type: message/rfc822\r\n\r\nSubject: inner\r\n\r\ninner body");
    nested->body().message()->headers().subject().setText("changed");
    message->body().addBodyPart(std::move(nested));
    message->assemble();

    const std::string out(message->getString());
    auto again = Parse(out);
    ASSERT_EQ(again->body().numBodyParts(), 3) << out;
    for (int i = 0; i < 3; ++i) {
        const mime::BodyPart& part = message->body().bodyPartAt(i);
        EXPECT_FALSE(part.isModified());
        EXPECT_EQ(part.getString(), again->body().bodyPartAt(i).getString()) << i;
        EXPECT_EQ(part.body().getString(), again->body().bodyPartAt(i).body().getString()) << i;
    }
    const mime::Message* inner = message->body().bodyPartAt(2).body().message();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getString(), "Subject: changed\r\n\r\ninner body");
    EXPECT_EQ(inner->body().getString(), "inner body");

    std::unique_ptr<mime::BodyPart> kept = message->body().removeBodyPartAt(2);
    message.reset();
    EXPECT_EQ(kept->body().message()->getString(), "Subject: changed\r\n\r\ninner body");
}

// A new boundary must not stand in a part as it would be written: in its
// header block, in a body kept as set, or in a body rebuilt from parts.
TEST(AssembleTest, BoundaryIsFoundWhereverThePartWritesIt) {
    struct Case {
        const char* name;
        const char* filename;
        const char* body;
        bool found;
    };
    const Case cases[] = {
        {"in the header block", "a--zz.exe", "plain\r\n", true},
        {"in the body as set", "a.exe", "x\r\n--zz\r\n", true},
        {"at the body's first byte", "a.exe", "--zz", true},
        {"nowhere", "a.exe", "-zz z--z\r\n", false},
    };
    for (const Case& c : cases) {
        mime::BodyPart part;
        part.headers().contentDisposition().setFilename(c.filename);
        part.body().setString(c.body);
        EXPECT_EQ(mime::MediaType::boundaryOccursIn(part, "zz"), c.found) << c.name;
        // The same once the body was changed from outside (no longer as set).
        part.body().setPreamble("");
        EXPECT_EQ(mime::MediaType::boundaryOccursIn(part, "zz"), c.found) << c.name;
    }
}

}  // namespace
