// A body part; copies are deep (parsed from the source's assembled text).
#include "mime/BodyPart.h"

#include "mime/ParseSupport.h"

namespace mime {

const Class& BodyPart::staticClass() {
    static const Class c(ClassId::BodyPart, "BodyPart", &Entity::staticClass());
    return c;
}

BodyPart::BodyPart() = default;

BodyPart::BodyPart(String text) {
    NodeAccess::setText(*this, TextSlice::Own(std::move(text)));
    parse();
}

// The base is default-constructed, so what this part holds comes from the text the source writes
// and from parsing it.
BodyPart::BodyPart(const BodyPart& other) : Entity() {
    String text;
    other.writeTo(text);
    NodeAccess::setText(*this, TextSlice::Own(std::move(text)));
    parse();
}

BodyPart& BodyPart::operator=(const BodyPart& other) {
    if (this != &other) {
        // The source writes its text into a local before this part changes, so a source nested
        // inside this part is read intact.
        String text;
        other.writeTo(text);
        setString(std::move(text));
    }
    return *this;
}

BodyPart::~BodyPart() = default;

}  // namespace mime
