// One parameter: attribute "=" value.
//
// Lenient on purpose: white space and folds around '=' are allowed; a quoted
// value without its closing quote runs to the end of the parameter; text
// after a closing quote is dropped (reported); a value that is neither a
// token nor quoted (it holds '/', '?', '=' or spaces, as encoded words and
// file names often do) is taken as written up to the ';'.
#include "mime/Parameter.h"

#include "mime/HexDigits.h"
#include "mime/ParseSupport.h"

namespace mime {

namespace {

// tspecials of RFC 2045 and white space: a value holding one is quoted.
bool NeedsQuotes(std::string_view value) {
    if (value.empty()) {
        return true;
    }
    for (char c : value) {
        if (static_cast<unsigned char>(c) <= ' ' ||
            std::string_view("()<>@,;:\\\"/[]?=").find(c) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

const Class& Parameter::staticClass() {
    static const Class c(ClassId::Parameter, "Parameter", &Node::staticClass());
    return c;
}

Parameter::Parameter() = default;

Parameter::Parameter(std::string_view attribute, std::string_view value)
    : m_attribute(attribute), m_value(value) {
    NodeAccess::markModified(*this);
}

Parameter::~Parameter() = default;

void Parameter::setAttribute(std::string_view attribute) {
    m_attribute = String(attribute);
    setModified();
}

void Parameter::setValue(std::string_view value) {
    m_value = String(value);
    setModified();
}

String Parameter::writtenValue() const {
    return String(writtenView());
}

std::string_view Parameter::writtenView() const {
    if (isModified() || m_valueLength == 0) {
        return m_value;
    }
    return getString().substr(m_valueBegin, m_valueLength);
}

String Parameter::baseName() const {
    size_t star = m_attribute.find('*');
    return star == String::npos ? m_attribute : m_attribute.substr(0, star);
}

int Parameter::section() const {
    size_t star = m_attribute.find('*');
    if (star == String::npos || star + 1 >= m_attribute.size() ||
        !parse::IsDigit(m_attribute[star + 1])) {
        return -1;
    }
    int n = 0;
    for (size_t i = star + 1; i < m_attribute.size() && parse::IsDigit(m_attribute[i]); ++i) {
        n = n * 10 + (m_attribute[i] - '0');
        if (n > 100000) {
            return 100000;
        }
    }
    return n;
}

bool Parameter::isExtended() const {
    return !m_attribute.empty() && m_attribute.back() == '*';
}

// parameter = attribute "=" value; value = token / quoted-string
void Parameter::parse() {
    std::string_view text = getString();
    m_attribute.clear();
    m_value.clear();
    m_valueBegin = m_valueLength = 0;
    size_t pos = parse::SkipCfws(text, 0);
    size_t nameBegin = pos;
    while (pos < text.size() && text[pos] != '=' && !parse::IsSpace(text[pos])) {
        ++pos;
    }
    m_attribute = String(text.substr(nameBegin, pos - nameBegin));
    pos = parse::SkipCfws(text, pos);
    if (pos >= text.size() || text[pos] != '=') {
        if (!text.empty()) {
            report(RepairKind::ParameterMalformed, nameBegin);
        }
        return;
    }
    pos = parse::SkipCfws(text, pos + 1);
    m_valueBegin = pos;
    m_valueLength = parse::Trim(text.substr(pos)).size();
    if (pos < text.size() && text[pos] == '"') {
        size_t end = parse::QuotedEnd(text, pos);
        if (end == std::string_view::npos) {
            report(RepairKind::QuoteUnbalanced, pos);
            m_value = parse::Unquote(parse::Trim(text.substr(pos)));
            return;
        }
        m_value = parse::Unquote(text.substr(pos, end - pos));
        if (!parse::Trim(text.substr(end)).empty()) {
            report(RepairKind::ParameterMalformed, end);
        }
        return;
    }
    m_value = String(parse::Trim(text.substr(pos)));
}

void Parameter::writeChildren(String& out) const {
    // A name that is no token (a quote, ';', white space...) would change how
    // the parameters after it read; such a parameter is not written anew.
    if (m_attribute.empty()) {
        return;
    }
    for (char c : m_attribute) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F ||
            std::string_view("()<>@,;:\\\"/[]?=").find(c) != std::string_view::npos) {
            return;
        }
    }
    out += m_attribute;
    out += '=';
    if (!isExtended() && NeedsQuotes(m_value)) {
        out += '"';
        for (char c : m_value) {
            if (c == '"' || c == '\\') {
                out += '\\';
            }
            if (c != '\r' && c != '\n') {
                out += c;
            }
        }
        out += '"';
    } else if (isExtended()) {
        // An extended value (charset'language'percent-encoded) is written as
        // one token: a byte that may not stand in it as it is (a quote, ';',
        // white space, a control) is percent-encoded, which reads back as the
        // same byte. Written raw, a stray quote would open a quoted string
        // that swallows the parameters after it (a boundary among them).
        for (size_t i = 0; i < m_value.size(); ++i) {
            const auto c = static_cast<unsigned char>(m_value[i]);
            bool keep = c > ' ' && c < 0x7F &&
                        std::string_view("()<>@,;:\\\"/[]?=").find(static_cast<char>(c)) ==
                            std::string_view::npos;
            if (c == '%') {
                keep = i + 2 < m_value.size() &&
                       hexDigitValue(static_cast<unsigned char>(m_value[i + 1])) >= 0 &&
                       hexDigitValue(static_cast<unsigned char>(m_value[i + 2])) >= 0;
            }
            if (keep) {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += kUpperHexDigits[c >> 4];
                out += kUpperHexDigits[c & 0xF];
            }
        }
    } else {
        out += m_value;
    }
}

}  // namespace mime
