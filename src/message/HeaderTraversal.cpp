// Header fields of each message and part: their kinds, the header list, the
// subject and the date. Addresses go on to AddressTraversal.cpp, content
// fields to ContentTraversal.cpp.
//
// Every header block the body walk meets comes here: the message's own block
// without a part record, and the block of each leaf part of a multipart body
// with that part's record. Fields are handled in the order of the block, so a
// later field of a kind replaces or adds to what an earlier one stored.
#include <new>

#include "decode/AnsiText.h"
#include "decode/MLangRoute.h"
#include "foundation/Text.h"
#include "log/DebugLog.h"
#include "message/CMimeMessage.h"
#include "message/HeaderFields.h"
#include "message/InterfaceEdge.h"
#include "mime/AddressList.h"
#include "mime/Base64.h"
#include "mime/DateTime.h"
#include "mime/DispositionType.h"
#include "mime/Field.h"
#include "mime/FieldBody.h"
#include "mime/Headers.h"
#include "mime/MediaType.h"
#include "mime/Text.h"
#include "mime/TransferEncodingType.h"

uint32_t HeaderFieldKind(std::string_view strFieldName, bool bBodyPart) {
    struct Entry {
        const char* szName;
        uint32_t dwKind;
    };
    static constexpr Entry kKinds[] = {
        {"SENDER", kFieldSender},   {"REPLY-TO", kFieldReplyTo}, {"FROM", kFieldFrom},
        {"TO", kFieldReceiver},     {"CC", kFieldReceiver},      {"BCC", kFieldReceiver},
        {"SUBJECT", kFieldSubject}, {"DATE", kFieldDate},
    };
    for (const Entry& entry : kKinds) {
        if (mime::Strcasecmp(strFieldName, entry.szName) == 0)
            return entry.dwKind;
    }
    return bBodyPart ? kFieldPartOther : kFieldOther;
}

std::u16string UpperCaseHeaderName(std::u16string_view strName) {
    return foundation::AsciiUpper(strName);
}

CConversion ConvertHeaderText(std::string_view strText, std::u16string* pstrText) {
    try {
        std::u16string strWide;
        if (!ConvertUnicode(strText, &strWide))
            return CConversion::Failed;
        *pstrText = std::move(strWide);
        return CConversion::Converted;
    } catch (const std::bad_alloc&) {
        return CConversion::NoMemory;
    }
}

void LogTraverseHeadersNoRecord() {
    PELLORI_LOG(kMessageSource, "NULL == pMimeInfo");
    PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::TraverseHeaders NULL == pMimeInfo");
}

namespace {

// The repair of a subject word that the library could not read as an
// encoded word although it holds one ("=?charset?B?...?=" with a broken
// charset, for example): everything after the first "?B?" is taken as base64,
// the '?' and '=' of the word's delimiters and padding left out.
mime::String RepairBase64Word(const mime::String& strDecoded, size_t nMarker) {
    mime::String strBase64;
    for (size_t i = nMarker + 3; i < strDecoded.size(); ++i) {
        if (strDecoded[i] != '?' && strDecoded[i] != '=')
            strBase64.push_back(strDecoded[i]);
    }
    mime::Base64Decoder decoder;
    return decoder.decode(strBase64);
}

}  // namespace

void CMimeMessage::TraverseHeaders(CMimeInfo* pMimeInfo, mime::Headers* pHeaders,
                                   CMimeBodyInfo* pMimeBodyInfo) {
    // Without a record every field logs and is skipped in TraverseField.
    if (pMimeInfo == nullptr)
        LogTraverseHeadersNoRecord();
    if (pHeaders == nullptr)
        return;
    const int nFields = pHeaders->numFields();
    for (int i = 0; i < nFields; ++i) {
        TraverseField(pMimeInfo, &pHeaders->fieldAt(i), pMimeBodyInfo);
    }
}

void CMimeMessage::TraverseField(CMimeInfo* pMimeInfo, mime::Field* pField,
                                 CMimeBodyInfo* pMimeBodyInfo) {
    if (pMimeInfo == nullptr) {
        LogTraverseHeadersNoRecord();
        return;
    }
    if (pField == nullptr)
        return;
    // A field of a part's header block must come with the part's record:
    // without one its content fields would land in no part.
    if (pField->parent() != pMimeInfo->m_pRootHeaders && pMimeBodyInfo == nullptr) {
        PELLORI_LOG(kMessageSource, "NULL == pMimeBodyInfo");
        PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::TraverseField NULL == pMimeBodyInfo");
        return;
    }

    const mime::String strFieldName = mime::upperCased(pField->fieldName());
    const uint32_t dwKind = HeaderFieldKind(strFieldName, pMimeBodyInfo != nullptr);
    mime::FieldBody& fieldBody = pField->fieldBody();

    // Once the walk has met a nested message, the fields that follow belong
    // to parts after it; the nested message has a list of its own.
    if (pMimeInfo->m_bNestedMessage == 0) {
        SetHeaderValue(pMimeInfo, strFieldName, mime::String(fieldBody.getString()));
    }

    // The class of the field body decides, as the library gave it by name.
    switch (fieldBody.class_().id()) {
        case mime::ClassId::AddressList:
            TraverseAddressList(pMimeInfo, dwKind, pMimeBodyInfo,
                                static_cast<mime::AddressList*>(&fieldBody));
            break;
        case mime::ClassId::DateTime:
            // Only the message's own Date counts; a part's Date says nothing
            // about when the mail was sent.
            if (pMimeBodyInfo == nullptr) {
                const auto& date = static_cast<const mime::DateTime&>(fieldBody);
                pMimeInfo->m_tDate = date.asCalendarTime();
                pMimeInfo->m_strDate = foundation::AsciiToWide(
                    foundation::Format("%d-%d-%d %d:%d:%d", date.year(), date.month(), date.day(),
                                       date.hour(), date.minute(), date.second()));
            }
            break;
        case mime::ClassId::DispositionType:
            TraverseDispositionType(pMimeInfo, dwKind, pMimeBodyInfo,
                                    static_cast<mime::DispositionType*>(&fieldBody));
            break;
        case mime::ClassId::Mailbox:
            TraverseMailbox(pMimeInfo, dwKind, pMimeBodyInfo,
                            static_cast<mime::Mailbox*>(&fieldBody));
            break;
        case mime::ClassId::MailboxList:
            TraverseMailboxList(pMimeInfo, dwKind, pMimeBodyInfo,
                                static_cast<mime::MailboxList*>(&fieldBody));
            break;
        case mime::ClassId::MediaType:
            TraverseMediaType(pMimeInfo, dwKind, pMimeBodyInfo,
                              static_cast<mime::MediaType*>(&fieldBody));
            break;
        case mime::ClassId::Text:
            DecodeText(pMimeInfo, dwKind, pMimeBodyInfo, static_cast<mime::Text*>(&fieldBody));
            break;
        case mime::ClassId::TransferEncodingType:
            TraverseTransferEncoding(pMimeInfo, dwKind, pMimeBodyInfo,
                                     static_cast<mime::TransferEncodingType*>(&fieldBody));
            break;
        default:
            if (pMimeBodyInfo != nullptr &&
                strFieldName.find("CONTENT-DESCRIPTION") != mime::npos) {
                TraverseDescription(pMimeBodyInfo, &fieldBody);
            }
            break;
    }
}

void CMimeMessage::SetHeaderValue(CMimeInfo* pMimeInfo, const mime::String& strField,
                                  const mime::String& strValue) {
    if (pMimeInfo == nullptr) {
        PELLORI_LOG(kMessageSource, "NULL == szValue");
        PELLORI_LOG(kMessageSource, "[Error] SetHeaderValue");
        return;
    }
    // A part that is empty or does not convert stays empty; a field without
    // a name cannot be looked up and is not recorded.
    CHeaderValue headerValue;
    if (ConvertHeaderText(strField, &headerValue.m_strField) == CConversion::NoMemory) {
        PELLORI_LOG(kMessageSource, "NULL == pszTmpField");
        PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::SetHeaderValue -> not allocate memory");
        return;
    }
    if (ConvertHeaderText(strValue, &headerValue.m_strValue) == CConversion::NoMemory) {
        PELLORI_LOG(kMessageSource, "NULL == pszTmpValue");
        PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::SetHeaderValue -> not allocate memory");
        return;
    }
    if (headerValue.m_strField.empty())
        return;
    headerValue.m_strField = UpperCaseHeaderName(headerValue.m_strField);
    try {
        pMimeInfo->m_arrayHeaderValue.push_back(std::move(headerValue));
    } catch (const std::bad_alloc&) {
        PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::SetHeaderValue -> not allocate memory");
    }
}

// Only the Subject fields of the message's own header block are decoded. The
// raw words of those fields are kept in the message's own record, so that
// the subject getter, when it decodes the raw subject once more, decodes this
// message's subject and no other field's or message's text.
void CMimeMessage::DecodeText(CMimeInfo* pMimeInfo, DWORD dwKind, CMimeBodyInfo* pMimeBodyInfo,
                              mime::Text* pText) {
    if (pText == nullptr)
        return;
    if (pMimeInfo == nullptr) {
        LogTraverseHeadersNoRecord();
        return;
    }
    if (dwKind != kFieldSubject || pMimeBodyInfo != nullptr)
        return;

    const int nWords = pText->numEncodedWords();
    for (int i = 0; i < nWords; ++i) {
        const mime::EncodedWord& word = pText->encodedWordAt(i);
        try {
            pMimeInfo->m_strRawSubject += word.getString();
            const mime::String& strDecoded = word.decodedText();
            if (strDecoded.empty())
                continue;

            // Each word is read by its own raw text: a word that does not
            // name ISO-2022-JP takes the default route even after one that
            // did.
            std::u16string strWord;
            if (mime::findNoCase(word.getString(), "ISO-2022-JP") != mime::npos) {
                // Kept per message: another message of the mail may still
                // need its raw subject read as its body's character set.
                m_bIso2022JpSubject = 1;
                pMimeInfo->m_bIso2022JpSubject = 1;
                if (!ConvertISO2022JPByMLang(strDecoded, &strWord))
                    continue;
            } else {
                const size_t nMarker = strDecoded.find("?B?");
                const mime::String strBytes =
                    nMarker == mime::npos ? strDecoded : RepairBase64Word(strDecoded, nMarker);
                const CConversion conversion = ConvertHeaderText(strBytes, &strWord);
                if (conversion == CConversion::NoMemory)
                    throw std::bad_alloc();
                if (conversion == CConversion::Failed)
                    continue;
            }
            pMimeInfo->m_strSubject += strWord;
        } catch (const std::bad_alloc&) {
            // What was appended so far stays; the rest of the field is lost.
            PELLORI_LOG(kMessageSource, "NULL == pszTmp");
            return;
        }
    }
}
