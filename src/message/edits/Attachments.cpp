// Attachment removal (scheduled for the next save) and replacement (at
// once, in the tree).
//
// A replacement changes the part's body, its transfer encoding and, when a
// new name is given, its name and file name; nothing else of the part, and
// nothing of the other parts. The records keep describing the mail as it was
// parsed.
//
// Rules that keep the mail and the records true:
// - the part's old contents (the parts of a multipart body, the message of a
//   forwarded mail) are kept until Close rather than destroyed, since records
//   point into them;
// - a part is looked for by its name parameter and by its file name, first
//   among the direct parts of the message's body and then deeper (a signed
//   mail holds its attachments one level down), so that an attachment the
//   host names is found wherever the message holds it; an attachment that
//   no parameter names is found by the name the host was given for it;
// - the new content is read whole before anything changes: a file that
//   cannot be read leaves the part as it was and the call fails;
// - a part without a Content-Type or Content-Disposition field gets none: a
//   lookup never adds a field, and a new name goes only where a name was.
#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decode/AnsiText.h"
#include "decode/CharsetText.h"
#include "decode/EncodedWords.h"
#include "decode/LibraryRoute.h"
#include "foundation/Text.h"
#include "log/DebugLog.h"
#include "message/edge/InterfaceEdge.h"
#include "message/edits/PartLocation.h"
#include "message/frame/CMimeMessage.h"
#include "message/frame/FileReading.h"
#include "mime/Base64.h"
#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/DispositionType.h"
#include "mime/Headers.h"
#include "mime/MediaType.h"
#include "mime/Message.h"
#include "mime/TransferEncodingType.h"

namespace {

// A host's buffer length is 64-bit; the content it names is held whole.
static_assert(sizeof(size_t) >= sizeof(uint64_t));

void LogNoName() {
    PELLORI_LOG(kMessageSource, "NULL == szName");
}

// The part's Content-Type and Content-Disposition field bodies, or none when
// it has no such field: a lookup must not add one. Where the mail has a field
// twice, the one the parser chose.
mime::MediaType* ExistingContentType(mime::Entity& part) {
    mime::Headers& headers = part.headers();
    return headers.hasContentType() ? &headers.contentType() : nullptr;
}

mime::DispositionType* ExistingDisposition(mime::Entity& part) {
    mime::Headers& headers = part.headers();
    return headers.hasContentDisposition() ? &headers.contentDisposition() : nullptr;
}

// An ASCII text and a wide text equal without regard to ASCII letter case.
bool AsciiEqualsIgnoreCase(std::string_view strAscii, std::u16string_view strWide) {
    if (strAscii.size() != strWide.size())
        return false;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; };
    for (size_t i = 0; i < strAscii.size(); ++i)
        if (lower(static_cast<char16_t>(strAscii[i])) != lower(strWide[i]))
            return false;
    return true;
}

bool IsPlainName(const mime::String& strRawName) {
    return std::all_of(strRawName.begin(), strRawName.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
           strRawName.find("=?") == mime::String::npos;
}

// Every reading of a raw name (a parameter's value) that the host may have
// been given: by the conversion library, as the walk reads it (words in the
// charsets they name, how it names an attachment when the library is
// absent), as bytes of the ANSI code page, or with its encoded words undone
// and their bytes read in the ANSI code page (how names were read before).
// A plain name (ASCII without encoded words) reads as itself in every ANSI
// code page and needs no conversion.
std::vector<std::u16string> NameReadings(const mime::String& strRawName) {
    std::vector<std::u16string> arrayReading;
    if (strRawName.empty())
        return arrayReading;  // an empty name matches nothing
    if (IsPlainName(strRawName)) {
        arrayReading.emplace_back(strRawName.begin(), strRawName.end());
        return arrayReading;
    }
    // Only a name with an encoded word has a reading of its own character
    // set (and only then is the conversion library loaded for it).
    if (strRawName.find("=?") != mime::String::npos) {
        std::u16string strConverted = ConvertEncodedWord(strRawName);
        if (!strConverted.empty())
            arrayReading.push_back(std::move(strConverted));
    }
    std::u16string strRead;
    if (DecodeHeaderText(strRawName, &strRead))
        arrayReading.push_back(std::move(strRead));
    std::u16string strAnsi;
    if (ConvertUnicode(strRawName, &strAnsi))
        arrayReading.push_back(std::move(strAnsi));
    mime::String strDecoded = strRawName;
    DecodeEncodedWords(strDecoded);
    std::u16string strDecodedAnsi;
    if (strDecoded != strRawName && ConvertUnicode(strDecoded, &strDecodedAnsi))
        arrayReading.push_back(std::move(strDecodedAnsi));
    return arrayReading;
}

// True when the raw name reads as strName, in any letter case, in one of its
// readings.
bool NameMatches(const mime::String& strRawName, const std::u16string& strName) {
    // The plain name compared as it stands: no text is made for it, which
    // keeps a search through thousands of parts fast.
    if (IsPlainName(strRawName))
        return !strRawName.empty() && AsciiEqualsIgnoreCase(strRawName, strName);
    for (const std::u16string& strReading : NameReadings(strRawName))
        if (foundation::EqualsIgnoreCase(strReading, strName))
            return true;
    return false;
}

bool PartHasName(mime::BodyPart& part, const std::u16string& strName) {
    if (const mime::MediaType* pType = ExistingContentType(part))
        if (NameMatches(pType->name(), strName))
            return true;
    if (const mime::DispositionType* pDisposition = ExistingDisposition(part))
        if (NameMatches(pDisposition->filename(), strName))
            return true;
    return false;
}

// Every reading of each of the part's names, for the index of names: a
// name the host gives matches the part only when it equals one of them.
void PartNameReadings(mime::BodyPart& part, std::vector<std::u16string>* pReadings) {
    const auto add = [pReadings](const mime::String& strRaw) {
        for (std::u16string& strReading : NameReadings(strRaw))
            pReadings->push_back(std::move(strReading));
    };
    if (const mime::MediaType* pType = ExistingContentType(part))
        add(pType->name());
    if (const mime::DispositionType* pDisposition = ExistingDisposition(part))
        add(pDisposition->filename());
}

// Puts the new content into the part as base64, and the new name (when one
// is given) where the part had a name. The part's old contents that records
// point into go to arrayDetached.
void ReplacePartContent(mime::BodyPart& part, std::string_view strContent,
                        const std::u16string* pstrNewName,
                        std::vector<std::unique_ptr<mime::Node>>& arrayDetached) {
    // The new texts are made before the part is touched.
    mime::String strNewName;
    if (pstrNewName != nullptr) {
        strNewName = MakeUtf8EncodedWord(*pstrNewName);
        // Without the conversion library the name goes as the ANSI code
        // page writes it.
        if (strNewName.empty() &&
            platform::WideToMultiByte(platform::kCpAcp, *pstrNewName, &strNewName) != 0)
            strNewName.clear();
    }
    mime::String strEncoded = mime::Base64Encoder().encode(strContent);
    mime::Body& body = part.body();
    std::unique_ptr<mime::Body> pOldContents;
    if (body.numBodyParts() > 0 || body.message() != nullptr)
        pOldContents = std::make_unique<mime::Body>();
    arrayDetached.reserve(arrayDetached.size() + 1);

    if (!strNewName.empty()) {
        if (mime::MediaType* pType = ExistingContentType(part))
            pType->setName(strNewName);
        if (mime::DispositionType* pDisposition = ExistingDisposition(part))
            pDisposition->setFilename(strNewName);
    }
    // A field that says base64 already keeps its bytes.
    mime::TransferEncodingType& encoding = part.headers().contentTransferEncoding();
    if (encoding.asEnum() != mime::TransferEncodingType::BASE64)
        encoding.fromEnum(mime::TransferEncodingType::BASE64);
    if (pOldContents != nullptr) {
        // The records of the old parts (and of a forwarded mail's message)
        // point into them: they move to a body of their own and stay.
        *pOldContents = std::move(body);
        arrayDetached.push_back(std::move(pOldContents));
    }
    body.setString(std::move(strEncoded));
}

}  // namespace

// ---------------------------------------------------------------- removal

CMimeMessage::DWORD CMimeMessage::DeleteAttachment(DWORD nIndex, int32_t dwMailIndex) {
    return Guarded("DeleteAttachment", DWORD{0}, [&]() -> DWORD {
        if (!IsMailIndexInRange(static_cast<DWORD>(dwMailIndex)))
            return PELLORI_ERROR_BAD_ARGUMENTS;
        if (!DeleteAttachmentFile(static_cast<int32_t>(nIndex), dwMailIndex)) {
            PELLORI_LOG(kMessageSource,
                        "[Error] DeleteAttachmentFile() Function Call Fail occurred");
            return 0;
        }
        return 1;
    });
}

bool CMimeMessage::DeleteAttachmentFile(int32_t nIndex, int32_t dwMailIndex) {
    CMimeInfo* pMimeInfo = LookupMimeInfo(static_cast<DWORD>(dwMailIndex));
    CMimeBodyInfo* pMimeBodyInfo = nullptr;
    if (pMimeInfo != nullptr) {
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= pMimeInfo->m_arrayAttachmentBody.size())
            PELLORI_LOG(kMessageSource, "(int)dwIndex >= m_arrayAttachmentBody.GetSize()");
        else
            pMimeBodyInfo = pMimeInfo->m_arrayAttachmentBody[static_cast<size_t>(nIndex)];
    }
    if (pMimeBodyInfo == nullptr || pMimeBodyInfo->m_bAttachment == 0) {
        PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::SaveAs dwRet");
        return false;
    }
    // One entry per attachment, newest first; scheduling it again changes
    // nothing. The part's flag is set exactly when its entry is made, so it
    // tells whether the list holds one without a search of the list.
    if (pMimeBodyInfo->m_bChangeScheduled == 0) {
        CAttachmentChange change;
        change.m_nIndex = static_cast<uint32_t>(nIndex);
        change.m_dwMailIndex = static_cast<uint32_t>(dwMailIndex);
        pMimeInfo->m_arrayAttachmentChange.push_front(change);
    }
    pMimeBodyInfo->m_bChangeScheduled = 1;
    return true;
}

// ------------------------------------------------------------ replacement

CMimeMessage::DWORD CMimeMessage::ReplaceAttachmentData(int32_t nIndex, const char* pBuffer,
                                                        uint64_t nLength, const WCHAR* szName,
                                                        int32_t dwMailIndex) {
    // Through the table, as a host would call it.
    IMimeMessage& table = *this;
    return table.ReplaceAttachmentFromBuffer(nIndex, pBuffer, nLength, szName, nullptr,
                                             dwMailIndex);
}

CMimeMessage::DWORD CMimeMessage::ReplaceAttachmentFromBuffer(int32_t nIndex, const char* pBuffer,
                                                              uint64_t nLength, const WCHAR* szName,
                                                              const WCHAR* szNewName,
                                                              int32_t dwMailIndex) {
    return Guarded("ReplaceAttachmentFromBuffer", DWORD{0}, [&]() -> DWORD {
        if (!IsMailIndexInRange(static_cast<DWORD>(dwMailIndex)))
            return 0;
        if (pBuffer == nullptr || nLength == 0)
            return 0;
        DWORD dwResult = 0;
        mime::BodyPart* pPart = ReplacementTarget(nIndex, dwMailIndex, szName, &dwResult);
        if (pPart == nullptr)
            return dwResult;
        const std::u16string strNewName = FromHostText(szNewName);
        ReplacePartContent(*pPart, std::string_view(pBuffer, static_cast<size_t>(nLength)),
                           strNewName.empty() ? nullptr : &strNewName, m_arrayDetachedNode);
        if (!strNewName.empty())
            m_namedPartIndex.Renamed(*pPart, PartNameReadings);  // it goes by its new name now
        return 1;
    });
}

CMimeMessage::DWORD CMimeMessage::ReplaceAttachmentFile(int32_t nIndex, const WCHAR* szPath,
                                                        const WCHAR* szName, int32_t dwMailIndex) {
    return Guarded("ReplaceAttachmentFile", DWORD{0}, [&]() -> DWORD {
        if (!IsMailIndexInRange(static_cast<DWORD>(dwMailIndex)))
            return 0;
        const std::u16string strPath = FromHostText(szPath);
        if (strPath.empty()) {
            PELLORI_LOG(kMessageSource, "NULL == szPath");
            return 0;
        }
        DWORD dwResult = 0;
        mime::BodyPart* pPart = ReplacementTarget(nIndex, dwMailIndex, szName, &dwResult);
        if (pPart == nullptr)
            return dwResult;
        // The part keeps its content unless the new one was read whole.
        mime::String strContent;
        if (ReadFileContent(strContent, strPath) != PELLORI_ERROR_SUCCESS)
            return 0;
        ReplacePartContent(*pPart, strContent, nullptr, m_arrayDetachedNode);
        return 1;
    });
}

mime::BodyPart* CMimeMessage::ReplacementTarget(int32_t nIndex, int32_t dwMailIndex,
                                                const WCHAR* szName, DWORD* pdwResult) {
    *pdwResult = 0;
    const std::u16string strName = FromHostText(szName);
    if (strName.empty()) {
        LogNoName();
        return nullptr;
    }
    CMimeInfo* pMimeInfo = ReplacementRecord(nIndex, dwMailIndex);
    if (pMimeInfo == nullptr)
        return nullptr;
    *pdwResult = 1;
    return FindNamedPart(pMimeInfo, nIndex, dwMailIndex, strName);
}

CMimeInfo* CMimeMessage::ReplacementRecord(int32_t nIndex, int32_t dwMailIndex) const {
    CMimeInfo* pMimeInfo = LookupMimeInfo(static_cast<DWORD>(dwMailIndex));
    if (pMimeInfo == nullptr)
        return nullptr;
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= pMimeInfo->m_arrayAttachmentBody.size())
        return nullptr;
    return pMimeInfo;
}

mime::BodyPart* CMimeMessage::FindNamedPart(CMimeInfo* pMimeInfo, int32_t nIndex,
                                            int32_t dwMailIndex, const std::u16string& strName) {
    if (pMimeInfo == nullptr || m_pMailMessage == nullptr || nIndex < 0 ||
        static_cast<size_t>(nIndex) >= pMimeInfo->m_arrayAttachmentBody.size())
        return nullptr;
    // The message that holds the attachment, as the mail stands now; for an
    // attachment no longer in the mail, the message the host named, when
    // that one still is. Where nodes stand and which part a name selects
    // come from indexes, so that replacing every attachment stays linear in
    // their number.
    mime::Message* pMessage = nullptr;
    const CMimeBodyInfo* pMimeBodyInfo =
        pMimeInfo->m_arrayAttachmentBody[static_cast<size_t>(nIndex)];
    const CPartLocation* pLocation =
        pMimeBodyInfo != nullptr
            ? m_locationIndex.Find(*m_pMailMessage, pMimeBodyInfo->m_pBodyPart)
            : nullptr;
    const bool bPartInMail = pLocation != nullptr;
    if (bPartInMail)
        pMessage = pLocation->pMessage;
    if (pMessage == nullptr && dwMailIndex >= 0 &&
        static_cast<size_t>(dwMailIndex) < m_arrayMimeInfo.size())
        if (const CPartLocation* pMailLocation = m_locationIndex.Find(
                *m_pMailMessage, m_arrayMimeInfo[static_cast<size_t>(dwMailIndex)]))
            pMessage = pMailLocation->pMessage;
    if (pMessage == nullptr)
        return nullptr;

    mime::Body& body = pMessage->body();
    const int nParts = body.numBodyParts();
    if (nParts == 0)
        return nullptr;
    const uint64_t nStamp = m_pMailMessage->structureStamp();
    if (mime::BodyPart* pPart =
            m_namedPartIndex.FindFirst(body, nStamp, strName, PartNameReadings, PartHasName))
        return pPart;
    if (mime::BodyPart* pPart =
            m_namedPartIndex.FindDeeper(body, nStamp, strName, PartNameReadings, PartHasName))
        return pPart;
    // A part no parameter names (an attachment named after its description
    // or "Unknown") is found by the name the host was given for it, when it
    // is still in the mail.
    if (bPartInMail && foundation::EqualsIgnoreCase(pMimeBodyInfo->m_strFileName, strName))
        return mime::node_cast<mime::BodyPart>(pMimeBodyInfo->m_pBodyPart);
    return nullptr;
}

CMimeMessage::DWORD CMimeMessage::ReadFileContent(mime::String& strContent,
                                                  const std::u16string& strPath) {
    DWORD dwRet = PELLORI_ERROR_SUCCESS;
    try {
        platform::File file;
        dwRet = file.Open(strPath, platform::Access::Read, platform::kShareNone,
                          platform::Disposition::OpenExisting);
        uint64_t nSize = 0;
        if (dwRet == PELLORI_ERROR_SUCCESS)
            dwRet = file.Size(&nSize);
        if (dwRet == PELLORI_ERROR_SUCCESS) {
            mime::String strRead;
            std::vector<char> block(kFileReadBlock);
            dwRet = ReadToEnd(file, nSize, block.data(), &strRead);
            // Only a file read to its end is content: a read that failed half
            // way would put half a file in the mail.
            if (dwRet == PELLORI_ERROR_SUCCESS)
                strContent.append(strRead);
        }
        file.Close();
    } catch (const std::bad_alloc&) {
        dwRet = PELLORI_ERROR_NOT_ENOUGH_MEMORY;
    }
    if (dwRet != PELLORI_ERROR_SUCCESS)
        PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::ReadFileContent dwRet = [%d]",
                    static_cast<int>(dwRet));
    return dwRet;
}
