// Text bodies as wide text, decoded from their transfer encoding and
// character set.
//
// A body is decoded by its own entity's transfer encoding (PartReading.h): a
// part's own field, or the field of the single-part message whose body it
// is, so the text is the one GetBodyFile writes. The text is kept in the
// body's record once it is not empty, and from then on handed out from
// there: the same pointer at every call, with no decoding.
#include <string>
#include <string_view>

#include "decode/AnsiText.h"
#include "decode/LibraryRoute.h"
#include "foundation/Text.h"
#include "log/DebugLog.h"
#include "message/CMimeMessage.h"
#include "message/InterfaceEdge.h"
#include "message/PartReading.h"
#include "message/QuerySupport.h"
#include "mime/Body.h"
#include "mime/Headers.h"

namespace {

// Bytes read as zero-terminated text in the ANSI code page: a zero byte ends
// the text, whatever follows it.
std::u16string AnsiTextUpToZero(std::string_view strBytes) {
    const size_t nZero = strBytes.find('\0');
    if (nZero != std::string_view::npos)
        strBytes = strBytes.substr(0, nZero);
    std::u16string strText;
    if (!ConvertUnicode(strBytes, &strText))
        strText.clear();
    return strText;
}

}  // namespace

const CMimeMessage::WCHAR* CMimeMessage::GetBodyMessage(int32_t dwIndex, DWORD dwMailIndex) {
    return Guarded("GetBodyMessage", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
        const CMimeInfo* pMimeInfo = FindMimeInfo(dwMailIndex);
        if (pMimeInfo == nullptr)
            return nullptr;
        if (dwIndex < 0 || static_cast<size_t>(dwIndex) >= pMimeInfo->m_arrayNormalBody.size()) {
            PELLORI_LOG(kMessageSource, "(int)dwIndex >= m_arrayNormalBody.GetSize()");
            return nullptr;
        }
        CMimeBodyInfo* pMimeBodyInfo = pMimeInfo->m_arrayNormalBody[static_cast<size_t>(dwIndex)];
        if (pMimeBodyInfo == nullptr) {
            PELLORI_LOG(kMessageSource, "NULL == pMimeBodyInfo");
            PELLORI_LOG(kMessageSource, "[Info] NULL == pRet");
            return nullptr;
        }
        const bool bIso2022Jp = IsIso2022JpBody(pMimeBodyInfo);
        if (!pMimeBodyInfo->m_strBodyText.empty())
            return ToHostText(pMimeBodyInfo->m_strBodyText);

        // The body's bytes, decoded as the body's own entity says (the body
        // of a single-part message by its own message's field), exactly as
        // GetBodyFile writes them.
        const CPartReading reading = ReadPart(*pMimeBodyInfo);
        if (EncodedPartText(*pMimeBodyInfo, reading).empty()) {
            PELLORI_LOG(kMessageSource, "[Info] NULL == pRet");
            return nullptr;
        }
        const mime::String strBytes = DecodedPartBytes(*pMimeBodyInfo, reading);
        if (strBytes.empty()) {
            PELLORI_LOG(kMessageSource, "[Info] NULL == pRet");
            return nullptr;
        }

        // Japanese mail is read as it says; every other character set is read
        // in the ANSI code page, as the host has always seen it. Japanese text
        // that the conversion library cannot read (it is missing, or the bytes
        // are no ISO-2022-JP) is read in the ANSI code page too: its escape
        // sequences show, but its links and addresses still reach the scanner,
        // where an empty text would hide them.
        std::u16string strWide;
        if (bIso2022Jp)
            strWide = ConvertISO2022JP(strBytes, &m_libraryRoute);
        if (strWide.empty())
            strWide = AnsiTextUpToZero(strBytes);
        pMimeBodyInfo->m_strBodyText = std::move(strWide);
        return ToHostText(pMimeBodyInfo->m_strBodyText);
    });
}

const CMimeMessage::WCHAR* CMimeMessage::GetFirstBodyMessage(DWORD dwMailIndex) {
    return Guarded(
        "GetFirstBodyMessage", static_cast<const WCHAR*>(nullptr), [&]() -> const WCHAR* {
            const CMimeInfo* pMimeInfo = FindMimeInfo(dwMailIndex);
            if (pMimeInfo == nullptr)
                return nullptr;
            if (pMimeInfo->m_arrayNormalBody.empty()) {
                PELLORI_LOG(kMessageSource, "0 >= pMimeInfo->m_arrayNormalBody.GetSize()");
                return nullptr;
            }
            // Through the table, as a host would call it.
            IMimeMessage& table = *this;
            return table.GetBodyMessage(0, dwMailIndex);
        });
}
