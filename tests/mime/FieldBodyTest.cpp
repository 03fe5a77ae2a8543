// Content-Type, Content-Disposition and Content-Transfer-Encoding field
// bodies, RFC 2231 parameters, and the class each field name gets.
#include <gtest/gtest.h>

#include "TreeTestSupport.h"

namespace {

// A field body of class T parsed from `text` (through a field of `name`).
template <class T>
T& BodyOf(mime::Field& field) {
    // T must be the class that the field's name selects, since node_cast gives null for any other.
    // The reference returned points into the field, so the field has to outlive it.
    T* body = mime::node_cast<T>(&field.fieldBody());
    EXPECT_NE(body, nullptr) << "field " << field.fieldName() << " has class "
                             << field.fieldBody().class_().name();
    return *body;
}

// One Content-Type text with the values expected from it. The type and subtype are expected in the
// case they were written in, while `kind` is found without regard to case.
struct MediaCase {
    std::string text;
    std::string type, subtype;
    mime::MediaType::Type kind;
    std::string name;     // name()
    std::string charset;  // charset()
};

// Runs well-formed and damaged texts through the same accessors. Comments in brackets are skipped,
// a lone "text" still gives the kind TEXT with an empty subtype, and an unclosed quote runs to the
// end of the text.
TEST(MediaTypeTest, Table) {
    const MediaCase cases[] = {
        {"text/plain; charset=us-ascii", "text", "plain", mime::MediaType::TEXT, "", "us-ascii"},
        {"TEXT/HTML", "TEXT", "HTML", mime::MediaType::TEXT, "", ""},
        {" (c) multipart (x) / mixed (y) ; boundary=\"b\"", "multipart", "mixed",
         mime::MediaType::MULTIPART, "", ""},
        {"message/rfc822", "message", "rfc822", mime::MediaType::MESSAGE, "", ""},
        {"application/octet-stream; name=\"a b.exe\"", "application", "octet-stream",
         mime::MediaType::APPLICATION, "a b.exe", ""},
        {"application/x-foo; name==?utf-8?B?w6Q=?=", "application", "x-foo",
         mime::MediaType::APPLICATION, "=?utf-8?B?w6Q=?=", ""},
        {"x-custom/thing", "x-custom", "thing", mime::MediaType::OTHER, "", ""},
        {"text", "text", "", mime::MediaType::TEXT, "", ""},
        {"", "", "", mime::MediaType::NULL_TYPE, "", ""},
        // Missing ';' before parameters, stray ';;', unbalanced quote.
        {"text/plain;; charset=\"utf-8", "text", "plain", mime::MediaType::TEXT, "", "utf-8"},
        // RFC 2231: sections joined, charset presented as one encoded word.
        {"application/pdf; name*0*=utf-8'de'%C3%A4; name*1=.pdf", "application", "pdf",
         mime::MediaType::APPLICATION, "=?utf-8?B?w6QucGRm?=", ""},
        {"application/pdf; name*=''plain%20name.pdf", "application", "pdf",
         mime::MediaType::APPLICATION, "plain name.pdf", ""},
        // The extended form wins over a plain parameter of the same name.
        {"application/pdf; name=old.pdf; name*=utf-8''new.pdf", "application", "pdf",
         mime::MediaType::APPLICATION, "=?utf-8?B?bmV3LnBkZg==?=", ""},
        // Sections out of order are joined in section order.
        {"application/pdf; name*1=b; name*0=a", "application", "pdf", mime::MediaType::APPLICATION,
         "ab", ""},
    };
    for (const MediaCase& c : cases) {
        // The name selects the MediaType class and the text is parsed as its body, so no message
        // is needed.
        mime::Field field("Content-Type", c.text);
        auto& t = BodyOf<mime::MediaType>(field);
        EXPECT_EQ(t.type(), c.type) << c.text;
        EXPECT_EQ(t.subtype(), c.subtype) << c.text;
        EXPECT_EQ(t.typeAsEnum(), c.kind) << c.text;
        // A name with a charset comes back as an encoded word, not as decoded text, and callers
        // must decode it. With an empty charset, as in name*=''plain%20name.pdf, only the percent
        // signs are resolved. A name already written as an encoded word is returned unchanged.
        EXPECT_EQ(t.name(), c.name) << c.text;
        EXPECT_EQ(t.charset(), c.charset) << c.text;
        // Reading the parsed values leaves the source text alone, including leading blanks,
        // comments and doubled semicolons.
        EXPECT_EQ(t.getString(), c.text) << "raw text kept";
    }
}

// A parameter's text excludes the semicolon and the blanks around it but keeps its quotes, while
// value() drops the quotes.
TEST(MediaTypeTest, ParametersAsWritten) {
    mime::Field field("Content-Type", "text/plain; charset=\"us-ascii\" ;format=flowed; name*0*=x");
    auto& t = BodyOf<mime::MediaType>(field);
    ASSERT_EQ(t.numParameters(), 3);
    EXPECT_EQ(t.parameterAt(0).getString(), "charset=\"us-ascii\"");
    EXPECT_EQ(t.parameterAt(0).attribute(), "charset");
    EXPECT_EQ(t.parameterAt(0).value(), "us-ascii");
    EXPECT_EQ(t.parameterAt(1).getString(), "format=flowed");
    // "name*0*" is taken apart into the base name "name", the section number 0 and a final "*"
    // that marks the value as extended.
    EXPECT_EQ(t.parameterAt(2).baseName(), "name");
    EXPECT_EQ(t.parameterAt(2).section(), 0);
    EXPECT_TRUE(t.parameterAt(2).isExtended());
}

// The setters work on a field that did not exist before contentType() was called. Parameters are
// written in the order they were set, and a value is quoted only where it must be: "a b.txt" has a
// space, utf-8 needs no quotes.
TEST(MediaTypeTest, SettersRebuildTheField) {
    mime::Headers headers;
    mime::MediaType& t = headers.contentType();
    t.setType("text");
    t.setSubtype("plain");
    t.addParameter(std::make_unique<mime::Parameter>());  // default: writes nothing
    t.setCharset("utf-8");
    t.setName("a b.txt");
    headers.assemble();
    EXPECT_EQ(headers.getString(), "Content-Type: text/plain; charset=utf-8; name=\"a b.txt\"\r\n");
}

// A filename is found even when the type is missing, as in the row that starts with "filename=":
// the type is empty and the kind NULL_DISPOSITION, but the name must not be lost. A type that is
// present but unknown, such as form-data, gives OTHER instead.
TEST(DispositionTypeTest, Table) {
    struct Case {
        std::string text, type;
        mime::DispositionType::Type kind;
        std::string filename;
    } cases[] = {
        {"attachment; filename=\"a.exe\"", "attachment", mime::DispositionType::ATTACHMENT,
         "a.exe"},
        {"INLINE", "INLINE", mime::DispositionType::INLINE, ""},
        {"form-data; name=x", "form-data", mime::DispositionType::OTHER, ""},
        {"attachment; filename*0*=iso-8859-1''%E4; filename*1*=%2Eexe", "attachment",
         mime::DispositionType::ATTACHMENT, "=?iso-8859-1?B?5C5leGU=?="},
        {"filename=\"no-type.exe\"", "", mime::DispositionType::NULL_DISPOSITION, "no-type.exe"},
        {"attachment; filename==?utf-8?Q?a=2Eexe?=", "attachment",
         mime::DispositionType::ATTACHMENT, "=?utf-8?Q?a=2Eexe?="},
    };
    for (const Case& c : cases) {
        mime::Field field("Content-Disposition", c.text);
        auto& d = BodyOf<mime::DispositionType>(field);
        EXPECT_EQ(d.type(), c.type) << c.text;
        EXPECT_EQ(d.asEnum(), c.kind) << c.text;
        // In the sectioned row both parts are percent-coded and only the first names the charset,
        // which then holds for the joined name. An unquoted encoded word is kept whole despite its
        // "=" and "?" signs.
        EXPECT_EQ(d.filename(), c.filename) << c.text;
    }
}

// Each call to contentDisposition() reaches the same field, so the type and the filename end up in
// one line. fromEnum supplies the lower-case word.
TEST(DispositionTypeTest, FromEnumAndFilename) {
    mime::Headers headers;
    headers.contentDisposition().fromEnum(mime::DispositionType::ATTACHMENT);
    headers.contentDisposition().setFilename("a.exe");
    headers.assemble();
    EXPECT_EQ(headers.getString(), "Content-Disposition: attachment; filename=a.exe\r\n");
}

// type() gives the bare word in its own case, without blanks, comments or anything after a
// semicolon. asEnum() ignores case, and tells an unknown word (OTHER) from an empty field
// (NULL_ENCODING).
TEST(TransferEncodingTest, Table) {
    struct Case {
        std::string text, type;
        mime::TransferEncodingType::Type kind;
    } cases[] = {
        {"base64", "base64", mime::TransferEncodingType::BASE64},
        {" BASE64 (comment)", "BASE64", mime::TransferEncodingType::BASE64},
        {"Quoted-Printable", "Quoted-Printable", mime::TransferEncodingType::QUOTED_PRINTABLE},
        {"7bit", "7bit", mime::TransferEncodingType::_7BIT},
        {"x-uuencode", "x-uuencode", mime::TransferEncodingType::X_UUENCODE},
        {"base64; junk", "base64", mime::TransferEncodingType::BASE64},
        {"x-other", "x-other", mime::TransferEncodingType::OTHER},
        {"", "", mime::TransferEncodingType::NULL_ENCODING},
    };
    for (const Case& c : cases) {
        mime::Field field("Content-Transfer-Encoding", c.text);
        auto& e = BodyOf<mime::TransferEncodingType>(field);
        EXPECT_EQ(e.type(), c.type) << c.text;
        EXPECT_EQ(e.asEnum(), c.kind) << c.text;
    }
}

TEST(TransferEncodingTest, FromEnumValues) {
    // The values callers pass as numbers: 4 is quoted-printable, 5 base64.
    mime::TransferEncodingType e;
    // The object stands alone, without a field around it, and each call replaces the word set
    // before.
    e.fromEnum(4);
    EXPECT_EQ(e.type(), "quoted-printable");
    e.fromEnum(5);
    EXPECT_EQ(e.type(), "base64");
    // Pins the numbers themselves, because callers pass plain integers: a reordered enum would
    // still compile and silently choose another encoding.
    EXPECT_EQ(mime::TransferEncodingType::QUOTED_PRINTABLE, 4);
    EXPECT_EQ(mime::TransferEncodingType::BASE64, 5);
}

// The class depends on the field name alone, compared without regard to case. Each row has the
// same body "x", which is no valid date or media type, and still gets the class listed. A name
// without a class of its own falls back to Unstructured.
TEST(FieldClassTest, ClassByFieldName) {
    struct Case {
        const char* name;
        mime::ClassId id;
    } cases[] = {
        {"Subject", mime::ClassId::Text},
        {"comments", mime::ClassId::Text},
        {"From", mime::ClassId::MailboxList},
        {"Resent-From", mime::ClassId::MailboxList},
        {"Sender", mime::ClassId::Mailbox},
        {"TO", mime::ClassId::AddressList},
        {"Cc", mime::ClassId::AddressList},
        {"bcc", mime::ClassId::AddressList},
        {"Reply-To", mime::ClassId::AddressList},
        {"Resent-To", mime::ClassId::AddressList},
        {"Date", mime::ClassId::DateTime},
        {"Resent-Date", mime::ClassId::DateTime},
        {"Content-Type", mime::ClassId::MediaType},
        {"Content-Transfer-Encoding", mime::ClassId::TransferEncodingType},
        {"Content-Disposition", mime::ClassId::DispositionType},
        {"Content-Description", mime::ClassId::Unstructured},
        {"X-Anything", mime::ClassId::Unstructured},
    };
    for (const Case& c : cases) {
        mime::Field field(c.name, "x");
        EXPECT_EQ(field.fieldBody().class_().id(), c.id) << c.name;
        // id() is the exact class, while isA() also accepts base classes, so each row must pass
        // for FieldBody too.
        EXPECT_TRUE(field.fieldBody().class_().isA(mime::ClassId::FieldBody)) << c.name;
    }
    mime::Field group("To", "g: a@b;");
    auto& list = BodyOf<mime::AddressList>(group);
    // A group counts as one address in the list, whatever mailboxes it holds.
    ASSERT_EQ(list.numAddresses(), 1);
    EXPECT_TRUE(list.addressAt(0).class_().isA(mime::ClassId::Group));
    EXPECT_TRUE(list.addressAt(0).class_().isA(mime::ClassId::Address));
    // Group and Mailbox are both kinds of Address but not of each other, so code that walks a list
    // must check the class before it treats an entry as a mailbox.
    EXPECT_FALSE(list.addressAt(0).class_().isA(mime::ClassId::Mailbox));
}

// The class information must match the real C++ type of each node, because node_cast relies on it.
TEST(FieldClassTest, EntityClasses) {
    mime::Message message("Subject: x\r\n\r\ny");
    message.parse();
    EXPECT_EQ(message.class_().id(), mime::ClassId::Message);
    EXPECT_TRUE(message.class_().isA(mime::ClassId::Entity));
    EXPECT_EQ(message.headers().class_().id(), mime::ClassId::Headers);
    EXPECT_EQ(message.body().class_().id(), mime::ClassId::Body);
    EXPECT_EQ(message.headers().fieldAt(0).class_().id(), mime::ClassId::Field);
    mime::BodyPart part;
    EXPECT_EQ(part.class_().id(), mime::ClassId::BodyPart);
    // Message and BodyPart are both entities, but a cast from one to the other gives null. The
    // cast to the shared base below returns the same object.
    EXPECT_EQ(mime::node_cast<mime::Message>(&part), nullptr);
    EXPECT_EQ(mime::node_cast<mime::Entity>(&part), &part);
    // The message is the root of the tree and has no parent; its body points back to it.
    EXPECT_EQ(message.parent(), nullptr);
    EXPECT_EQ(message.body().parent(), &message);
}

}  // namespace
