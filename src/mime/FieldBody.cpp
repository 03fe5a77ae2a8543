// The field body base and the unstructured field body.
#include "mime/FieldBody.h"

namespace mime {

const Class& FieldBody::staticClass() {
    static const Class c(ClassId::FieldBody, "FieldBody", &Node::staticClass());
    return c;
}

FieldBody::FieldBody() = default;
FieldBody::~FieldBody() = default;

const Class& Unstructured::staticClass() {
    static const Class c(ClassId::Unstructured, "Unstructured", &FieldBody::staticClass());
    return c;
}

Unstructured::Unstructured() = default;
Unstructured::~Unstructured() = default;

// unstructured = *([FWS] VCHAR) *WSP: nothing to split; the text is all.
void Unstructured::parse() {}

}  // namespace mime
