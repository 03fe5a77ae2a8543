// One header field: its name and its typed field body.
//
// Use:
//     String name = field.fieldName();            // as written, e.g. "Content-Type"
//     mime::FieldBody& body = field.fieldBody();  // class by name, see FieldBody.h
//     body.getString();                           // the raw field body text
// A field's text is the whole field with its line end(s); the field body's
// text runs from after the colon and its white space to before the last line
// end, folding included.
#pragma once

#include <memory>
#include <string_view>

#include "mime/Node.h"

namespace mime {

class FieldBody;

class Field : public Node {
public:
    Field();
    // A new field with that name and body text (parsed).
    Field(std::string_view name, std::string_view bodyText);
    ~Field() override;

    const String& fieldName() const;
    void setFieldName(std::string_view name);
    FieldBody& fieldBody() { return *m_body; }
    const FieldBody& fieldBody() const { return *m_body; }
    // Replaces the field body (ownership passes to the field).
    void setFieldBody(std::unique_ptr<FieldBody> body);

    void parse() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

    // The field body of the class the library gives a field of that name
    // (Subject -> Text, From -> MailboxList, To -> AddressList, Content-Type ->
    // MediaType, ..., any other name -> Unstructured).
    static std::unique_ptr<FieldBody> NewFieldBody(std::string_view fieldName);

protected:
    void assembleChildren() override;
    void writeChildren(String& out) const override;

private:
    // A field whose parse gives it its body at once (the header block's
    // parse): no placeholder body is made only to be replaced.
    struct ParsedLater {};
    explicit Field(ParsedLater);

    String m_name;
    std::unique_ptr<FieldBody> m_body;
    bool m_createdEmpty = false;  // made by a Headers accessor, not yet given a body

    friend class Headers;
};

}  // namespace mime
