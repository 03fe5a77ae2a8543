// The body of a Content-Disposition field: a disposition type and parameters.
//
// Use:
//     mime::DispositionType& d = headers.contentDisposition();
//     d.type();        // "attachment", as written
//     d.filename();    // RFC 2231 joined and decoded, charset as an encoded word
//     d.fromEnum(mime::DispositionType::ATTACHMENT); d.setFilename("a.exe");
#pragma once

#include <string_view>

#include "mime/ParameterizedFieldBody.h"

namespace mime {

class DispositionType : public ParameterizedFieldBody {
public:
    enum Type {
        NULL_DISPOSITION = 0,
        INLINE = 1,
        ATTACHMENT = 2,
        OTHER = 3,
    };

    DispositionType();
    ~DispositionType() override;

    const String& type() const { return m_type; }
    void setType(std::string_view type);
    Type asEnum() const;
    void fromEnum(int type);

    String filename() const { return parameterValue("filename"); }
    void setFilename(std::string_view filename) { setParameter("filename", filename); }

    // [CFWS] token *(";" parameter), leniently.
    void parse() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

protected:
    void writeChildren(String& out) const override;

private:
    String m_type;
};

}  // namespace mime
