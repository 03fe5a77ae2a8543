// Subject editing and DecodeWord.
//
// A new subject goes into the message's Subject field at once and into the
// message's record as wide text, so that GetSubject returns it before the
// mail is saved. The field holds it as it stands when it is ASCII, and
// otherwise as RFC 2047 encoded words in UTF-8, one to a folded line: every
// reader then shows the tag and the sender's text, where raw 8-bit bytes in
// the ANSI code page would read right only on machines of that code page.
// The field is written anew by the MIME library, which turns any line break
// in the text into a fold and folds lines longer than mail allows: a subject
// can never start a header field of its own.
//
// TagSubjectByKind calls TagSubject, which calls GetSubject and SetSubject,
// all through the interface table, as a host would call them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "decode/AnsiText.h"
#include "decode/CharsetText.h"
#include "foundation/Text.h"
#include "log/DebugLog.h"
#include "message/edge/InterfaceEdge.h"
#include "message/frame/CMimeMessage.h"
#include "mime/Base64.h"
#include "mime/EncodedWord.h"
#include "mime/Field.h"
#include "mime/Headers.h"
#include "mime/Message.h"
#include "mime/QuotedPrintable.h"
#include "mime/Text.h"

namespace {

// The buffer a new subject is converted into, terminator included.
constexpr int kMaxPathLength = 1024;

// The host's zero-terminated text, measured up to nLimit characters: its
// length, or nLimit when it is that long or longer.
size_t MeasureHostText(const PELLORI_WCHAR* szText, size_t nLimit) {
    size_t nLength = 0;
    while (nLength < nLimit && szText[nLength] != 0) ++nLength;
    return nLength;
}

// The subject as its field holds it: ASCII as it stands, anything else as
// base64 encoded words in UTF-8, each at most 75 characters and never
// splitting a character, each word on a line of its own.
mime::String SubjectFieldText(const std::u16string& strSubject) {
    bool bAscii = true;
    for (char16_t c : strSubject) bAscii = bAscii && c < 0x80;
    if (bAscii) {
        mime::String strText;
        for (char16_t c : strSubject) strText.push_back(static_cast<char>(c));
        return strText;
    }
    mime::EncodedWord word;
    word.setDecodedText(foundation::Utf16ToUtf8(strSubject));
    word.setCharset("UTF-8");
    word.setEncodingType('B');
    word.assemble();
    // The words come separated by a space (base64 holds none): each space
    // becomes a fold.
    mime::String strText;
    for (char c : word.getString()) {
        if (c == ' ')
            strText += "\r\n ";
        else
            strText.push_back(c);
    }
    return strText;
}

// "?Q?" or "?B?" in either case: the text holds an encoded word.
bool HasEncodingMark(std::string_view strText) {
    for (size_t i = 0; i + 2 < strText.size(); ++i) {
        if (strText[i] != '?' || strText[i + 2] != '?')
            continue;
        const char c = mime::toUpperAscii(strText[i + 1]);
        if (c == 'Q' || c == 'B')
            return true;
    }
    return false;
}

const char16_t* SubjectTag(PELLORI_DWORD nKind) {
    switch (nKind) {
        case 0:
            return u"[Virus Infected]";
        case 1:
            return u"[SPAM]";
        case 2:
            return u"[PHISHING]";
        default:
            return u"";
    }
}

}  // namespace

bool CMimeMessage::ChangeSubject(mime::Message* pMessage, const std::u16string& strSubject) {
    if (pMessage == nullptr) {
        PELLORI_LOG(kMessageSource, "NULL == pMessage");
        return false;
    }
    CMimeInfo* pMimeInfo = FindMimeInfoOf(m_mapMimeInfo, pMessage);
    if (pMimeInfo == nullptr) {
        PELLORI_LOG(kMessageSource, "FALSE == m_mapMimeInfo.Lookup(pMessage, pMimeInfo)");
        return false;
    }
    mime::Headers& headers = pMessage->headers();
    headers.subject().setText(SubjectFieldText(strSubject));
    // Mail with two Subject fields is read either way (this library joins
    // their texts): the first takes the new text and the others go, so that
    // every reader shows the one subject with the verdict. Lines without a
    // name right before a field that goes go with it: such a line reads as
    // part of the header block only while a field follows it, and two of them
    // next to each other would end the block there.
    bool bFirst = true;
    for (int i = 0; i < headers.numFields();) {
        if (!mime::EqualsNoCase(headers.fieldAt(i).fieldName(), "Subject")) {
            ++i;
        } else if (bFirst) {
            bFirst = false;
            ++i;
        } else {
            int nFirst = i;
            while (nFirst > 0 && headers.fieldAt(nFirst - 1).fieldName().empty()) --nFirst;
            for (; i >= nFirst; --i) headers.removeFieldAt(nFirst);
            i = nFirst;
        }
    }

    pMimeInfo->m_strSubject = strSubject;
    // The raw text of the old field goes with it: GetSubject converts a
    // Japanese mail's raw subject once more, and would bring the old subject
    // back over the new one.
    pMimeInfo->m_strRawSubject.clear();
    PELLORI_LOG(kMessageSource, "CMimeMessage::ChangeSubject SetSubject = %s",
                foundation::Utf16ToUtf8(pMimeInfo->m_strSubject).c_str());
    return true;
}

// ------------------------------------------------------------------ slots

const CMimeInfo* CMimeMessage::SubjectRecord(const WCHAR* szSubject, DWORD dwMailIndex) const {
    if (!IsMailIndexInRange(dwMailIndex))
        return nullptr;
    if (szSubject == nullptr) {
        PELLORI_LOG(kMessageSource, "NULL == szSubject");
        return nullptr;
    }
    return LookupMimeInfo(dwMailIndex);
}

CMimeMessage::DWORD CMimeMessage::SetSubject(const WCHAR* szSubject, int32_t dwMailIndex) {
    return Guarded("SetSubject", DWORD{0}, [&]() -> DWORD {
        const DWORD dwIndex = static_cast<DWORD>(dwMailIndex);
        if (SubjectRecord(szSubject, dwIndex) == nullptr)
            return 0;
        const size_t nLength = MeasureHostText(szSubject, kMaxPathLength - 1);
        if (nLength >= static_cast<size_t>(kMaxPathLength - 1)) {
            PELLORI_LOG(kMessageSource, "StringCchLength(szName, MAX_PATH_LENGTH-1, &nLen)");
            return 0;
        }
        const std::u16string strSubject = FromHostText(szSubject);
        return ChangeSubject(m_arrayMimeInfo[dwIndex], strSubject) ? 1 : 0;
    });
}

CMimeMessage::DWORD CMimeMessage::PrependSubject(const WCHAR* szSubject, int32_t dwMailIndex) {
    return Guarded("PrependSubject", DWORD{0}, [&]() -> DWORD {
        const DWORD dwIndex = static_cast<DWORD>(dwMailIndex);
        const CMimeInfo* pMimeInfo = SubjectRecord(szSubject, dwIndex);
        if (pMimeInfo == nullptr)
            return 0;
        const std::u16string strAppend = FromHostText(szSubject);
        if (strAppend.empty()) {
            PELLORI_LOG(kMessageSource, "0 >= nAppendLen");
            return 0;
        }
        return ChangeSubject(m_arrayMimeInfo[dwIndex], strAppend + pMimeInfo->m_strSubject) ? 1
                                                                                           : 0;
    });
}

CMimeMessage::DWORD CMimeMessage::TagSubject(const WCHAR* szTag, int32_t dwMailIndex) {
    return Guarded("TagSubject", DWORD{0}, [&]() -> DWORD {
        if (szTag == nullptr) {
            PELLORI_LOG(kMessageSource, "NULL == szTag");
            return 0;
        }
        IMimeMessage& table = *this;
        const std::u16string strSubject =
            FromHostText(table.GetSubject(static_cast<DWORD>(dwMailIndex)));
        const std::u16string strTag = FromHostText(szTag);
        // Tagged once: a subject that holds the tag anywhere keeps it as it is.
        if (strSubject.find(strTag) != std::u16string::npos)
            return 1;
        const std::u16string strTagged = strTag + strSubject;
        const DWORD dwResult = table.SetSubject(ToHostText(strTagged), dwMailIndex);
        if (dwResult != 0 || dwMailIndex < 0 ||
            static_cast<size_t>(dwMailIndex) >= m_arrayMimeInfo.size())
            return dwResult;
        // A subject too long for SetSubject still gets its tag: the mail's
        // sender must not keep a verdict off the subject by writing a long one.
        return table.PrependSubject(ToHostText(strTag), dwMailIndex);
    });
}

CMimeMessage::DWORD CMimeMessage::TagSubjectByKind(DWORD nKind, DWORD dwMailIndex) {
    return Guarded("TagSubjectByKind", DWORD{0}, [&]() -> DWORD {
        IMimeMessage& table = *this;
        return table.TagSubject(ToHostText(SubjectTag(nKind)), static_cast<int32_t>(dwMailIndex));
    });
}

CMimeMessage::DWORD CMimeMessage::DecodeWord(const char* pText, int32_t nLength,
                                             const WCHAR** ppResult, DWORD* pnResultLength) {
    return Guarded("DecodeWord", DWORD{PELLORI_ERROR_CAN_NOT_COMPLETE}, [&]() -> DWORD {
        if (ppResult == nullptr || pnResultLength == nullptr) {
            // Nowhere to put the result: refused before anything is written.
            PELLORI_LOG(kMessageSource, "NULL == ppResult || NULL == pnResultLength");
            return PELLORI_ERROR_INVALID_PARAMETER;
        }
        *ppResult = nullptr;
        *pnResultLength = 0;
        if (pText == nullptr || nLength <= 0)
            return PELLORI_ERROR_INVALID_PARAMETER;

        // The whole text up to its terminator; nLength does not cut it.
        const std::string_view strText(pText);
        mime::String strDecoded;
        mime::String strCharset;
        if (HasEncodingMark(strText)) {
            mime::EncodedWord word(strText);
            word.parse();
            strDecoded = word.decodedText();
            strCharset = word.charset();
        } else {
            strDecoded = mime::Base64Decoder().decode(strText);
            if (strDecoded.empty())
                strDecoded = mime::QuotedPrintableDecoder().decode(strText);
        }
        if (strDecoded.empty()) {
            m_strDecodedWord.clear();
            return PELLORI_ERROR_CAN_NOT_COMPLETE;
        }

        // Read in the character set the word names when it is known, else in
        // the ANSI code page; a zero byte is U+FFFD, so that nothing after it
        // is hidden from the host.
        std::u16string strWide;
        if (!ConvertCharsetOrAnsi(strCharset, strDecoded, &strWide)) {
            m_strDecodedWord.clear();
            return PELLORI_ERROR_CAN_NOT_COMPLETE;
        }
        m_strDecodedWord = std::move(strWide);
        *pnResultLength = static_cast<DWORD>(strDecoded.size());
        *ppResult = ToHostText(m_strDecodedWord);
        return PELLORI_ERROR_SUCCESS;
    });
}
