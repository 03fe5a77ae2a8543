// The filing invariant of a parsed mail, checked by the message object's
// fuzz target and by the tests over every fixture mail: every leaf of the
// parsed tree (within the bounds, where the parser stopped splitting, the
// entity is a leaf of its own) has a record in its message's index and is
// filed exactly once, as an attachment or a text body; nothing else is filed.
// So the files a host writes from the index cover every leaf.
#pragma once

#include <string>
#include <vector>

#include "message/frame/CMimeMessage.h"
#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/Field.h"
#include "mime/Headers.h"
#include "mime/MediaType.h"
#include "mime/Message.h"
#include "records/MimeInfo.h"

template <class Tag>
struct CMimeMessageTestPeer;
struct FilingInvariantTag {};
template <>
struct CMimeMessageTestPeer<FilingInvariantTag> {
    static const CMimeInfoArray& Messages(const CMimeMessage& obj) { return obj.m_arrayMimeInfo; }
    static const CMimeInfo* Record(const CMimeMessage& obj, uint32_t dwMailIndex) {
        return obj.FindMimeInfo(dwMailIndex);
    }
};

namespace filing_invariant {

// A multipart entity the parser split: its parts are filed, not itself.
inline bool IsContainer(const mime::Entity& entity) {
    const mime::Field* pField = entity.headers().chosenContentType();
    const auto* pType =
        pField == nullptr ? nullptr : mime::node_cast<mime::MediaType>(&pField->fieldBody());
    return pType != nullptr && pType->typeAsEnum() == mime::MediaType::MULTIPART &&
           entity.body().numBodyParts() > 0;
}

// The leaves of a message's body in document order; a forwarded mail's own
// parts belong to that mail.
inline void CollectLeaves(mime::Entity& entity, std::vector<const mime::Entity*>* pLeaves) {
    if (!IsContainer(entity)) {
        pLeaves->push_back(&entity);
        return;
    }
    mime::Body& body = entity.body();
    for (int i = 0; i < body.numBodyParts(); ++i) CollectLeaves(body.bodyPartAt(i), pLeaves);
}

// Empty when the invariant holds, else what broke it.
inline std::string Violation(const CMimeMessage& obj) {
    using Peer = CMimeMessageTestPeer<FilingInvariantTag>;
    const CMimeInfoArray& arrayMessage = Peer::Messages(obj);
    for (uint32_t m = 0; m < arrayMessage.size(); ++m) {
        const CMimeInfo* pMimeInfo = Peer::Record(obj, m);
        if (pMimeInfo == nullptr)
            return "message " + std::to_string(m) + " has no record";
        std::vector<const mime::Entity*> arrayLeaf;
        CollectLeaves(*arrayMessage[m], &arrayLeaf);
        for (const mime::Entity* pLeaf : arrayLeaf) {
            const auto it = pMimeInfo->m_mapBodyPart.find(pLeaf);
            if (it == pMimeInfo->m_mapBodyPart.end() || it->second == nullptr)
                return "a leaf of message " + std::to_string(m) + " has no record";
            const CMimeBodyInfo* pRecord = it->second.get();
            size_t nFiled = 0;
            for (const CMimeBodyInfo* p : pMimeInfo->m_arrayAttachmentBody) nFiled += p == pRecord;
            for (const CMimeBodyInfo* p : pMimeInfo->m_arrayNormalBody) nFiled += p == pRecord;
            if (nFiled != 1)
                return "leaf " + std::to_string(pRecord->m_nPartIndex) + " of message " +
                       std::to_string(m) + " is filed " + std::to_string(nFiled) + " times";
        }
        if (pMimeInfo->m_arrayAttachmentBody.size() + pMimeInfo->m_arrayNormalBody.size() !=
            arrayLeaf.size())
            return "message " + std::to_string(m) + " files a part that is no leaf";
    }
    return std::string();
}

}  // namespace filing_invariant
