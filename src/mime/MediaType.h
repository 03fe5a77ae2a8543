// The body of a Content-Type field: type "/" subtype and parameters.
//
// Use:
//     mime::MediaType& t = headers.contentType();
//     if (t.typeAsEnum() == mime::MediaType::MULTIPART) { String b = t.boundary(); }
//     t.type(); t.subtype();   // as written ("TEXT", "plain")
//     t.name();                // the name parameter, RFC 2231 joined and decoded
//     t.setType("multipart"); t.setSubtype("mixed"); t.createBoundary(0);
#pragma once

#include <string_view>

#include "mime/ParameterizedFieldBody.h"

namespace mime {

class MediaType : public ParameterizedFieldBody {
public:
    enum Type {
        NULL_TYPE = 0,
        TEXT,
        MULTIPART,
        MESSAGE,
        APPLICATION,
        IMAGE,
        AUDIO,
        VIDEO,
        MODEL,
        FONT,
        OTHER,
    };

    MediaType();
    MediaType(std::string_view type, std::string_view subtype);
    ~MediaType() override;

    // The type by name (any case); NULL_TYPE for an empty field.
    Type typeAsEnum() const;
    const String& type() const { return m_type; }
    const String& subtype() const { return m_subtype; }
    void setType(std::string_view type);
    void setSubtype(std::string_view subtype);
    // Sets the type from the enumeration ("text", "multipart", ...).
    void fromEnum(int type);

    // The name parameter (see ParameterizedFieldBody::parameterValue).
    String name() const { return parameterValue("name"); }
    void setName(std::string_view name) { setParameter("name", name); }
    String charset() const { return parameterValue("charset"); }
    void setCharset(std::string_view charset) { setParameter("charset", charset); }
    // The boundary parameter as written (unquoted); empty when absent.
    String boundary() const { return parameterValue("boundary"); }
    void setBoundary(std::string_view boundary);
    // Makes a new boundary that occurs in none of the parts of the entity's
    // body (when the field belongs to an entity) and sets it. `level` is the
    // nesting level, written into the boundary so that nested ones differ.
    void createBoundary(int level = 0);
    // True when "--" and the boundary stand anywhere in the node as it would
    // be written, so that a body holding the node must not be delimited by
    // that boundary. An empty boundary occurs nowhere.
    static bool boundaryOccursIn(const Node& node, std::string_view boundary);

    // [CFWS] type [CFWS] "/" [CFWS] subtype *(";" parameter), leniently.
    void parse() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

protected:
    void writeChildren(String& out) const override;

private:
    String m_type;
    String m_subtype;
};

}  // namespace mime
