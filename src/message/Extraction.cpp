// Attachments, text bodies and header blocks written to files for the
// host's scanner.
//
// The bytes go to the file as they are, with no terminator and no character
// conversion. An attachment is decoded from its transfer encoding first, so
// the scanner sees the file the recipient would save; a text body and a
// header block are written as the mail carries them. A file is created only
// once every check has passed, so a refused call leaves no file behind.
#include <string>
#include <string_view>

#include "foundation/Text.h"
#include "log/DebugLog.h"
#include "message/CMimeMessage.h"
#include "message/InterfaceEdge.h"
#include "message/QuerySupport.h"
#include "mime/Body.h"
#include "mime/Headers.h"
#include "mime/QuotedPrintable.h"

namespace {

// The text of a part's body as the mail carries it; empty without a body.
std::string_view BodyText(const CMimeBodyInfo& mimeBodyInfo) {
    return mimeBodyInfo.m_pBody == nullptr ? std::string_view() : mimeBodyInfo.m_pBody->getString();
}

// The content of an attachment that is not base64, as the recipient would
// save it: quoted-printable decoded, anything else (7bit, 8bit, binary, a
// forwarded mail) as it stands. `strOwned` holds the bytes when they had to
// be made; the result views either it or the mail itself.
std::string_view AttachmentContent(const CMimeBodyInfo& mimeBodyInfo, mime::String& strOwned) {
    const std::string_view strText = BodyText(mimeBodyInfo);
    if (mimeBodyInfo.m_bQuotedPrintable == 0)
        return strText;

    mime::QuotedPrintableDecoder decoder;
    decoder.setOutputCrLf(true);
    strOwned = decoder.decode(strText);
    // A text the decoder cannot read whole is written as it stands: the
    // scanner still sees every byte, and nothing is guessed.
    if (decoder.errorDetected())
        strOwned.assign(strText);
    // Small quoted-printable attachments lose one dot of each pair: mail
    // relays that double a leading dot (and senders that hide a path with
    // doubled dots) would otherwise change what the scanner matches. One
    // script of the product is exempt, since its own dots matter.
    if (foundation::AsciiUpper(mimeBodyInfo.m_strFileName) != u"FREELI01.VBS" &&
        strOwned.size() < kDotFilterLimit)
        strOwned = FilterDots(strOwned);
    return strOwned;
}

}  // namespace

CMimeMessage::DWORD CMimeMessage::GetAttachmentFile(int32_t dwIndex, const WCHAR* szPath,
                                                    DWORD* pbMessage, DWORD dwMailIndex) {
    return Guarded("GetAttachmentFile", DWORD{PELLORI_ERROR_NOT_ENOUGH_MEMORY}, [&]() -> DWORD {
        if (!IsMailIndexInRange(dwMailIndex))
            return PELLORI_ERROR_BAD_ARGUMENTS;
        if (szPath == nullptr) {
            PELLORI_LOG(kMessageSource, "NULL == szPath");
            return PELLORI_ERROR_BAD_ARGUMENTS;
        }
        DWORD dwRet = PELLORI_ERROR_SUCCESS;
        const CMimeInfo* pMimeInfo = LookupMimeInfo(dwMailIndex);
        const CMimeBodyInfo* pMimeBodyInfo = nullptr;
        if (pMimeInfo == nullptr) {
            dwRet = PELLORI_ERROR_INVALID_PARAMETER;
        } else if (dwIndex < 0 ||
                   static_cast<size_t>(dwIndex) >= pMimeInfo->m_arrayAttachmentBody.size() ||
                   pMimeInfo->m_arrayAttachmentBody[static_cast<size_t>(dwIndex)] == nullptr) {
            dwRet = PELLORI_ERROR_BAD_ARGUMENTS;
        } else {
            pMimeBodyInfo = pMimeInfo->m_arrayAttachmentBody[static_cast<size_t>(dwIndex)];
            // A part that the next save removes is not handed out again: the
            // host has judged it already. Quiet, since the host asked for it
            // in the ordinary course of a scan.
            if (pMimeBodyInfo->m_bChangeScheduled != 0)
                return PELLORI_ERROR_ALREADY_REGISTERED;
            if (pbMessage != nullptr)
                *pbMessage = HoldsNestedMessage(*pMimeBodyInfo, m_pMailMessage.get()) ? 1 : 0;

            // Base64 is decoded as it is written: attachments are the large
            // parts of a mail, and its decoding cannot fail.
            if (pMimeBodyInfo->m_bBase64 != 0) {
                dwRet = WriteBase64PartFile(FromHostText(szPath), false, BodyText(*pMimeBodyInfo));
            } else {
                mime::String strOwned;
                const std::string_view strContent = AttachmentContent(*pMimeBodyInfo, strOwned);
                dwRet = WritePartFile(FromHostText(szPath), false, strContent);
            }
        }
        if (dwRet != PELLORI_ERROR_SUCCESS && dwRet != PELLORI_ERROR_ALREADY_REGISTERED)
            PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::GetAttachmentFile dwRet = [%d]",
                        static_cast<int>(dwRet));
        return dwRet;
    });
}

CMimeMessage::DWORD CMimeMessage::GetAttachmentFile(int32_t dwIndex, const WCHAR* szPath,
                                                    DWORD dwMailIndex) {
    return GetAttachmentFile(dwIndex, szPath, nullptr, dwMailIndex);
}

CMimeMessage::DWORD CMimeMessage::GetBodyFile(int32_t dwIndex, const WCHAR* szPath,
                                              DWORD dwMailIndex) {
    return Guarded("GetBodyFile", DWORD{PELLORI_ERROR_NOT_ENOUGH_MEMORY}, [&]() -> DWORD {
        const CMimeInfo* pMimeInfo = FindMimeInfo(dwMailIndex);
        if (pMimeInfo == nullptr)
            return PELLORI_ERROR_BAD_ARGUMENTS;
        if (dwIndex < 0 || static_cast<size_t>(dwIndex) >= pMimeInfo->m_arrayNormalBody.size())
            return PELLORI_ERROR_BAD_ARGUMENTS;
        if (szPath == nullptr) {
            PELLORI_LOG(kMessageSource, "NULL == szPath");
            return PELLORI_ERROR_BAD_ARGUMENTS;
        }
        const CMimeBodyInfo* pMimeBodyInfo =
            pMimeInfo->m_arrayNormalBody[static_cast<size_t>(dwIndex)];
        if (pMimeBodyInfo == nullptr)
            return PELLORI_ERROR_BAD_ARGUMENTS;

        // A base64 text body is decoded; any other is written as the mail
        // carries it, a quoted-printable one still encoded.
        const std::string_view strText = BodyText(*pMimeBodyInfo);
        if (pMimeBodyInfo->m_bBase64 != 0)
            return WriteBase64PartFile(FromHostText(szPath), true, strText);
        return WritePartFile(FromHostText(szPath), true, strText);
    });
}

CMimeMessage::DWORD CMimeMessage::GetHeaderFile(const WCHAR* szPath, DWORD dwMailIndex) {
    return Guarded("GetHeaderFile", DWORD{PELLORI_ERROR_NOT_ENOUGH_MEMORY}, [&]() -> DWORD {
        if (!IsMailIndexInRange(dwMailIndex))
            return PELLORI_ERROR_INVALID_PARAMETER;
        if (szPath == nullptr) {
            PELLORI_LOG(kMessageSource, "NULL == szPath");
            return PELLORI_ERROR_INVALID_PARAMETER;
        }
        if (m_bParsed == 0) {
            PELLORI_LOG(kMessageSource, "FALSE == m_bParsed");
            return PELLORI_ERROR_INVALID_PARAMETER;
        }
        const CMimeInfo* pMimeInfo = LookupMimeInfo(dwMailIndex);
        if (pMimeInfo == nullptr)
            return PELLORI_ERROR_INVALID_PARAMETER;

        const std::string_view strHeaders = pMimeInfo->m_pRootHeaders == nullptr
                                                ? std::string_view()
                                                : pMimeInfo->m_pRootHeaders->getString();
        if (strHeaders.empty())
            return PELLORI_ERROR_CAN_NOT_COMPLETE;
        return WritePartFile(FromHostText(szPath), true, strHeaders);
    });
}
