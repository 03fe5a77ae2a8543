#include "decode/LibraryRoute.h"

#include <climits>
#include <new>
#include <vector>

#include "decode/AnsiText.h"
#include "decode/CharsetConverter.h"
#include "decode/CharsetText.h"
#include "decode/EncodedWords.h"
#include "mime/EncodedWord.h"

namespace {

// Two passes through the library: the size, then the conversion into a
// buffer of that size. Empty on failure.
std::u16string ToWide(const CCharsetConverter& converter, const char* szCharset,
                      std::string_view strBytes) {
    if (strBytes.empty() || strBytes.size() > static_cast<size_t>(INT_MAX))
        return {};
    const auto nBytes = static_cast<uint32_t>(strBytes.size());
    const int nNeeded = converter.ToWideChar(szCharset, strBytes.data(), nBytes, nullptr, 0);
    if (nNeeded <= 0)
        return {};
    // The spare zero character is not offered to the library, whose capacity stays at nNeeded.
    std::u16string strText(static_cast<size_t>(nNeeded) + 1, u'\0');
    const int nWritten = converter.ToWideChar(szCharset, strBytes.data(), nBytes, strText.data(),
                                              static_cast<uint32_t>(nNeeded));
    // A count above nNeeded is refused because the resize below would otherwise take in characters
    // the library had no room to write; a smaller count just shortens the text.
    if (nWritten <= 0 || nWritten > nNeeded)
        return {};
    strText.resize(static_cast<size_t>(nWritten));
    return strText;
}

// The name under which the library knows a word's character set.
mime::String LibraryCharsetName(std::string_view strCharset) {
    // Upper case lets words marked utf-8 and UTF-8 compare equal when runs are joined.
    mime::String strName = mime::upperCased(strCharset);
    if (strName == "KS_C_5601-1987")
        strName = "CP949";
    return strName;
}

// The route's converter, or one loaded for this conversion alone.
const CCharsetConverter& Use(CLibraryRoute* pRoute, std::unique_ptr<CCharsetConverter>& pOwn) {
    if (pRoute)
        return pRoute->Converter();
    pOwn = std::make_unique<CCharsetConverter>();
    return *pOwn;
}

}  // namespace

CLibraryRoute::CLibraryRoute() = default;
CLibraryRoute::~CLibraryRoute() = default;

const CCharsetConverter& CLibraryRoute::Converter() {
    if (!m_bLoaded) {
        // A converter is usable when it can size the UTF-8 of one letter.
        m_pConverter = std::make_unique<CCharsetConverter>();
        m_bLoaded = m_pConverter->ToMultiByte("UTF-8", u"a", 1, nullptr, 0) > 0;
    }
    return *m_pConverter;
}

void CLibraryRoute::Release() {
    m_pConverter.reset();
    m_bLoaded = false;
}

std::u16string ConvertISO2022JP(std::string_view strText, CLibraryRoute* pRoute) {
    try {
        std::unique_ptr<CCharsetConverter> pOwn;
        return ToWide(Use(pRoute, pOwn), "ISO-2022-JP", strText);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::u16string ConvertEncodedWord(std::string_view strWord, CLibraryRoute* pRoute) {
    try {
        std::vector<CEncodedWordPiece> pieces = SplitEncodedWords(strWord);
        bool bHasWord = false;
        for (const CEncodedWordPiece& piece : pieces) bHasWord = bHasWord || piece.bEncodedWord;
        if (!bHasWord)
            return {};

        // Runs of adjacent words in one character set become one piece.
        std::vector<CEncodedWordPiece> runs;
        for (CEncodedWordPiece& piece : pieces) {
            if (piece.bEncodedWord)
                piece.strCharset = LibraryCharsetName(piece.strCharset);
            if (piece.bEncodedWord && !runs.empty() && runs.back().bEncodedWord &&
                runs.back().strCharset == piece.strCharset) {
                runs.back().strText += piece.strText;
            } else {
                runs.push_back(std::move(piece));
            }
        }

        std::unique_ptr<CCharsetConverter> pOwn;
        const CCharsetConverter& converter = Use(pRoute, pOwn);
        std::u16string strResult;
        for (const CEncodedWordPiece& run : runs) {
            if (run.strText.empty())
                continue;
            std::u16string strPart;
            if (run.bEncodedWord) {
                strPart = ToWide(converter, run.strCharset.c_str(), run.strText);
                if (strPart.empty())
                    return {};
            } else if (!ConvertUnicode(run.strText, &strPart)) {
                return {};
            }
            strResult += strPart;
        }
        // A zero in a name would end it for the host ("safe.txt\0.exe").
        ReplaceZeros(strResult);
        return strResult;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

mime::String MakeUtf8EncodedWord(std::u16string_view strText, CLibraryRoute* pRoute) {
    try {
        if (strText.empty() || strText.size() > static_cast<size_t>(INT_MAX))
            return {};
        std::unique_ptr<CCharsetConverter> pOwn;
        const CCharsetConverter& converter = Use(pRoute, pOwn);
        const auto nChars = static_cast<uint32_t>(strText.size());
        const int nNeeded = converter.ToMultiByte("UTF-8", strText.data(), nChars, nullptr, 0);
        if (nNeeded <= 0)
            return {};
        mime::String strUtf8(static_cast<size_t>(nNeeded) + 1, '\0');
        const int nWritten = converter.ToMultiByte("UTF-8", strText.data(), nChars, strUtf8.data(),
                                                   static_cast<uint32_t>(nNeeded));
        if (nWritten <= 0 || nWritten > nNeeded)
            return {};
        strUtf8.resize(static_cast<size_t>(nWritten));

        mime::EncodedWord word;
        word.setDecodedText(strUtf8);
        word.setCharset("UTF-8");
        word.setEncodingType('Q');
        word.assemble();
        return word.getString();
    } catch (const std::bad_alloc&) {
        return {};
    }
}
