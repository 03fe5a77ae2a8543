// A body part of a multipart body.
//
// Use: new parts are made empty, given header fields and a body text, and
// handed to Body::addBodyPart:
//     auto part = std::make_unique<mime::BodyPart>();
//     part->headers().contentType().setType("text");
//     part->body().setString(text);
//     message.body().addBodyPart(std::move(part));
// A copy is deep: it is parsed from the source's assembled text and shares
// nothing with it.
#pragma once

#include "mime/Entity.h"

namespace mime {

class BodyPart : public Entity {
public:
    BodyPart();
    // A part over its text (parsed at once).
    explicit BodyPart(String text);
    BodyPart(const BodyPart& other);
    BodyPart& operator=(const BodyPart& other);
    ~BodyPart() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();
};

}  // namespace mime
