// Attachments, text bodies and header blocks written to files for the
// host's scanner.
//
// The bytes go to the file as they are, with no terminator and no character
// conversion. An attachment and a text body are decoded from their transfer
// encoding first (PartReading.h), so the scanner sees the bytes the recipient
// would save or read; a header block is written as the mail carries it. A
// file is created only once every check has passed, so a refused call leaves
// no file behind.
#include <string>
#include <string_view>

#include "foundation/Text.h"
#include "log/DebugLog.h"
#include "message/edge/InterfaceEdge.h"
#include "message/frame/CMimeMessage.h"
#include "message/indexing/PartReading.h"
#include "message/queries/QuerySupport.h"
#include "mime/Body.h"
#include "mime/Headers.h"

namespace {

// The content of an attachment that is not base64, as the recipient would
// save it: quoted-printable decoded, anything else (7bit, 8bit, binary, a
// forwarded mail) as it stands.
mime::String AttachmentContent(const CMimeBodyInfo& mimeBodyInfo, const CPartReading& reading) {
    // A malformed '=' sequence stays as it stood and every other escape is
    // undone, as for a text body: writing the whole text still encoded when
    // the decoder met such a sequence would let one stray '=' keep an
    // executable encoded from the scanner.
    mime::String strContent = DecodedPartBytes(mimeBodyInfo, reading);
    if (reading.encoding != CPartEncoding::QuotedPrintable)
        return strContent;
    // Small quoted-printable attachments lose one dot of each pair: mail
    // relays that double a leading dot (and senders that hide a path with
    // doubled dots) would otherwise change what the scanner matches. One
    // script of the product is exempt, since its own dots matter.
    if (foundation::AsciiUpper(mimeBodyInfo.m_strFileName) != u"FREELI01.VBS" &&
        strContent.size() < kDotFilterLimit)
        strContent = FilterDots(strContent);
    return strContent;
}

// The part's bytes, decoded as its reading says, to a new file. Base64 is
// decoded as it is written: attachments are the large parts of a mail, and
// its decoding cannot fail.
uint32_t WriteDecodedPart(const CMimeBodyInfo& mimeBodyInfo, const CPartReading& reading,
                          std::u16string_view strPath, bool bCreateNew, bool bAttachment,
                          CScratchBuffer& scratch) {
    if (reading.encoding == CPartEncoding::Base64)
        return WriteBase64PartFile(strPath, bCreateNew, EncodedPartText(mimeBodyInfo, reading),
                                   scratch);
    if (reading.encoding == CPartEncoding::Identity)
        return WritePartFile(strPath, bCreateNew, EncodedPartText(mimeBodyInfo, reading));
    // A text body is written as the decoder goes too; an attachment is
    // decoded whole first, since one that cannot be read whole is written
    // as it stands.
    if (reading.encoding == CPartEncoding::QuotedPrintable && !bAttachment)
        return WriteQuotedPrintablePartFile(strPath, bCreateNew,
                                            EncodedPartText(mimeBodyInfo, reading), scratch);
    const mime::String strContent = bAttachment ? AttachmentContent(mimeBodyInfo, reading)
                                                : DecodedPartBytes(mimeBodyInfo, reading);
    return WritePartFile(strPath, bCreateNew, strContent);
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

            dwRet = WriteDecodedPart(*pMimeBodyInfo, ReadPart(*pMimeBodyInfo), FromHostText(szPath),
                                     false, true, m_scratch);
            m_scratch.Trim();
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

        // Decoded as the body's own entity says, the body of a single-part
        // message (nested or not) by its message's own field.
        const DWORD dwRet = WriteDecodedPart(*pMimeBodyInfo, ReadPart(*pMimeBodyInfo),
                                             FromHostText(szPath), true, false, m_scratch);
        m_scratch.Trim();
        return dwRet;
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
