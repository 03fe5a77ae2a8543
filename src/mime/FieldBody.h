// The body of a header field, and the unstructured field body.
//
// Use: the class of a field body follows its field's name (Field::NewFieldBody);
// callers test it with class_():
//     mime::FieldBody& b = field.fieldBody();
//     if (b.class_().id() == mime::ClassId::MediaType) { auto& t =
//     static_cast<mime::MediaType&>(b); }
// text() is the raw text as in the header; setText() replaces it and parses
// the typed content again. Every typed field body keeps its raw text.
#pragma once

#include "mime/Node.h"

namespace mime {

class FieldBody : public Node {
public:
    ~FieldBody() override;

    // The raw text of the field body (as in the header, folding included).
    String text() const { return String(getString()); }
    // Replaces the text and parses it again.
    void setText(std::string_view text) { setString(String(text)); }

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

protected:
    FieldBody();
};

// Any field whose body has no structure the library knows (Content-Description,
// Message-ID, Received, ...).
class Unstructured : public FieldBody {
public:
    Unstructured();
    ~Unstructured() override;

    void parse() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();
};

}  // namespace mime
