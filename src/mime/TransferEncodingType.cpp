// Content-Transfer-Encoding field bodies.
//
// Lenient on purpose: comments and white space around the token are
// dropped, and so is anything after it ("base64; x" reads as base64).
#include "mime/TransferEncodingType.h"

#include "mime/ParseSupport.h"

namespace mime {

// Keeps the encoding's name as text and derives the enum from it on demand. Parsing cuts one token
// out of the field body into m_type, asEnum classifies it, and writeChildren puts it out again.
// Setters replace the token and mark the field modified.
const Class& TransferEncodingType::staticClass() {
    static const Class c(ClassId::TransferEncodingType, "TransferEncodingType",
                         &FieldBody::staticClass());
    return c;
}

TransferEncodingType::TransferEncodingType() = default;
TransferEncodingType::~TransferEncodingType() = default;

void TransferEncodingType::setType(std::string_view type) {
    m_type = String(type);
    setModified();
}

TransferEncodingType::Type TransferEncodingType::asEnum() const {
    if (m_type.empty())
        return NULL_ENCODING;
    if (EqualsNoCase(m_type, "7bit"))
        return _7BIT;
    if (EqualsNoCase(m_type, "8bit"))
        return _8BIT;
    if (EqualsNoCase(m_type, "binary"))
        return BINARY;
    if (EqualsNoCase(m_type, "quoted-printable"))
        return QUOTED_PRINTABLE;
    if (EqualsNoCase(m_type, "base64"))
        return BASE64;
    if (EqualsNoCase(m_type, "x-uuencode") || EqualsNoCase(m_type, "x-uue") ||
        EqualsNoCase(m_type, "uuencode")) {
        return X_UUENCODE;
    }
    return OTHER;
}

void TransferEncodingType::fromEnum(int type) {
    static const char* kNames[] = {"",       "7bit",      "8bit", "binary", "quoted-printable",
                                   "base64", "x-uuencode"};
    // The value indexes kNames, so the table must follow the enum's order. NULL_ENCODING, OTHER
    // and values beyond them leave the current type unchanged.
    if (type > NULL_ENCODING && type < OTHER) {
        setType(kNames[type]);
    }
}

// mechanism := token
void TransferEncodingType::parse() {
    std::string_view text = getString();
    size_t pos = parse::SkipCfws(text, 0);
    size_t end = parse::TokenEnd(text, pos);
    m_type = String(text.substr(pos, end - pos));
}

void TransferEncodingType::writeChildren(String& out) const {
    out += m_type;
}

}  // namespace mime
