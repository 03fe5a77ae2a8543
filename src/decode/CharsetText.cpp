#include "decode/CharsetText.h"

#include <vector>

#include "charset/Conversion.h"
#include "decode/AnsiText.h"
#include "decode/EncodedWords.h"
#include "mime/MimeString.h"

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
    bool bAscii = true;
    for (char c : strBytes)
        bAscii = bAscii && static_cast<unsigned char>(c) < 0x80;
    if (!bAscii && charset::IsValidUtf8(strBytes))
        return ConvertCharsetOrAnsi("UTF-8", strBytes, pstrText);
    return ConvertAnsiText(strBytes, pstrText);
}

bool DecodeHeaderText(std::string_view strText, std::u16string* pstrText) {
    if (strText.find("=?") == std::string_view::npos)
        return ConvertRawHeaderText(strText, pstrText);
    std::vector<CEncodedWordPiece> pieces = SplitEncodedWords(strText);
    // Runs of adjacent words in one character set become one piece.
    std::vector<CEncodedWordPiece> runs;
    for (CEncodedWordPiece& piece : pieces) {
        if (piece.bEncodedWord && !runs.empty() && runs.back().bEncodedWord &&
            mime::Strcasecmp(runs.back().strCharset, piece.strCharset) == 0) {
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
