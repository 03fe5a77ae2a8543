// The content fields of a body part's header block into the part's record:
// the charset parameter, the transfer encoding and its flags, the
// disposition (attachment flag and file name) and the description. They all
// need the part's record and the kind of a part's content field; in a
// message's own header block they store nothing, only the header list has
// them.
//
// Where a header block has a field twice, the MIME library reads the part by
// one of them (the one that shows the scanner more). The charset and the
// transfer encoding are taken from that same field, so that the part is
// decoded the way the library reads it.
#include <new>
#include <vector>

#include "decode/AnsiText.h"
#include "decode/EncodedWords.h"
#include "log/DebugLog.h"
#include "message/edge/InterfaceEdge.h"
#include "message/frame/CMimeMessage.h"
#include "message/indexing/HeaderFields.h"
#include "mime/DispositionType.h"
#include "mime/Field.h"
#include "mime/FieldBody.h"
#include "mime/Headers.h"
#include "mime/MediaType.h"
#include "mime/Parameter.h"
#include "mime/TransferEncodingType.h"

namespace {

// The header block that holds a field body, or none.
const mime::Headers* HeadersOf(const mime::FieldBody& fieldBody, const mime::Field** ppField) {
    *ppField = mime::node_cast<mime::Field>(fieldBody.parent());
    return *ppField != nullptr ? mime::node_cast<mime::Headers>((*ppField)->parent()) : nullptr;
}

// False when the field body belongs to a field that the library passed over
// for another of the same name.
bool IsChosenContentType(const mime::MediaType& mediaType) {
    const mime::Field* pField = nullptr;
    const mime::Headers* pHeaders = HeadersOf(mediaType, &pField);
    if (pHeaders == nullptr)
        return true;
    const mime::Field* pChosen = pHeaders->chosenContentType();
    return pChosen == nullptr || pChosen == pField;
}

bool IsChosenTransferEncoding(const mime::TransferEncodingType& encoding) {
    const mime::Field* pField = nullptr;
    const mime::Headers* pHeaders = HeadersOf(encoding, &pField);
    if (pHeaders == nullptr)
        return true;
    const mime::Field* pChosen = pHeaders->chosenTransferEncoding();
    return pChosen == nullptr || pChosen == pField;
}

}  // namespace

void CMimeMessage::TraverseMediaType(CMimeInfo* pMimeInfo, DWORD dwKind,
                                     CMimeBodyInfo* pMimeBodyInfo, mime::MediaType* pMediaType) {
    if (pMimeInfo == nullptr)
        LogTraverseHeadersNoRecord();
    if (pMediaType == nullptr || !IsChosenContentType(*pMediaType))
        return;
    // The type and subtype themselves are the body walk's; here only the
    // parameters count.
    const int nParameters = pMediaType->numParameters();
    for (int i = 0; i < nParameters; ++i) {
        TraverseParameter(pMimeInfo, dwKind, pMimeBodyInfo, &pMediaType->parameterAt(i));
    }
}

void CMimeMessage::TraverseParameter(CMimeInfo* pMimeInfo, DWORD dwKind,
                                     CMimeBodyInfo* pMimeBodyInfo, mime::Parameter* pParameter) {
    if (pMimeInfo == nullptr)
        LogTraverseHeadersNoRecord();
    if (pParameter == nullptr || pParameter->getString().empty())
        return;
    // The whole parameter, name and value as written, is what the body text
    // operations test for a character set ("CHARSET=ISO-2022-JP").
    if (pMimeBodyInfo == nullptr || dwKind != kFieldPartOther ||
        mime::findNoCase(pParameter->getString(), "CHARSET") == mime::npos) {
        return;
    }
    const mime::String strParameter = mime::upperCased(pParameter->getString());
    if (ConvertHeaderText(strParameter, &pMimeBodyInfo->m_strCharset) == CConversion::NoMemory) {
        PELLORI_LOG(kMessageSource, "NULL == pszTmp");
        PELLORI_LOG(kMessageSource,
                    "[Error] CMimeMessage::TraverseParameter Can not allocate Memory");
    }
}

void CMimeMessage::TraverseTransferEncoding(CMimeInfo* pMimeInfo, DWORD dwKind,
                                            CMimeBodyInfo* pMimeBodyInfo,
                                            mime::TransferEncodingType* pTransferEncoding) {
    if (pMimeInfo == nullptr)
        LogTraverseHeadersNoRecord();
    if (pMimeBodyInfo == nullptr || pTransferEncoding == nullptr ||
        pTransferEncoding->type().empty() || !IsChosenTransferEncoding(*pTransferEncoding)) {
        return;
    }
    if (dwKind != kFieldPartOther)
        return;
    const mime::String strEncoding = mime::upperCased(pTransferEncoding->type());
    if (ConvertHeaderText(strEncoding, &pMimeBodyInfo->m_strTransferEncoding) ==
        CConversion::NoMemory) {
        PELLORI_LOG(kMessageSource, "NULL == pszTmp");
        PELLORI_LOG(kMessageSource,
                    "[Error] CMimeMessage::TraverseParameter Can not allocate Memory");
    }
    // The flags go with the token even when its text could not be kept.
    if (strEncoding.find("BASE64") != mime::npos) {
        pMimeBodyInfo->m_bBase64 = 1;
    } else if (strEncoding.find("QUOTED-PRINTABLE") != mime::npos) {
        pMimeBodyInfo->m_bQuotedPrintable = 1;
    }
}

void CMimeMessage::TraverseDispositionType(CMimeInfo* pMimeInfo, DWORD dwKind,
                                           CMimeBodyInfo* pMimeBodyInfo,
                                           mime::DispositionType* pDispositionType) {
    if (pMimeInfo == nullptr)
        LogTraverseHeadersNoRecord();
    if (pMimeBodyInfo == nullptr) {
        // A Content-Disposition of the message itself: a single-part message
        // is always its own text body.
        PELLORI_LOG(kMessageSource, "[Info] NULL == pMimeBodyInfo");
        return;
    }
    if (pDispositionType == nullptr)
        return;

    // The raw name is kept for the attachment-name getter, which asks the
    // conversion library first when it is installed; the walk reads the
    // name's words in the character sets they name.
    NameAttachment(dwKind, pMimeBodyInfo, pDispositionType->filename(), true);
}

void CMimeMessage::NameAttachment(DWORD dwKind, CMimeBodyInfo* pMimeBodyInfo,
                                  const mime::String& strRawFileName, bool bDisposition) {
    mime::String strFileName = strRawFileName;
    DecodeEncodedWords(strFileName);
    pMimeBodyInfo->m_strRawFileName = strRawFileName;

    // Without a name the part is still an attachment: it is named after its
    // description when one is known, else "Unknown".
    const bool bFromDescription = strFileName.empty() && !pMimeBodyInfo->m_strDescription.empty();
    if (strFileName.empty() && !bFromDescription) {
        if (bDisposition)
            PELLORI_LOG(kMessageSource,
                        "[INFO] CMimeMessage::TraverseDispositionType filename() is empty()");
        if (dwKind == kFieldPartOther)
            strFileName = "Unknown";
    }
    if (dwKind != kFieldPartOther)
        return;

    // The part keeps its media type: the disposition says how to show the
    // part, not what it is.
    if (bFromDescription) {
        // The description's own wide text: no ANSI round trip that would
        // turn its characters outside the code page into '?'.
        pMimeBodyInfo->m_strFileName = pMimeBodyInfo->m_strDescription;
    } else if (DecodeHeaderWords(strRawFileName.empty() ? strFileName : strRawFileName,
                                 &pMimeBodyInfo->m_strFileName) == CConversion::NoMemory) {
        PELLORI_LOG(kMessageSource, "NULL != pszTmp");
        PELLORI_LOG(kMessageSource,
                    "[Error] CMimeMessage::TraverseDispositionType Can not allocate Memory");
    }
    pMimeBodyInfo->m_bAttachment = 1;
}

void CMimeMessage::TraverseDescription(CMimeBodyInfo* pMimeBodyInfo, mime::FieldBody* pFieldBody) {
    if (pMimeBodyInfo == nullptr || pFieldBody == nullptr) {
        PELLORI_LOG(kMessageSource, "NULL == pMimeBodyInfo");
        PELLORI_LOG(kMessageSource,
                    "[Error] CMimeMessage::TraverseDescription NULL == pMimeBodyInfo");
        return;
    }
    // Its encoded words read in the character sets they name, as readers
    // show it.
    const std::string_view strText = pFieldBody->getString();
    if (strText.empty())
        return;
    if (DecodeHeaderWords(strText, &pMimeBodyInfo->m_strDescription) == CConversion::NoMemory) {
        PELLORI_LOG(kMessageSource, "NULL == pszTmp");
        PELLORI_LOG(kMessageSource,
                    "[Error] CMimeMessage::TraverseDescription Can not allocate Memory");
    }
}
