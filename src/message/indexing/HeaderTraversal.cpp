// Header fields of each message and part: their kinds, the header list, the
// subject and the date. Addresses go on to AddressTraversal.cpp, content
// fields to ContentTraversal.cpp.
//
// Every header block the body walk meets comes here: the message's own block
// without a part record, and the block of each leaf part of a multipart body
// with that part's record. Fields are handled in the order of the block, so a
// later field of a kind replaces or adds to what an earlier one stored.
#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "decode/AnsiText.h"
#include "decode/CharsetText.h"
#include "decode/MLangRoute.h"
#include "foundation/Text.h"
#include "log/DebugLog.h"
#include "message/edge/InterfaceEdge.h"
#include "message/frame/CMimeMessage.h"
#include "message/indexing/HeaderFields.h"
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
        std::string_view strName;
        uint32_t dwKind;
    };
    static constexpr Entry kKinds[] = {
        {"SENDER", kFieldSender},   {"REPLY-TO", kFieldReplyTo}, {"FROM", kFieldFrom},
        {"TO", kFieldReceiver},     {"CC", kFieldReceiver},      {"BCC", kFieldReceiver},
        {"SUBJECT", kFieldSubject}, {"DATE", kFieldDate},
    };
    for (const Entry& entry : kKinds) {
        if (mime::EqualsNoCase(strFieldName, entry.strName))
            return entry.dwKind;
    }
    return bBodyPart ? kFieldPartOther : kFieldOther;
}

std::u16string UpperCaseHeaderName(std::u16string_view strName) {
    std::u16string strFolded(strName);
    FoldHeaderName(strFolded);
    return strFolded;
}

void FoldHeaderName(std::u16string& strName) {
    for (char16_t& c : strName)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
}

namespace {

// One of the conversions below as a result: *pstrText changes only when the
// text converted, and a conversion without memory for its text says so.
template <class Convert>
CConversion ConversionOf(Convert convert, std::string_view strText, std::u16string* pstrText) {
    try {
        std::u16string strWide;
        if (!convert(strText, &strWide))
            return CConversion::Failed;
        *pstrText = std::move(strWide);
        return CConversion::Converted;
    } catch (const std::bad_alloc&) {
        return CConversion::NoMemory;
    }
}

}  // namespace

CConversion ConvertHeaderText(std::string_view strText, std::u16string* pstrText) {
    using Converter = bool (*)(std::string_view, std::u16string*);
    return ConversionOf(static_cast<Converter>(ConvertUnicode), strText, pstrText);
}

CConversion ConvertRawValue(std::string_view strText, std::u16string* pstrText) {
    return ConversionOf(ConvertRawHeaderText, strText, pstrText);
}

CConversion DecodeHeaderWords(std::string_view strText, std::u16string* pstrText) {
    return ConversionOf(DecodeHeaderText, strText, pstrText);
}

void LogTraverseHeadersNoRecord() {
    PELLORI_LOG(kMessageSource, "NULL == pMimeInfo");
    PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::TraverseHeaders NULL == pMimeInfo");
}

namespace {

bool IsBase64Letter(char c) {
    return mime::isBase64Letter(static_cast<unsigned char>(c));
}

// A broken base64 encoded word inside a plain run: "=?" charset "?B?" and at
// least one base64 letter, which the library did not take for a word (a
// charset with a blank in it, a missing "?=", a line break inside). Only such
// text is repaired; "A?B?" in a sentence or a Q word that holds "?B?" is
// text. Gives the charset, where the word starts and where its base64 starts.
bool FindBrokenBase64Word(std::string_view strText, size_t* pnStart, std::string_view* pCharset,
                          size_t* pnBase64) {
    for (size_t start = strText.find("=?"); start != std::string_view::npos;
         start = strText.find("=?", start + 1)) {
        const size_t nQuestion = strText.find('?', start + 2);
        if (nQuestion == std::string_view::npos || nQuestion == start + 2)
            return false;
        if (nQuestion + 3 > strText.size() || (strText[nQuestion + 1] != 'B' &&
                                                strText[nQuestion + 1] != 'b') ||
            strText[nQuestion + 2] != '?')
            continue;
        const size_t nBase64 = nQuestion + 3;
        if (nBase64 >= strText.size() || !IsBase64Letter(strText[nBase64]))
            continue;
        *pnStart = start;
        *pCharset = strText.substr(start + 2, nQuestion - start - 2);
        *pnBase64 = nBase64;
        return true;
    }
    return false;
}

// The repair of a broken base64 word: its base64 letters (blanks and line
// breaks inside skipped) are decoded and read in the charset it names; the
// text before the word and after its end stays text.
bool RepairBase64Word(std::string_view strText, std::u16string* pstrText) {
    size_t nStart = 0;
    size_t nBase64 = 0;
    std::string_view strCharset;
    if (!FindBrokenBase64Word(strText, &nStart, &strCharset, &nBase64))
        return false;
    mime::String strBase64;
    size_t i = nBase64;
    for (; i < strText.size(); ++i) {
        const char c = strText[i];
        if (IsBase64Letter(c))
            strBase64.push_back(c);
        else if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            break;
    }
    while (i < strText.size() && strText[i] == '=') ++i;
    if (strText.compare(i, 2, "?=") == 0)
        i += 2;
    std::u16string strBefore;
    std::u16string strWord;
    std::u16string strAfter;
    if (!ConvertRawHeaderText(strText.substr(0, nStart), &strBefore) ||
        !ConvertCharsetOrAnsi(strCharset, mime::Base64Decoder().decode(strBase64), &strWord) ||
        !ConvertRawHeaderText(strText.substr(i), &strAfter))
        return false;
    *pstrText = strBefore + strWord + strAfter;
    return true;
}

// The runs of a subject's words: adjacent encoded words of one charset
// (other than ISO-2022-JP, which takes its own route word by word) joined,
// so that a character split between two words survives.
struct CSubjectRun {
    mime::String strCharset;
    mime::String strBytes;
    bool bEncoded = false;
    bool bIso2022Jp = false;
};

}  // namespace

void CMimeMessage::TraverseHeaders(CMimeInfo* pMimeInfo, mime::Headers* pHeaders,
                                   CMimeBodyInfo* pMimeBodyInfo) {
    // Without a record every field logs and is skipped in TraverseField.
    if (pMimeInfo == nullptr)
        LogTraverseHeadersNoRecord();
    if (pHeaders == nullptr)
        return;
    const int nFields = pHeaders->numFields();
    // The header list takes a record of each field: it grows once here,
    // geometrically still, rather than field by field. A field's name and
    // value never take more bytes than the block's text holds.
    if (pMimeInfo != nullptr && pMimeInfo->m_bNestedMessage == 0) {
        try {
            pMimeInfo->m_headerValues.reserve(static_cast<size_t>(nFields),
                                              pHeaders->getString().size());
        } catch (const std::bad_alloc&) {
            // Each record then tries on its own, as it would have.
        }
    }
    for (int i = 0; i < nFields; ++i) {
        TraverseField(pMimeInfo, &pHeaders->fieldAt(i), pMimeBodyInfo);
    }
}

namespace {

void AppendDecimal(std::u16string& strText, int nValue) {
    if (nValue < 0) {
        strText += u'-';
    }
    // The digits of the magnitude, last first; INT_MIN has one.
    char16_t digits[12];
    size_t nDigits = 0;
    unsigned int nMagnitude =
        nValue < 0 ? 0u - static_cast<unsigned int>(nValue) : static_cast<unsigned int>(nValue);
    do {
        digits[nDigits++] = static_cast<char16_t>(u'0' + nMagnitude % 10);
        nMagnitude /= 10;
    } while (nMagnitude != 0);
    while (nDigits > 0) strText += digits[--nDigits];
}

}  // namespace

std::u16string DateText(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
    std::u16string strText;
    strText.reserve(20);
    AppendDecimal(strText, nYear);
    strText += u'-';
    AppendDecimal(strText, nMonth);
    strText += u'-';
    AppendDecimal(strText, nDay);
    strText += u' ';
    AppendDecimal(strText, nHour);
    strText += u':';
    AppendDecimal(strText, nMinute);
    strText += u':';
    AppendDecimal(strText, nSecond);
    return strText;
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

    // Upper-cased on the stack: names longer than this are rare.
    char szName[64];
    mime::String strLongName;
    std::string_view strFieldName;
    const mime::String& strWritten = pField->fieldName();
    if (strWritten.size() <= sizeof szName) {
        for (size_t i = 0; i < strWritten.size(); ++i)
            szName[i] = mime::toUpperAscii(strWritten[i]);
        strFieldName = std::string_view(szName, strWritten.size());
    } else {
        strLongName = mime::upperCased(strWritten);
        strFieldName = strLongName;
    }
    const uint32_t dwKind = HeaderFieldKind(strFieldName, pMimeBodyInfo != nullptr);
    mime::FieldBody& fieldBody = pField->fieldBody();

    // Once the walk has met a nested message, the fields that follow belong
    // to parts after it; the nested message has a list of its own.
    if (pMimeInfo->m_bNestedMessage == 0) {
        SetHeaderValue(pMimeInfo, strFieldName, fieldBody.getString());
    }

    // The class of the field body decides, as the library gave it by name.
    switch (fieldBody.class_().id()) {
        case mime::ClassId::AddressList:
            TraverseAddressList(pMimeInfo, dwKind, pMimeBodyInfo,
                                static_cast<mime::AddressList*>(&fieldBody));
            break;
        case mime::ClassId::DateTime: {
            // Only the message's own Date counts; a part's Date says nothing
            // about when the mail was sent. A Resent-Date is the time of a
            // resend: it stands for the date only when there is no Date.
            const bool bDateField = mime::EqualsNoCase(strFieldName, "DATE");
            if (pMimeBodyInfo == nullptr &&
                (bDateField || pMimeInfo->m_bDateFromDateField == 0)) {
                if (bDateField)
                    pMimeInfo->m_bDateFromDateField = 1;
                const auto& date = static_cast<const mime::DateTime&>(fieldBody);
                pMimeInfo->m_tDate = date.asCalendarTime();
                pMimeInfo->m_strDate = DateText(date.year(), date.month(), date.day(),
                                                date.hour(), date.minute(), date.second());
            }
            break;
        }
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

void CMimeMessage::SetHeaderValue(CMimeInfo* pMimeInfo, std::string_view strField,
                                  std::string_view strValue) {
    if (pMimeInfo == nullptr) {
        PELLORI_LOG(kMessageSource, "NULL == szValue");
        PELLORI_LOG(kMessageSource, "[Error] SetHeaderValue");
        return;
    }
    // A field without a name cannot be looked up and is not recorded. The
    // name and the value are kept as bytes and read as wide text when a host
    // asks for the field (FindHeaderValue), by the same conversions.
    if (strField.empty())
        return;
    try {
        pMimeInfo->m_headerValues.Add(strField, strValue);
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

    std::vector<CSubjectRun> runs;
    try {
        const int nWords = pText->numEncodedWords();
        for (int i = 0; i < nWords; ++i) {
            const mime::EncodedWord& word = pText->encodedWordAt(i);
            pMimeInfo->m_strRawSubject += word.getString();
            const mime::String& strDecoded = word.decodedText();
            if (strDecoded.empty())
                continue;
            CSubjectRun run;
            run.bEncoded = word.isEncoded();
            run.strCharset = word.charset();
            run.strBytes = strDecoded;
            // Each word is read by its own raw text: a word that does not
            // name ISO-2022-JP takes its own route even after one that did.
            run.bIso2022Jp = mime::findNoCase(word.getString(), "ISO-2022-JP") != mime::npos;
            if (run.bEncoded && !run.bIso2022Jp && !runs.empty() && runs.back().bEncoded &&
                !runs.back().bIso2022Jp &&
                mime::EqualsNoCase(runs.back().strCharset, run.strCharset)) {
                runs.back().strBytes += run.strBytes;
            } else {
                runs.push_back(std::move(run));
            }
        }
    } catch (const std::bad_alloc&) {
        PELLORI_LOG(kMessageSource, "NULL == pszTmp");
        return;
    }

    for (const CSubjectRun& run : runs) {
        try {
            std::u16string strWord;
            if (run.bIso2022Jp) {
                // Kept per message: another message of the mail may still
                // need its raw subject read as its body's character set.
                m_bIso2022JpSubject = 1;
                pMimeInfo->m_bIso2022JpSubject = 1;
                if (!ConvertISO2022JPByMLang(run.strBytes, &strWord))
                    continue;
                ReplaceZeros(strWord);
            } else if (run.bEncoded) {
                if (!ConvertCharsetOrAnsi(run.strCharset, run.strBytes, &strWord))
                    continue;
            } else if (!RepairBase64Word(run.strBytes, &strWord) &&
                       !ConvertRawHeaderText(run.strBytes, &strWord)) {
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
