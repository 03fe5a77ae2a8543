// A parameter of a Content-Type or Content-Disposition field ("charset=utf-8").
//
// Use: getString() is the parameter as written, name and value ("charset=\"us-ascii\"");
// attribute() its name as written, value() its value without quotes and
// escapes. RFC 2231 sections ("name*0*=...") are separate parameters here;
// MediaType::name() and DispositionType::filename() join and decode them.
// A default Parameter has an empty name and value and writes nothing.
#pragma once

#include <string_view>

#include "mime/Node.h"

namespace mime {

class Parameter : public Node {
public:
    Parameter();
    Parameter(std::string_view attribute, std::string_view value);
    ~Parameter() override;

    const String& attribute() const { return m_attribute; }
    const String& name() const { return m_attribute; }
    const String& value() const { return m_value; }
    void setAttribute(std::string_view attribute);
    void setValue(std::string_view value);

    // The value as written: everything after '=' (quotes, folds and any text
    // after a closing quote included).
    String writtenValue() const;
    // The same without a copy (valid until the parameter changes).
    std::string_view writtenView() const;

    // RFC 2231: the name without its "*n" / "*" suffix, the section number
    // (-1 when none) and whether the value is percent-encoded ("name*0*=").
    String baseName() const;
    int section() const;
    bool isExtended() const;

    // Writes attribute=value anew (quoted where needed), whatever the text
    // as written was; nothing for a parameter without a name.
    void writeNormalised(String& out) const { writeChildren(out); }

    // attribute [CFWS] "=" [CFWS] (token / quoted-string), leniently.
    void parse() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

protected:
    void writeChildren(String& out) const override;

private:
    String m_attribute;
    String m_value;
    size_t m_valueBegin = 0;
    size_t m_valueLength = 0;
};

}  // namespace mime
