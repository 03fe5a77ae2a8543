#include "decode/CharsetText.h"

#include <climits>
#include <vector>

#include "charset/Conversion.h"
#include "decode/AnsiText.h"
#include "decode/EncodedWords.h"
#include "foundation/Text.h"
#include "mime/MimeString.h"
#include "platform/Platform.h"

void ReplaceZeros(std::u16string& strText) {
    for (char16_t& c : strText)
        if (c == 0)
            c = 0xFFFD;
}

bool ConvertCharsetText(std::string_view strCharset, std::string_view strBytes,
                        std::u16string* pstrText) {
    const uint32_t codePage = charset::ResolveCodePage(strCharset);
    if (codePage == 0)
        return false;
    std::u16string strText;
    if (!strBytes.empty() && !charset::ToWide(codePage, strBytes, &strText))
        return false;
    ReplaceZeros(strText);
    *pstrText = std::move(strText);
    return true;
}

bool ConvertCharsetOrAnsi(std::string_view strCharset, std::string_view strBytes,
                          std::u16string* pstrText) {
    return ConvertCharsetText(strCharset, strBytes, pstrText) ||
           ConvertAnsiText(strBytes, pstrText);
}

bool ConvertAnsiText(std::string_view strBytes, std::u16string* pstrText) {
    std::u16string strText;
    if (!ConvertUnicode(strBytes, &strText))
        return false;
    ReplaceZeros(strText);
    *pstrText = std::move(strText);
    return true;
}

bool ConvertRawHeaderText(std::string_view strBytes, std::u16string* pstrText) {
    if (!foundation::IsAscii(strBytes))
        return charset::IsValidUtf8(strBytes) ? ConvertCharsetOrAnsi("UTF-8", strBytes, pstrText)
                                              : ConvertAnsiText(strBytes, pstrText);
    // ASCII, as nearly every header text is: every ANSI code page reads it
    // as itself, so it is widened in one pass, a zero byte made U+FFFD as
    // the conversion would leave it (an empty text takes the conversion's
    // own way, which logs it).
    if (strBytes.empty() || strBytes.size() >= static_cast<size_t>(INT_MAX))
        return ConvertAnsiText(strBytes, pstrText);
    std::u16string strText(strBytes.size(), u'\0');
    for (size_t i = 0; i < strBytes.size(); ++i) {
        const char16_t c = static_cast<unsigned char>(strBytes[i]);
        strText[i] = c == 0 ? char16_t{0xFFFD} : c;
    }
    platform::SetLastError(platform::kErrorSuccess);
    *pstrText = std::move(strText);
    return true;
}

bool DecodeHeaderText(std::string_view strText, std::u16string* pstrText) {
    if (strText.find("=?") == std::string_view::npos)
        return ConvertRawHeaderText(strText, pstrText);
    std::vector<CEncodedWordPiece> pieces = SplitEncodedWords(strText);
    // Runs of adjacent words in one character set become one piece.
    std::vector<CEncodedWordPiece> runs;
    for (CEncodedWordPiece& piece : pieces) {
        if (piece.bEncodedWord && !runs.empty() && runs.back().bEncodedWord &&
            mime::EqualsNoCase(runs.back().strCharset, piece.strCharset)) {
            runs.back().strText += piece.strText;
        } else {
            runs.push_back(std::move(piece));
        }
    }
    std::u16string strResult;
    for (const CEncodedWordPiece& run : runs) {
        if (run.strText.empty())
            continue;
        std::u16string strPart;
        const bool bConverted = run.bEncodedWord
                                    ? ConvertCharsetOrAnsi(run.strCharset, run.strText, &strPart)
                                    : ConvertRawHeaderText(run.strText, &strPart);
        if (!bConverted)
            return false;
        strResult += strPart;
    }
    *pstrText = std::move(strResult);
    return true;
}
