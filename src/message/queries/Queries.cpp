// Message-level getters: counts, addresses, subject, date, character set,
// transfer encoding and header values of one message.
//
// Every getter answers from the message's record and hands back a pointer to
// the record's own text, never a copy, so the pointer stays valid while the
// record keeps that value. A null pointer always means failure; an empty
// value is an empty text.
#include <cstddef>
#include <string>
#include <vector>

#include "decode/LibraryRoute.h"
#include "foundation/Text.h"
#include "log/DebugLog.h"
#include "message/edge/InterfaceEdge.h"
#include "message/frame/CMimeMessage.h"
#include "message/queries/QuerySupport.h"

namespace {

// The size of one of the record's lists; 0 without a record.
template <class List>
uint32_t CountOf(const CMimeInfo* pMimeInfo, List CMimeInfo::*pList) {
    return pMimeInfo == nullptr ? 0 : static_cast<uint32_t>((pMimeInfo->*pList).size());
}

// Entry dwIndex of one of the record's lists as the host's text; none
// without a record or entry. A negative position names no entry, the same as
// one at or beyond the end; szError, when given, is logged for such a one.
const PELLORI_WCHAR* EntryOf(const CMimeInfo* pMimeInfo,
                             std::vector<std::u16string> CMimeInfo::*pList, int32_t dwIndex,
                             const char* szError = nullptr) {
    if (pMimeInfo == nullptr)
        return nullptr;
    const std::vector<std::u16string>& array = pMimeInfo->*pList;
    if (dwIndex < 0 || static_cast<size_t>(dwIndex) >= array.size()) {
        if (szError != nullptr)
            PELLORI_LOG(kMessageSource, "%s", szError);
        return nullptr;
    }
    return ToHostText(array[static_cast<size_t>(dwIndex)]);
}

// One of the record's texts as the host's text; none without a record.
const PELLORI_WCHAR* TextOf(const CMimeInfo* pMimeInfo, std::u16string CMimeInfo::*pText) {
    return pMimeInfo == nullptr ? nullptr : ToHostText(pMimeInfo->*pText);
}

}  // namespace

// ------------------------------------------------------------------ counts

CMimeMessage::DWORD CMimeMessage::GetAttachmentCount(DWORD dwMailIndex) {
    return Guarded("GetAttachmentCount", DWORD{0}, [&]() -> DWORD {
        return CountOf(FindMimeInfo(dwMailIndex), &CMimeInfo::m_arrayAttachmentBody);
    });
}

CMimeMessage::DWORD CMimeMessage::GetContentsCount(DWORD dwMailIndex) {
    return Guarded("GetContentsCount", DWORD{0}, [&]() -> DWORD {
        return CountOf(FindMimeInfo(dwMailIndex), &CMimeInfo::m_mapBodyPart);
    });
}

CMimeMessage::DWORD CMimeMessage::GetReceiverCount(DWORD dwMailIndex) {
    return Guarded("GetReceiverCount", DWORD{0}, [&]() -> DWORD {
        return CountOf(FindMimeInfo(dwMailIndex), &CMimeInfo::m_arrayReceiverAddress);
    });
}

CMimeMessage::DWORD CMimeMessage::GetFromCount(DWORD dwMailIndex) {
    return Guarded("GetFromCount", DWORD{0}, [&]() -> DWORD {
        return CountOf(FindMimeInfo(dwMailIndex), &CMimeInfo::m_arrayFromAddress);
    });
}

CMimeMessage::DWORD CMimeMessage::GetBodyCount(DWORD dwMailIndex) {
    return Guarded("GetBodyCount", DWORD{0}, [&]() -> DWORD {
        return CountOf(FindMimeInfo(dwMailIndex), &CMimeInfo::m_arrayNormalBody);
    });
}

CMimeMessage::DWORD CMimeMessage::GetReplyToCount(DWORD dwMailIndex) {
    return Guarded("GetReplyToCount", DWORD{0}, [&]() -> DWORD {
        return CountOf(FindMimeInfo(dwMailIndex), &CMimeInfo::m_arrayReplyToAddress);
    });
}

// ------------------------------------------------------------------- lists

const CMimeMessage::WCHAR* CMimeMessage::GetReceiverAddress(int32_t dwIndex, DWORD dwMailIndex) {
    return Guarded("GetReceiverAddress", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
        return EntryOf(FindMimeInfo(dwMailIndex), &CMimeInfo::m_arrayReceiverAddress, dwIndex,
                       "[Error] CMimeMessage::GetReceiverAddress");
    });
}

const CMimeMessage::WCHAR* CMimeMessage::GetReceiverName(int32_t dwIndex, DWORD dwMailIndex) {
    return Guarded("GetReceiverName", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
        return EntryOf(FindMimeInfo(dwMailIndex), &CMimeInfo::m_arrayReceiverName, dwIndex,
                       "[Error] CMimeMessage::GetReceiverName dwRet");
    });
}

// From and Reply-To say nothing when their list is empty: most mail has no
// Reply-To, and a host asks for position 0 without looking at the count.
// A position beyond a list that is not empty fails the same quiet way.

const CMimeMessage::WCHAR* CMimeMessage::GetFromAddress(int32_t dwIndex, DWORD dwMailIndex) {
    return Guarded("GetFromAddress", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
        return EntryOf(FindMimeInfo(dwMailIndex), &CMimeInfo::m_arrayFromAddress, dwIndex);
    });
}

const CMimeMessage::WCHAR* CMimeMessage::GetFromName(int32_t dwIndex, DWORD dwMailIndex) {
    return Guarded("GetFromName", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
        return EntryOf(FindMimeInfo(dwMailIndex), &CMimeInfo::m_arrayFromName, dwIndex);
    });
}

const CMimeMessage::WCHAR* CMimeMessage::GetReplyToName(int32_t dwIndex, DWORD dwMailIndex) {
    return Guarded("GetReplyToName", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
        return EntryOf(FindMimeInfo(dwMailIndex), &CMimeInfo::m_arrayReplyToName, dwIndex);
    });
}

const CMimeMessage::WCHAR* CMimeMessage::GetReplyToAddress(int32_t dwIndex, DWORD dwMailIndex) {
    return Guarded("GetReplyToAddress", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
        return EntryOf(FindMimeInfo(dwMailIndex), &CMimeInfo::m_arrayReplyToAddress, dwIndex);
    });
}

// ------------------------------------------------------------ single values

const CMimeMessage::WCHAR* CMimeMessage::GetSenderAddress(DWORD dwMailIndex) {
    return Guarded("GetSenderAddress", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
        return TextOf(FindMimeInfo(dwMailIndex), &CMimeInfo::m_strSenderAddress);
    });
}

const CMimeMessage::WCHAR* CMimeMessage::GetSenderName(DWORD dwMailIndex) {
    return Guarded("GetSenderName", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
        return TextOf(FindMimeInfo(dwMailIndex), &CMimeInfo::m_strSenderName);
    });
}

int64_t CMimeMessage::GetDate(DWORD dwMailIndex) {
    return Guarded("GetDate", int64_t{0}, [&]() -> int64_t {
        const CMimeInfo* pMimeInfo = FindMimeInfo(dwMailIndex);
        return pMimeInfo == nullptr ? 0 : pMimeInfo->m_tDate;
    });
}

const CMimeMessage::WCHAR* CMimeMessage::GetDateString(DWORD dwMailIndex) {
    return Guarded("GetDateString", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
        return TextOf(FindMimeInfo(dwMailIndex), &CMimeInfo::m_strDate);
    });
}

const CMimeMessage::WCHAR* CMimeMessage::GetCharset(DWORD dwMailIndex) {
    return Guarded("GetCharset", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
        return TextOf(FindMimeInfo(dwMailIndex), &CMimeInfo::m_strCharset);
    });
}

const CMimeMessage::WCHAR* CMimeMessage::GetTransferEncoding(DWORD dwMailIndex) {
    return Guarded("GetTransferEncoding", static_cast<const WCHAR*>(nullptr),
                   [&]() -> const WCHAR* {
                       return TextOf(FindMimeInfo(dwMailIndex), &CMimeInfo::m_strTransferEncoding);
                   });
}

// ------------------------------------------------------------ header values

const CMimeMessage::WCHAR* CMimeMessage::GetHeaderValue(const WCHAR* szValue, DWORD dwMailIndex) {
    return Guarded("GetHeaderValue", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
        const CMimeInfo* pMimeInfo = FindMimeInfo(dwMailIndex);
        if (pMimeInfo == nullptr)
            return nullptr;
        if (szValue == nullptr) {
            PELLORI_LOG(kMessageSource, "NULL == szValue");
            return nullptr;
        }
        if (m_bParsed == 0) {
            PELLORI_LOG(kMessageSource, "FALSE == m_bParsed");
            return nullptr;
        }
        const std::u16string* pValue = FindHeaderValue(*pMimeInfo, FromHostText(szValue));
        return pValue == nullptr ? nullptr : ToHostText(*pValue);
    });
}

// ------------------------------------------------------------------ subject

bool CMimeMessage::IsIso2022JpBody(const CMimeBodyInfo* pMimeBodyInfo) {
    if (pMimeBodyInfo == nullptr)
        return false;
    std::u16string strCharset = pMimeBodyInfo->m_strCharset;
    if (strCharset.empty()) {
        // A single-part message's one body has no content fields of its own
        // and the outer message's header block speaks for it; a nested
        // message without a charset is read the same way.
        const std::u16string strName = u"Content-Type";
        const WCHAR* szContentType = GetHeaderValue(ToHostText(strName), 0);
        if (szContentType != nullptr)
            strCharset = FromHostText(szContentType);
    }
    return ContainsIso2022Jp(strCharset);
}

const CMimeMessage::WCHAR* CMimeMessage::GetSubject(DWORD dwMailIndex) {
    return Guarded("GetSubject", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
        CMimeInfo* pMimeInfo = FindMimeInfo(dwMailIndex);
        if (pMimeInfo == nullptr)
            return nullptr;
        if (pMimeInfo->m_arrayNormalBody.empty()) {
            PELLORI_LOG(kMessageSource, "0 == pMimeInfo->m_arrayNormalBody.Size()");
        } else if (pMimeInfo->m_arrayNormalBody.front() == nullptr) {
            PELLORI_LOG(kMessageSource, "NULL == pMimeBodyInfo");
        } else if (IsIso2022JpBody(pMimeInfo->m_arrayNormalBody.front()) &&
                   pMimeInfo->m_bIso2022JpSubject == 0) {
            // A Japanese mail whose subject was written without encoded
            // words: the walk read its bytes in the ANSI code page, which
            // garbles ISO-2022-JP. The raw text of the whole field is
            // converted once more, as the body's character set says. It is
            // this message's own raw subject, so another field's or another
            // message's text never takes its place.
            //
            // A conversion that gives nothing (the conversion library is
            // missing, or the bytes are no ISO-2022-JP) keeps the subject the
            // walk decoded: an empty subject would be tagged and saved in
            // place of the sender's. An equal text is not assigned again, so
            // the pointer of an earlier call stays valid.
            std::u16string strSubject =
                ConvertISO2022JP(pMimeInfo->m_strRawSubject, &m_libraryRoute);
            if (!strSubject.empty() && strSubject != pMimeInfo->m_strSubject)
                pMimeInfo->m_strSubject = std::move(strSubject);
        }
        return ToHostText(pMimeInfo->m_strSubject);
    });
}
