#include "message/PartLocation.h"

#include <vector>

#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/Entity.h"
#include "mime/Message.h"

namespace {

// A body still to be searched, with the nearest message above it.
struct CPendingBody {
    // Null while no message stands above, as when the walk starts at a body or a body part.
    mime::Body* pBody;
    mime::Message* pMessage;
};

}  // namespace

bool LocateNode(mime::Node& top, const mime::Node* pTarget, CPartLocation* pLocation) {
    if (pTarget == nullptr || pLocation == nullptr)
        return false;
    std::vector<CPendingBody> stack;
    mime::Message* pTopMessage = mime::node_cast<mime::Message>(&top);
    if (&top == pTarget) {
        *pLocation = CPartLocation{pTopMessage, nullptr, -1};
        return true;
    }
    if (mime::Entity* pEntity = mime::node_cast<mime::Entity>(&top)) {
        stack.push_back({&pEntity->body(), pTopMessage});
    } else if (mime::Body* pBody = mime::node_cast<mime::Body>(&top)) {
        stack.push_back({pBody, nullptr});
    }
    while (!stack.empty()) {
        const CPendingBody pending = stack.back();
        stack.pop_back();
        mime::Body& body = *pending.pBody;
        if (mime::Message* pNested = body.message()) {
            if (pNested == pTarget) {
                *pLocation = CPartLocation{pNested, nullptr, -1};
                return true;
            }
            stack.push_back({&pNested->body(), pNested});
        }
        const int nParts = body.numBodyParts();
        for (int i = 0; i < nParts; ++i) {
            mime::BodyPart& part = body.bodyPartAt(i);
            if (&part == pTarget) {
                *pLocation = CPartLocation{pending.pMessage, &body, i};
                return true;
            }
            stack.push_back({&part.body(), pending.pMessage});
        }
    }
    return false;
}
