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

#include "decode/CharsetText.h"
#include "decode/LibraryRoute.h"
#include "foundation/Text.h"
#include "log/DebugLog.h"
#include "message/edge/InterfaceEdge.h"
#include "message/frame/CMimeMessage.h"
#include "message/indexing/PartReading.h"
#include "message/queries/QuerySupport.h"
#include "mime/Body.h"
#include "mime/Field.h"
#include "mime/FieldBody.h"
#include "mime/Headers.h"
#include "mime/MediaType.h"

namespace {

// The value of the charset parameter in the upper-cased parameter text the
// walk recorded ("CHARSET=UTF-8", "CHARSET=\"KOI8-R\""); empty when none.
mime::String CharsetInParameter(std::u16string_view strParameter) {
    const size_t nName = strParameter.find(u"CHARSET");
    if (nName == std::u16string_view::npos)
        return {};
    size_t i = strParameter.find(u'=', nName);
    if (i == std::u16string_view::npos)
        return {};
    ++i;
    while (i < strParameter.size() && (strParameter[i] == u' ' || strParameter[i] == u'"')) ++i;
    mime::String strCharset;
    for (; i < strParameter.size(); ++i) {
        const char16_t c = strParameter[i];
        if (c <= u' ' || c >= 0x7F || c == u'"' || c == u';')
            break;
        strCharset.push_back(static_cast<char>(c));
    }
    return strCharset;
}

// The character set a text body names: its own charset parameter, else its
// message's Content-Type, which speaks for the one body of a single-part
// message (whose record has no content fields of its own).
mime::String BodyCharset(const CMimeInfo& mimeInfo, const CMimeBodyInfo& bodyInfo) {
    if (!bodyInfo.m_strCharset.empty())
        return CharsetInParameter(bodyInfo.m_strCharset);
    if (mimeInfo.m_pRootHeaders == nullptr)
        return {};
    const mime::MediaType* pType = mimeInfo.m_pRootHeaders->chosenMediaType();
    return pType == nullptr ? mime::String() : pType->charset();
}

// Bytes read in the ANSI code page, every zero byte read as U+FFFD: the
// host reads the text up to its first zero, and what follows must reach it.
std::u16string AnsiText(std::string_view strBytes) {
    std::u16string strText;
    ConvertAnsiText(strBytes, &strText);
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

        // Japanese mail goes through the conversion library first, whose
        // ISO-2022-JP reading hosts rely on; without it, and for every other text, the body is read
        // in the character set it names when the name is known, else in the
        // ANSI code page. Text that reads as nothing that way (bytes that are
        // no ISO-2022-JP) is read in the ANSI code page too: its escape
        // sequences show, but its links and addresses still reach the
        // scanner, where an empty text would hide them.
        std::u16string strWide;
        if (bIso2022Jp) {
            strWide = ConvertISO2022JP(strBytes, &m_libraryRoute);
            ReplaceZeros(strWide);
        }
        if (strWide.empty() &&
            !ConvertCharsetText(BodyCharset(*pMimeInfo, *pMimeBodyInfo), strBytes, &strWide)) {
            strWide.clear();
        }
        if (strWide.empty())
            strWide = AnsiText(strBytes);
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
