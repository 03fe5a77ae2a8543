// Marks every multipart body of an entity changed, so that the next assembly
// rebuilds each from its parts: the parser's fuzz target and the rebuild
// tests judge the writer over every body of a mail at once.
#pragma once

#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/Entity.h"
#include "mime/Message.h"

namespace rebuild {

inline void MarkBodies(mime::Entity& entity) {
    mime::Body& body = entity.body();
    if (body.numBodyParts() > 0) {
        body.setModified();
    }
    for (int i = 0; i < body.numBodyParts(); ++i) {
        MarkBodies(body.bodyPartAt(i));
    }
    if (body.message()) {
        MarkBodies(*body.message());
    }
}

}  // namespace rebuild
