// SaveAs: the scheduled removals are carried out, the tree assembled and
// written.
//
// An unchanged node keeps its bytes, so a mail saved without edits is written
// exactly as it was parsed, and an edit changes only the nodes it touched.
//
// Where this code is more careful than the host needs to know:
// - a removal finds its part by the part's node, searched from the top of the
//   tree, never by a position worked out before: removals shift the parts
//   after them, and the order in which the host scheduled them does not
//   matter; a part is found at any depth;
// - a removed part is not destroyed but kept until Close, since its record
//   (and the records of a message nested in it) still point into it; a later
//   save finds it gone and removes nothing twice;
// - every scheduled removal is tried, whatever failed before it, and a save
//   in which one could not be carried out reports 1003 once the file is
//   written, so that a host never takes an infected part for gone when it is
//   not.
#include <memory>
#include <utility>

#include "log/DebugLog.h"
#include "message/CMimeMessage.h"
#include "message/InterfaceEdge.h"
#include "message/PartLocation.h"
#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/Message.h"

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

        platform::File file;
        DWORD dwRet = file.Open(FromHostText(szPath), platform::Access::ReadWrite,
                                platform::kShareNone, platform::Disposition::CreateAlways);
        if (dwRet == PELLORI_ERROR_SUCCESS) {
            const std::string_view strText = m_pMailMessage->getString();
            if (strText.empty())
                dwRet = PELLORI_ERROR_INVALID_DATA;
            else
                dwRet = file.WriteAll(strText.data(), strText.size());
        }
        if (dwRet == PELLORI_ERROR_SUCCESS && !bRemoved)
            dwRet = PELLORI_ERROR_CAN_NOT_COMPLETE;
        if (dwRet != PELLORI_ERROR_SUCCESS)
            PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::SaveAs dwRet = [%d]",
                        static_cast<int>(dwRet));
        file.Close();
        return dwRet;
    });
}

bool CMimeMessage::DeleteAttachmentAtOnce() {
    bool bResult = true;
    for (const mime::Message* pMessage : m_arrayMimeInfo) {
        CMimeInfo* pMimeInfo = FindMimeInfoOf(m_mapMimeInfo, pMessage);
        if (pMimeInfo == nullptr) {
            // A message without a record has no removals of its own; the
            // messages after it still have theirs.
            PELLORI_LOG(kMessageSource, "FALSE == m_mapMimeInfo.Lookup(pMessage, pMimeInfo)");
            continue;
        }
        for (const CAttachmentChange& change : pMimeInfo->m_arrayAttachmentChange) {
            if (!DeleteAttachmentIndex(pMimeInfo, static_cast<int32_t>(change.m_nIndex))) {
                bResult = false;
                PELLORI_LOG(kMessageSource, "FALSE == DeleteAttachmentIndex(nIndex)");
            }
        }
    }
    return bResult;
}

bool CMimeMessage::DeleteAttachmentIndex(CMimeInfo* pMimeInfo, int32_t nIndex) {
    if (pMimeInfo == nullptr) {
        PELLORI_LOG(kMessageSource, "NULL == pMimeInfo");
        return false;
    }
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= pMimeInfo->m_arrayAttachmentBody.size())
        return false;
    const CMimeBodyInfo* pMimeBodyInfo =
        pMimeInfo->m_arrayAttachmentBody[static_cast<size_t>(nIndex)];
    if (pMimeBodyInfo == nullptr || pMimeBodyInfo->m_pBodyPart == nullptr) {
        PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::DeleteAttachmentIndex dwRet");
        return false;
    }
    const mime::Node* pNode = pMimeBodyInfo->m_pBodyPart;

    CPartLocation location;
    if (m_pMailMessage != nullptr && LocateNode(*m_pMailMessage, pNode, &location)) {
        // A message (the mail itself, for a single-part mail) is never taken
        // out: only a part of a body is.
        if (location.pHolder == nullptr) {
            PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::DeleteAttachmentIndex dwRet");
            return false;
        }
        // Room first, so that a part once taken out always has its place.
        m_arrayDetachedNode.reserve(m_arrayDetachedNode.size() + 1);
        std::unique_ptr<mime::BodyPart> pPart =
            location.pHolder->removeBodyPartAt(location.nPosition);
        if (pPart != nullptr)
            m_arrayDetachedNode.push_back(std::move(pPart));
        return true;
    }
    // Not in the mail: taken out already, by an earlier save, with the part
    // that held it, or by another edit.
    for (const std::unique_ptr<mime::Node>& pDetached : m_arrayDetachedNode) {
        if (LocateNode(*pDetached, pNode, &location))
            return true;
    }
    for (const auto& entry : m_mapMimeInfo) {
        if (entry.second == nullptr)
            continue;
        for (const std::shared_ptr<mime::Entity>& pDetached : entry.second->m_arrayDetachedPart) {
            if (pDetached != nullptr && LocateNode(*pDetached, pNode, &location))
                return true;
        }
    }
    PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::DeleteAttachmentIndex dwRet");
    return false;
}
