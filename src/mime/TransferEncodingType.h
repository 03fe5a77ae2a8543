// The body of a Content-Transfer-Encoding field.
//
// Use:
//     mime::TransferEncodingType& e = headers.contentTransferEncoding();
//     e.type();                                   // the token as written, e.g. "base64"
//     e.asEnum() == mime::TransferEncodingType::BASE64;
//     e.fromEnum(mime::TransferEncodingType::QUOTED_PRINTABLE);   // 4
#pragma once

#include <string_view>

#include "mime/FieldBody.h"

namespace mime {

class TransferEncodingType : public FieldBody {
public:
    enum Type {
        NULL_ENCODING = 0,
        _7BIT = 1,
        _8BIT = 2,
        BINARY = 3,
        QUOTED_PRINTABLE = 4,
        BASE64 = 5,
        X_UUENCODE = 6,
        OTHER = 7,
    };

    TransferEncodingType();
    ~TransferEncodingType() override;

    const String& type() const { return m_type; }
    void setType(std::string_view type);
    Type asEnum() const;
    void fromEnum(int type);

    // [CFWS] token [CFWS]; comments and trailing junk are dropped.
    void parse() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

protected:
    void writeChildren(String& out) const override;

private:
    String m_type;
};

}  // namespace mime
