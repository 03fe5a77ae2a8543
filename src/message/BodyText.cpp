// Text bodies as wide text, decoded from their transfer encoding and
// character set.
//
// A body's own content fields decide how it is read when the walk recorded
// them; otherwise the outer message's fields do, which is how the one body of
// a single-part message is read (its record carries no content fields). The
// text is kept in the body's record once it is not empty, and from then on
// handed out from there: the same pointer at every call, with no decoding.
#include <string>
#include <string_view>

#include "decode/AnsiText.h"
#include "decode/LibraryRoute.h"
#include "foundation/Text.h"
#include "log/DebugLog.h"
#include "message/CMimeMessage.h"
#include "message/InterfaceEdge.h"
#include "message/QuerySupport.h"
#include "mime/Base64.h"
#include "mime/Body.h"
#include "mime/Field.h"
#include "mime/FieldBody.h"
#include "mime/Headers.h"
#include "mime/QuotedPrintable.h"

namespace {

// The SMTP end of data: a line holding a lone dot (RFC 5321, 4.1.1.4).
constexpr std::string_view kEndOfData = "\r\n.\r\n";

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

std::u16string CMimeMessage::OuterTransferEncoding() {
    // The outer message's own field, never one of its parts': the header
    // list goes on with the fields of the parts, and a text part without an
    // encoding of its own would otherwise be decoded as the base64 of an
    // attachment that follows it. Looked up as the header values are, with
    // their checks and log lines.
    const CMimeInfo* pMimeInfo = FindMimeInfo(0);
    if (pMimeInfo == nullptr)
        return std::u16string();
    if (m_bParsed == 0) {
        PELLORI_LOG(kMessageSource, "FALSE == m_bParsed");
        return std::u16string();
    }
    if (pMimeInfo->m_pRootHeaders == nullptr)
        return std::u16string();
    // The one the parser chose when the field is repeated, so that the text
    // is read as the tree reads the message.
    const mime::Field* pField = pMimeInfo->m_pRootHeaders->chosenTransferEncoding();
    if (pField == nullptr)
        return std::u16string();
    std::u16string strEncoding;
    if (!ConvertUnicode(pField->fieldBody().getString(), &strEncoding))
        return std::u16string();
    return foundation::AsciiUpper(strEncoding);
}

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

        const std::string_view strText = pMimeBodyInfo->m_pBody == nullptr
                                             ? std::string_view()
                                             : pMimeBodyInfo->m_pBody->getString();
        if (strText.empty()) {
            PELLORI_LOG(kMessageSource, "[Info] NULL == pRet");
            return nullptr;
        }

        // The body's bytes, decoded by the first rule that applies.
        mime::String strDecoded;
        std::string_view strBytes;
        bool bDecoded = true;
        if (pMimeBodyInfo->m_bBase64 != 0) {
            strDecoded = mime::Base64Decoder().decode(strText);
        } else if (pMimeBodyInfo->m_strTransferEncoding.find(u"QUOTED-PRINTABLE") !=
                   std::u16string::npos) {
            strDecoded = mime::QuotedPrintableDecoder().decode(strText);
        } else {
            // No encoding of its own: the outer message's field speaks for
            // the body, which is how the one body of a single-part message is
            // read. A body read that way may still carry the end-of-data line
            // of the transfer that delivered it, which is no base64.
            const std::u16string strEncoding = OuterTransferEncoding();
            if (strEncoding.find(u"BASE64") != std::u16string::npos) {
                std::string_view strBase64 = strText;
                if (strBase64.size() >= kEndOfData.size() &&
                    strBase64.substr(strBase64.size() - kEndOfData.size()) == kEndOfData)
                    strBase64.remove_suffix(kEndOfData.size());
                strDecoded = mime::Base64Decoder().decode(strBase64);
            } else if (strEncoding.find(u"QUOTED") != std::u16string::npos) {
                strDecoded = mime::QuotedPrintableDecoder().decode(strText);
            } else {
                strBytes = strText;
                bDecoded = false;
            }
        }
        if (bDecoded) {
            if (strDecoded.empty()) {
                PELLORI_LOG(kMessageSource, "[Info] NULL == pRet");
                return nullptr;
            }
            strBytes = strDecoded;
        }

        // Japanese mail is read as it says; every other character set is read
        // in the ANSI code page, as the host has always seen it. Japanese text
        // that the conversion library cannot read (it is missing, or the bytes
        // are no ISO-2022-JP) is read in the ANSI code page too: its escape
        // sequences show, but its links and addresses still reach the scanner,
        // where an empty text would hide them.
        std::u16string strWide;
        if (bIso2022Jp)
            strWide = ConvertISO2022JP(strBytes);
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
