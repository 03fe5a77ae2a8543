// SaveAs: the scheduled removals are carried out, the tree assembled and
// written.
//
// An unchanged node keeps its bytes, so a mail saved without edits is written
// exactly as it was parsed, and an edit changes only the nodes it touched.
//
// Rules that keep the saved mail and the records true:
// - a removal finds its part by the part's node, searched from the top of the
//   tree (one walk for all removals of a save), never by a position worked
//   out before: removals shift the parts after them, and the order in which
//   the host scheduled them does not matter; a part is found at any depth;
// - a removed part is not destroyed but kept until Close, since its record
//   (and the records of a message nested in it) still point into it; a later
//   save finds it gone and removes nothing twice;
// - every scheduled removal is tried, whatever failed before it, and a save
//   in which one could not be carried out reports 1003 once the file is
//   written, so that a host never takes an infected part for gone when it is
//   not;
// - the file is written whole or not at all: a save that fails (a full
//   disk, an empty text) leaves the target as it was, since a host may save
//   onto the mail's own path, and a half-written file would lose the mail.
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "log/DebugLog.h"
#include "message/edge/InterfaceEdge.h"
#include "message/edits/PartLocation.h"
#include "message/frame/CMimeMessage.h"
#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/Entity.h"
#include "mime/Field.h"
#include "mime/Headers.h"
#include "mime/Message.h"
#include "mime/MimeString.h"
#include "platform/Platform.h"

namespace {

void LogRefused() {
    PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::DeleteAttachmentIndex dwRet");
}

// The node of attachment nIndex of the record, or none when the record has
// no such attachment or the attachment no node.
const mime::Node* AttachmentNode(const CMimeInfo& mimeInfo, int32_t nIndex) {
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= mimeInfo.m_arrayAttachmentBody.size())
        return nullptr;
    const CMimeBodyInfo* pMimeBodyInfo =
        mimeInfo.m_arrayAttachmentBody[static_cast<size_t>(nIndex)];
    if (pMimeBodyInfo == nullptr || pMimeBodyInfo->m_pBodyPart == nullptr) {
        LogRefused();
        return nullptr;
    }
    return pMimeBodyInfo->m_pBodyPart;
}

// A body that lost parts keeps only the Content-Type field it was read by.
// With several, the next parse takes again the one that makes the most
// parts, and with parts gone that may be another one, under whose boundary
// text that no reader showed (and the scan never saw) becomes a part of the
// cleaned mail. The fields that go are kept with the other detached nodes.
void KeepChosenContentType(mime::Body& body,
                           std::vector<std::unique_ptr<mime::Node>>& arrayDetached) {
    auto* pEntity = mime::node_cast<mime::Entity>(body.parent());
    if (pEntity == nullptr)
        return;
    mime::Headers& headers = pEntity->headers();
    const mime::Field* pChosen = headers.chosenContentType();
    if (pChosen == nullptr)
        return;
    bool bFirstTaken = false;
    for (int i = headers.numFields() - 1; i >= 0; --i) {
        const mime::Field& field = headers.fieldAt(i);
        if (&field == pChosen || !mime::EqualsNoCase(field.fieldName(), "Content-Type"))
            continue;
        // A line without a name reads as part of the header block only while
        // a field follows it: the ones right before the field go with it, so
        // that none is left next to another, where the block would end.
        int nFirst = i;
        while (nFirst > 0 && headers.fieldAt(nFirst - 1).fieldName().empty()) --nFirst;
        for (int n = i; n >= nFirst; --n)
            if (std::unique_ptr<mime::Field> pField = headers.removeFieldAt(n))
                arrayDetached.push_back(std::move(pField));
        bFirstTaken = bFirstTaken || nFirst == 0;
        i = nFirst;
    }
    // Nor may one now stand first: the block would read as no header at all,
    // and the saved mail would not open. A reader shows no such line.
    while (bFirstTaken && headers.numFields() > 0 && headers.fieldAt(0).fieldName().empty()) {
        std::unique_ptr<mime::Field> pField = headers.removeFieldAt(0);
        if (pField == nullptr)
            break;
        arrayDetached.push_back(std::move(pField));
    }
}

// Takes the parts whose nodes are `targets` out of the mail, each whole,
// and keeps them in arrayDetached. One walk of the mail finds them all, and
// each body loses its parts in one pass, so that taking out every part of a
// body costs time linear in its parts. Returns the targets that
// could not be taken out: a message (never a part of a body), and a node
// found neither in the mail nor among the nodes that edits took out before
// (those are gone already).
CNodeSet TakeOutParts(mime::Message& mail, const CNodeSet& targets,
                      std::vector<std::unique_ptr<mime::Node>>& arrayDetached,
                      const CMimeInfoMap& mapMimeInfo) {
    CNodeSet refused;
    CNodeLocations locations;
    LocateNodes(mail, targets, &locations);
    std::unordered_map<mime::Body*, std::vector<int>> positions;
    for (const auto& [pNode, location] : locations) {
        if (location.pHolder == nullptr)
            refused.insert(pNode);
        else
            positions[location.pHolder].push_back(location.nPosition);
    }
    // Room first, so that a part once taken out always has its place.
    arrayDetached.reserve(arrayDetached.size() + locations.size());
    for (auto& [pHolder, arrayPosition] : positions) {
        for (std::unique_ptr<mime::BodyPart>& pPart :
             pHolder->removeBodyPartsAt(std::move(arrayPosition)))
            arrayDetached.push_back(std::move(pPart));
        // A body without parts would be written as the text around its old
        // parts and a close delimiter, and the next parse, finding no part
        // of the body's boundary, would take whatever delimiters that text
        // holds: a file hidden in a preamble would come to light in the
        // cleaned mail. No reader shows that text, so it goes with the parts.
        if (pHolder->numBodyParts() == 0) {
            pHolder->setPreamble(std::string_view());
            pHolder->setEpilogue(std::string_view());
        }
        KeepChosenContentType(*pHolder, arrayDetached);
    }

    CNodeSet missing;
    for (const mime::Node* pNode : targets)
        if (locations.count(pNode) == 0)
            missing.insert(pNode);
    if (missing.empty())
        return refused;
    // Not in the mail: taken out already, by an earlier save, with a part
    // that held it, or by another edit. Whatever lies below a node taken
    // out is gone with it.
    CNodeLocations gone;
    for (const std::unique_ptr<mime::Node>& pDetached : arrayDetached)
        LocateNodes(*pDetached, missing, &gone, true);
    for (const auto& entry : mapMimeInfo) {
        if (entry.second == nullptr)
            continue;
        for (const std::shared_ptr<mime::Entity>& pDetached : entry.second->m_arrayDetachedPart)
            if (pDetached != nullptr)
                LocateNodes(*pDetached, missing, &gone, true);
    }
    for (const mime::Node* pNode : missing)
        if (gone.count(pNode) == 0)
            refused.insert(pNode);
    return refused;
}

}  // namespace

CMimeMessage::DWORD CMimeMessage::SaveAs(const WCHAR* szPath) {
    return Guarded("SaveAs", DWORD{PELLORI_ERROR_NOT_ENOUGH_MEMORY}, [&]() -> DWORD {
        if (szPath == nullptr) {
            PELLORI_LOG(kMessageSource, "NULL == szPath");
            return PELLORI_ERROR_BAD_ARGUMENTS;
        }
        if (m_pMailMessage == nullptr) {
            PELLORI_LOG(kMessageSource, "NULL == m_pMailMessage");
            return PELLORI_ERROR_ACCESS_DENIED;
        }
        // A removal that failed does not stop the save: the host still gets
        // the mail with every other change, and learns of the failure below.
        const bool bRemoved = DeleteAttachmentAtOnce();
        if (!bRemoved) {
            PELLORI_LOG(kMessageSource, "FALSE == DeleteAttachmentAtOnce()");
            PELLORI_LOG(kMessageSource, "[Error] FALSE == DeleteAttachmentAtOnce()");
        }
        m_pMailMessage->assemble();
        // A rebuilt body that no boundary writes so that it reads back the
        // same would hand the scanner's next reader other parts than the host
        // judged (lines of a kept part in a preamble, say): nothing is
        // written, and the target keeps its bytes.
        if (!m_pMailMessage->readsBackAsWritten()) {
            PELLORI_LOG(kMessageSource,
                        "[Error] CMimeMessage::SaveAs a rebuilt body would read back as other "
                        "parts: not saved");
            return PELLORI_ERROR_INVALID_DATA;
        }

        // The mail goes to a new file beside the target, which takes the
        // target's place only once it is whole: a host that saves onto the
        // mail's own path on a full disk keeps the mail it had.
        const std::string_view strText = m_pMailMessage->getString();
        DWORD dwRet =
            platform::WriteWholeFile(FromHostText(szPath), platform::Disposition::CreateAlways,
                                     [&](platform::File& file) -> uint32_t {
                                         if (strText.empty())
                                             return PELLORI_ERROR_INVALID_DATA;
                                         return file.WriteAll(strText.data(), strText.size());
                                     });
        if (dwRet == PELLORI_ERROR_SUCCESS && !bRemoved)
            dwRet = PELLORI_ERROR_CAN_NOT_COMPLETE;
        if (dwRet != PELLORI_ERROR_SUCCESS)
            PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::SaveAs dwRet = [%d]",
                        static_cast<int>(dwRet));
        return dwRet;
    });
}

bool CMimeMessage::DeleteAttachmentAtOnce() {
    if (m_pMailMessage == nullptr)
        return m_arrayMimeInfo.empty();
    bool bResult = true;
    // Every removal of every message, carried out together.
    std::vector<const mime::Node*> arrayScheduled;
    CNodeSet targets;
    for (const mime::Message* pMessage : m_arrayMimeInfo) {
        const CMimeInfo* pMimeInfo = FindMimeInfoOf(m_mapMimeInfo, pMessage);
        if (pMimeInfo == nullptr) {
            // A message without a record has no removals of its own; the
            // messages after it still have theirs.
            PELLORI_LOG(kMessageSource, "FALSE == m_mapMimeInfo.Lookup(pMessage, pMimeInfo)");
            continue;
        }
        for (const CAttachmentChange& change : pMimeInfo->m_arrayAttachmentChange) {
            const mime::Node* pNode =
                AttachmentNode(*pMimeInfo, static_cast<int32_t>(change.m_nIndex));
            if (pNode == nullptr) {
                bResult = false;
                PELLORI_LOG(kMessageSource, "FALSE == DeleteAttachmentIndex(nIndex)");
                continue;
            }
            arrayScheduled.push_back(pNode);
            targets.insert(pNode);
        }
    }
    const CNodeSet refused =
        TakeOutParts(*m_pMailMessage, targets, m_arrayDetachedNode, m_mapMimeInfo);
    for (const mime::Node* pNode : arrayScheduled) {
        if (refused.count(pNode) != 0) {
            bResult = false;
            LogRefused();
            PELLORI_LOG(kMessageSource, "FALSE == DeleteAttachmentIndex(nIndex)");
        }
    }
    return bResult;
}

// One removal on its own, by the same rules as the pass above (which takes
// all of a save's removals out in one walk instead of one walk each).
bool CMimeMessage::DeleteAttachmentIndex(CMimeInfo* pMimeInfo, int32_t nIndex) {
    if (pMimeInfo == nullptr) {
        PELLORI_LOG(kMessageSource, "NULL == pMimeInfo");
        return false;
    }
    const mime::Node* pNode = AttachmentNode(*pMimeInfo, nIndex);
    if (pNode == nullptr || m_pMailMessage == nullptr)
        return false;
    if (!TakeOutParts(*m_pMailMessage, CNodeSet{pNode}, m_arrayDetachedNode, m_mapMimeInfo)
             .empty()) {
        LogRefused();
        return false;
    }
    return true;
}
