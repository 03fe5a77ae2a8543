#include "message/edits/PartLocation.h"

#include <vector>

#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/Entity.h"
#include "mime/Message.h"

namespace {

enum class CVisit { Descend, Skip, Stop };

// A body still to be searched, with the nearest message above it.
struct CPendingBody {
    mime::Body* pBody;
    mime::Message* pMessage;
};

// Calls visit(node, location) for `top` and every message and body part
// below it, depth first; visit says whether to search below the node, not
// to, or to end the walk.
template <class Visit>
void WalkNodes(mime::Node& top, Visit&& visit) {
    mime::Message* pTopMessage = mime::node_cast<mime::Message>(&top);
    std::vector<CPendingBody> stack;
    if (mime::Body* pBody = mime::node_cast<mime::Body>(&top)) {
        stack.push_back({pBody, nullptr});
    } else {
        const CVisit next = visit(&top, CPartLocation{pTopMessage, nullptr, -1});
        if (next != CVisit::Descend)
            return;
        if (mime::Entity* pEntity = mime::node_cast<mime::Entity>(&top))
            stack.push_back({&pEntity->body(), pTopMessage});
    }
    while (!stack.empty()) {
        const CPendingBody pending = stack.back();
        stack.pop_back();
        mime::Body& body = *pending.pBody;
        if (mime::Message* pNested = body.message()) {
            const CVisit next = visit(pNested, CPartLocation{pNested, nullptr, -1});
            if (next == CVisit::Stop)
                return;
            if (next == CVisit::Descend)
                stack.push_back({&pNested->body(), pNested});
        }
        const int nParts = body.numBodyParts();
        for (int i = 0; i < nParts; ++i) {
            mime::BodyPart& part = body.bodyPartAt(i);
            const CVisit next = visit(&part, CPartLocation{pending.pMessage, &body, i});
            if (next == CVisit::Stop)
                return;
            if (next == CVisit::Descend)
                stack.push_back({&part.body(), pending.pMessage});
        }
    }
}

}  // namespace

void LocateNodes(mime::Node& top, const CNodeSet& targets, CNodeLocations* pLocations,
                 bool bBelowFound) {
    if (targets.empty() || pLocations == nullptr)
        return;
    size_t nFound = 0;
    WalkNodes(top, [&](const mime::Node* pNode, const CPartLocation& location) {
        if (targets.count(pNode) == 0)
            return CVisit::Descend;
        if (pLocations->emplace(pNode, location).second)
            ++nFound;
        if (nFound == targets.size())
            return CVisit::Stop;
        return bBelowFound ? CVisit::Descend : CVisit::Skip;
    });
}

const CPartLocation* CLocationIndex::Find(mime::Message& top, const mime::Node* pTarget) {
    if (pTarget == nullptr)
        return nullptr;
    if (m_pTop != &top || m_nStamp != top.structureStamp()) {
        Clear();
        WalkNodes(top, [&](const mime::Node* pNode, const CPartLocation& location) {
            m_mapLocation.emplace(pNode, location);
            return CVisit::Descend;
        });
        m_pTop = &top;
        m_nStamp = top.structureStamp();
    }
    const auto it = m_mapLocation.find(pTarget);
    return it != m_mapLocation.end() ? &it->second : nullptr;
}

void CLocationIndex::Clear() {
    m_pTop = nullptr;
    m_nStamp = 0;
    m_mapLocation.clear();
}
