// Content-Disposition field bodies (RFC 2183).
//
// Lenient on purpose: as for Content-Type, comments and white space around
// the type are dropped and the parameters after the first ';' are read even
// when the type is missing or junk follows it.
#include "mime/DispositionType.h"

#include "mime/ParseSupport.h"

namespace mime {

const Class& DispositionType::staticClass() {
    static const Class c(ClassId::DispositionType, "DispositionType",
                         &ParameterizedFieldBody::staticClass());
    return c;
}

DispositionType::DispositionType() = default;
DispositionType::~DispositionType() = default;

void DispositionType::setType(std::string_view type) {
    m_type = String(type);
    setModified();
}

DispositionType::Type DispositionType::asEnum() const {
    if (m_type.empty())
        return NULL_DISPOSITION;
    if (EqualsNoCase(m_type, "inline"))
        return INLINE;
    if (EqualsNoCase(m_type, "attachment"))
        return ATTACHMENT;
    return OTHER;
}

void DispositionType::fromEnum(int type) {
    if (type == INLINE) {
        setType("inline");
    } else if (type == ATTACHMENT) {
        setType("attachment");
    }
}

// disposition := disposition-type *(";" disposition-parm)
void DispositionType::parse() {
    std::string_view text = getString();
    clearParameters();
    size_t pos = parse::SkipCfws(text, 0);
    size_t end = parse::TokenEnd(text, pos);
    m_type = String(text.substr(pos, end - pos));
    if (m_type.find('=') != String::npos) {
        // No type, only a parameter ("filename=a.exe"): read it as one.
        m_type.clear();
        parseParameters(pos);
        return;
    }
    size_t semicolon = text.find(';', end);
    if (semicolon != std::string_view::npos) {
        parseParameters(semicolon);
    }
}

void DispositionType::writeChildren(String& out) const {
    out += m_type;
    writeParameters(out);
}

}  // namespace mime
