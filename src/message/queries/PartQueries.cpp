// Attachment and part getters: names and media types of a message's
// attachments and parts.
//
// An attachment position indexes the message's attachments in walk order; a
// part position is a part's number, given to every recorded part (the
// containers of multipart bodies included) in the order the walk met them.
#include <cstddef>
#include <string>
#include <vector>

#include "decode/LibraryRoute.h"
#include "log/DebugLog.h"
#include "message/edge/InterfaceEdge.h"
#include "message/frame/CMimeMessage.h"
#include "message/queries/QuerySupport.h"

namespace {

// The attachment at a position, or none. A negative position names no
// attachment, the same as one at or beyond the count.
CMimeBodyInfo* AttachmentAt(const CMimeInfo& mimeInfo, int32_t dwIndex) {
    if (dwIndex < 0 || static_cast<size_t>(dwIndex) >= mimeInfo.m_arrayAttachmentBody.size())
        return nullptr;
    return mimeInfo.m_arrayAttachmentBody[static_cast<size_t>(dwIndex)];
}

// Numbers every part record by its m_nPartIndex, once per state of the map.
// Entries without a record are passed over with their report; of two records
// with one number, the first in map order keeps it.
void IndexPartsByNumber(CMimeInfo& mimeInfo) {
    if (mimeInfo.m_bPartsIndexed && mimeInfo.m_nPartsIndexed == mimeInfo.m_mapBodyPart.size())
        return;
    std::vector<CMimeBodyInfo*>& arrayByIndex = mimeInfo.m_arrayPartByIndex;
    arrayByIndex.assign(mimeInfo.m_mapBodyPart.size(), nullptr);
    for (const auto& entry : mimeInfo.m_mapBodyPart) {
        CMimeBodyInfo* pMimeBodyInfo = entry.second.get();
        if (pMimeBodyInfo == nullptr) {
            PELLORI_LOG(kMessageSource, "if (NULL != pMimeBodyInfo)");
            PELLORI_LOG(kMessageSource, "[Error] if (NULL != pMimeBodyInfo)");
            continue;
        }
        const int32_t nIndex = pMimeBodyInfo->m_nPartIndex;
        if (nIndex >= 0 && static_cast<size_t>(nIndex) < arrayByIndex.size() &&
            arrayByIndex[static_cast<size_t>(nIndex)] == nullptr)
            arrayByIndex[static_cast<size_t>(nIndex)] = pMimeBodyInfo;
    }
    mimeInfo.m_nPartsIndexed = mimeInfo.m_mapBodyPart.size();
    mimeInfo.m_bPartsIndexed = true;
}

// The recorded part whose number is dwIndex, or none; looked up by position.
CMimeBodyInfo* PartNumbered(CMimeInfo& mimeInfo, int32_t dwIndex) {
    IndexPartsByNumber(mimeInfo);
    if (dwIndex < 0 || static_cast<size_t>(dwIndex) >= mimeInfo.m_arrayPartByIndex.size())
        return nullptr;
    return mimeInfo.m_arrayPartByIndex[static_cast<size_t>(dwIndex)];
}

// A media type field of the attachment at a position; none, with the
// getter's name in the log, when there is no such attachment.
const PELLORI_WCHAR* AttachmentField(const CMimeInfo* pMimeInfo, int32_t dwIndex,
                                     const char* szOperation,
                                     const std::u16string CMimeBodyInfo::*pField) {
    if (pMimeInfo == nullptr)
        return nullptr;
    const CMimeBodyInfo* pMimeBodyInfo = AttachmentAt(*pMimeInfo, dwIndex);
    if (pMimeBodyInfo == nullptr) {
        PELLORI_LOG(kMessageSource, "%s()", szOperation);
        return nullptr;
    }
    return ToHostText(pMimeBodyInfo->*pField);
}

// A media type field of the part numbered dwIndex; none, with the getter's
// name in the log, for a number beyond the parts. An empty field reads
// "UNKNOWN" from then on.
const PELLORI_WCHAR* PartField(CMimeInfo* pMimeInfo, int32_t dwIndex, const char* szOperation,
                               std::u16string CMimeBodyInfo::*pField) {
    if (pMimeInfo == nullptr)
        return nullptr;
    if (dwIndex < 0 || static_cast<size_t>(dwIndex) >= pMimeInfo->m_mapBodyPart.size()) {
        PELLORI_LOG(kMessageSource, "%s()", szOperation);
        return nullptr;
    }
    CMimeBodyInfo* pMimeBodyInfo = PartNumbered(*pMimeInfo, dwIndex);
    if (pMimeBodyInfo == nullptr)
        return nullptr;
    std::u16string& strField = pMimeBodyInfo->*pField;
    if (strField.empty())
        strField = u"UNKNOWN";
    return ToHostText(strField);
}

}  // namespace

const CMimeMessage::WCHAR* CMimeMessage::GetAttachmentName(int32_t dwIndex, DWORD dwMailIndex) {
    return Guarded("GetAttachmentName", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
        const CMimeInfo* pMimeInfo = FindMimeInfo(dwMailIndex);
        if (pMimeInfo == nullptr)
            return nullptr;
        CMimeBodyInfo* pMimeBodyInfo = AttachmentAt(*pMimeInfo, dwIndex);
        if (pMimeBodyInfo == nullptr) {
            PELLORI_LOG(kMessageSource, "GetAttachmentName()");
            return nullptr;
        }
        // The walk read the name's bytes in the ANSI code page; a name written
        // as encoded words in another character set (Korean mail names its
        // files in ks_c_5601-1987) reads right only in the set the words name.
        // Done at every call; a name that converts to nothing keeps what the
        // walk stored, or its fallback ("Unknown", the description).
        const mime::String strRawFileName = pMimeBodyInfo->GetRawFileName();
        if (!strRawFileName.empty()) {
            std::u16string strConverted = ConvertEncodedWord(strRawFileName, &m_libraryRoute);
            // An equal name is not assigned again, so that the pointer of an
            // earlier call stays valid.
            if (!strConverted.empty() && strConverted != pMimeBodyInfo->m_strFileName)
                pMimeBodyInfo->m_strFileName = std::move(strConverted);
        }
        return ToHostText(pMimeBodyInfo->m_strFileName);
    });
}

const CMimeMessage::WCHAR* CMimeMessage::GetAttachmentContentType(int32_t dwIndex,
                                                                  DWORD dwMailIndex) {
    return Guarded(
        "GetAttachmentContentType", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
            return AttachmentField(FindMimeInfo(dwMailIndex), dwIndex, "GetAttachmentContentType",
                                   &CMimeBodyInfo::m_strContentType);
        });
}

const CMimeMessage::WCHAR* CMimeMessage::GetAttachmentContentSubType(int32_t dwIndex,
                                                                     DWORD dwMailIndex) {
    return Guarded("GetAttachmentContentSubType", static_cast<const WCHAR*>(nullptr),
                   [&]() -> const WCHAR* {
                       return AttachmentField(FindMimeInfo(dwMailIndex), dwIndex,
                                              "GetAttachmentContentSubType",
                                              &CMimeBodyInfo::m_strContentSubType);
                   });
}

// The one record of a single-part message never receives a media type, and
// the host lists a type for every part: such a part reads "UNKNOWN", which
// stays in the record from then on.

const CMimeMessage::WCHAR* CMimeMessage::GetContentsType(int32_t dwIndex, DWORD dwMailIndex) {
    return Guarded("GetContentsType", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
        return PartField(FindMimeInfo(dwMailIndex), dwIndex, "GetContentsType",
                         &CMimeBodyInfo::m_strContentType);
    });
}

const CMimeMessage::WCHAR* CMimeMessage::GetContentsSubType(int32_t dwIndex, DWORD dwMailIndex) {
    return Guarded("GetContentsSubType", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
        return PartField(FindMimeInfo(dwMailIndex), dwIndex, "GetContentsSubType",
                         &CMimeBodyInfo::m_strContentSubType);
    });
}

PELLORI_BOOL CMimeMessage::IsMessageAttachment(int32_t dwIndex, DWORD dwMailIndex) {
    return Guarded("IsMessageAttachment", PELLORI_BOOL{0}, [&]() -> PELLORI_BOOL {
        const CMimeInfo* pMimeInfo = FindMimeInfo(dwMailIndex);
        if (pMimeInfo == nullptr)
            return 0;
        const CMimeBodyInfo* pMimeBodyInfo = AttachmentAt(*pMimeInfo, dwIndex);
        if (pMimeBodyInfo == nullptr)
            return 0;
        return HoldsNestedMessage(*pMimeBodyInfo, m_pMailMessage.get()) ? 1 : 0;
    });
}
