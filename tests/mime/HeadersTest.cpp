// The header block's interface: lookups, removal, order, created fields.
#include <gtest/gtest.h>

#include "TreeTestSupport.h"

namespace {

using mimetest::Parse;

// Exercises the header block as an ordered list of fields that can be searched by name, indexed,
// shortened and extended. The typed accessors create an absent field when asked, so several tests
// separate a field that merely exists in the list from one that has a value and will be written.
// Changes made through a field body show in the message text after assemble(). One further test
// covers the nesting count of the library's start and stop calls.
TEST(HeadersTest, LookupsIgnoreCaseAndKeepOrder) {
    auto message = Parse("Subject: a\r\nX-One: 1\r\nsubject: b\r\nTo: t@x\r\n\r\n");
    mime::Headers& h = message->headers();
    EXPECT_TRUE(h.hasField("SUBJECT"));
    EXPECT_TRUE(h.hasField("x-one"));
    EXPECT_FALSE(h.hasField("X-Two"));
    ASSERT_EQ(h.numFields(), 4);
    EXPECT_EQ(h.fieldAt(2).fieldName(), "subject");
    EXPECT_EQ(h.fieldAt(2).fieldBody().text(), "b");
    // With two subjects in the block the first one wins, and the result is the field in the list,
    // not a copy.
    EXPECT_EQ(h.findField("SUBJECT"), &h.fieldAt(0));
    EXPECT_EQ(h.fieldAt(1).parent(), &h);
}

// text() leaves out the blanks after the colon and the final line end, but keeps the fold inside
// the value and the blank at its end. The field's getString() keeps everything.
TEST(HeadersTest, FieldBodyTextIsRawAndFolded) {
    auto message = Parse("Subject:   =?utf-8?Q?a?=\r\n  more \r\nX:\r\n\r\n");
    const mime::Headers& h = message->headers();
    EXPECT_EQ(h.fieldAt(0).fieldBody().text(), "=?utf-8?Q?a?=\r\n  more ");
    EXPECT_EQ(h.fieldAt(0).getString(), "Subject:   =?utf-8?Q?a?=\r\n  more \r\n");
    EXPECT_EQ(h.fieldAt(1).fieldBody().text(), "");
}

TEST(HeadersTest, RemoveFieldHandsItBack) {
    auto message = Parse("A: 1\r\nB: 2\r\nC: 3\r\n\r\nbody");
    std::unique_ptr<mime::Field> removed = message->headers().removeFieldAt(1);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->fieldName(), "B");
    // An index past the end or below zero gives null and removes nothing, so the text below lacks
    // only field B.
    EXPECT_EQ(message->headers().removeFieldAt(7), nullptr);
    EXPECT_EQ(message->headers().removeFieldAt(-1), nullptr);
    message->assemble();
    EXPECT_EQ(message->getString(), "A: 1\r\nC: 3\r\n\r\nbody");
}

TEST(HeadersTest, ContentFieldsAreCreatedWhenAbsent) {
    auto message = Parse("Subject: s\r\n\r\nbody");
    mime::Headers& h = message->headers();
    EXPECT_EQ(h.contentType().typeAsEnum(), mime::MediaType::NULL_TYPE);
    // Made for the question, but nobody filled it: it does not count yet.
    EXPECT_FALSE(h.hasField("Content-Type"));
    h.contentTransferEncoding().fromEnum(mime::TransferEncodingType::QUOTED_PRINTABLE);
    // numFields() does count the empty Content-Type created above: Subject is 0, Content-Type 1
    // and the new field 2. hasField() and numFields() therefore answer different questions.
    EXPECT_EQ(h.numFields(), 3);
    EXPECT_EQ(h.fieldAt(2).fieldName(), "Content-Transfer-Encoding");
    // Asking again gives the same field.
    EXPECT_EQ(&h.contentTransferEncoding(), &h.fieldAt(2).fieldBody());
}

TEST(HeadersTest, SetTextReparsesTheTypedBody) {
    auto message = Parse("Content-Type: text/plain\r\n\r\nx");
    mime::MediaType& t = message->headers().contentType();
    // The new text is parsed at once, so the type and name are right before assemble(), and the
    // reference taken earlier still serves.
    t.setText("application/pdf; name=\"a.pdf\"");
    EXPECT_EQ(t.typeAsEnum(), mime::MediaType::APPLICATION);
    EXPECT_EQ(t.name(), "a.pdf");
    message->assemble();
    EXPECT_EQ(message->getString(), "Content-Type: application/pdf; name=\"a.pdf\"\r\n\r\nx");
}

TEST(HeadersTest, EmptyHeaderOrBodyHasEmptyText) {
    // "From nobody" has no colon and is no field, so the header block is empty and the body starts
    // at the first byte.
    auto noHeaders = Parse("From nobody\r\nbody");
    EXPECT_EQ(noHeaders->headers().getString().size(), 0u);
    EXPECT_EQ(noHeaders->body().getString(), "From nobody\r\nbody");
    auto noBody = Parse("Subject: x\r\n\r\n");
    EXPECT_EQ(noBody->body().getString().size(), 0u);
}

// The count is shared by the whole process and may be above zero already, so the checks are
// relative to `before`.
TEST(LibraryTest, InitializePairsNest) {
    int before = mime::initializeCount();
    mime::Initialize();
    mime::Initialize();
    mime::Finalize();
    EXPECT_EQ(mime::initializeCount(), before + 1);
    mime::Finalize();
    mime::Finalize();  // an unpaired Finalize does not go below zero
    // Two starts and three stops leave one less than before, or 0 if the count began at 0.
    EXPECT_EQ(mime::initializeCount(), before > 0 ? before - 1 : 0);
    // Puts the count back for later tests; it runs once if `before` was above zero and otherwise
    // not at all.
    for (int i = mime::initializeCount(); i < before; ++i) {
        mime::Initialize();
    }
}

}  // namespace

namespace {

// Asking a part for its Content-Type (as queries do) must not change the
// mail: the field made for the question is not written while it is empty.
TEST(HeadersTest, AskingForAnAbsentFieldChangesNothing) {
    // The part begins with an empty line and so has no fields, which means both questions below
    // have to create one.
    std::string mail = "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nplain part\n--b--\n";
    auto message = Parse(mail);
    mime::BodyPart& part = message->body().bodyPartAt(0);
    EXPECT_EQ(part.headers().contentType().name(), "");
    EXPECT_EQ(part.headers().contentDisposition().filename(), "");
    EXPECT_FALSE(message->isModified());
    EXPECT_FALSE(part.headers().hasField("Content-Type"));
    // An assemble() with only empty fields added must return the input exactly, LF line ends
    // included.
    message->assemble();
    EXPECT_EQ(message->getString(), mail);
    // Once given a value, the field is written.
    part.headers().contentType().setType("text");
    part.headers().contentType().setSubtype("plain");
    EXPECT_TRUE(part.headers().hasField("Content-Type"));
    message->assemble();
    EXPECT_NE(message->getString().find("\nContent-Type: text/plain\r\n"), std::string_view::npos)
        << message->getString();
    // The part's header has now been rebuilt, yet the disposition field created by the question
    // above is still empty and stays out.
    EXPECT_EQ(message->getString().find("Content-Disposition"), std::string_view::npos);
}

}  // namespace
