// Where this reading departs from a strict one, on purpose: text around the
// encoded words is kept (a display name "=?utf-8?B?...?= Smith" keeps its
// last word), and a word anywhere in the text is decoded, not only one at
// its start. Both show the scanner and the host what a mail reader shows.
#include "decode/EncodedWords.h"

#include "mime/EncodedWord.h"

namespace {

bool IsLinearWhiteSpace(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

// Reads the head of a word at `start`: "=?" charset ["*" language] "?"
// encoding "?", with a charset of printable bytes (not empty before the
// language) and the encoding B or Q in either case: what the MIME library
// takes for a word. On success *textStart is where the encoded text begins.
// The check looks no further than the head's second '?', so trying every
// "=?" of a text costs one pass over it.
bool ReadWordHead(std::string_view text, size_t start, size_t* textStart) {
    size_t i = start + 2;
    size_t charsetEnd = std::string_view::npos;  // before the language, if any
    while (i < text.size() && text[i] != '?') {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c <= ' ' || c == 0x7F)
            return false;
        if (c == '*' && charsetEnd == std::string_view::npos)
            charsetEnd = i;
        ++i;
    }
    if (charsetEnd == std::string_view::npos)
        charsetEnd = i;
    if (charsetEnd == start + 2 || i + 2 >= text.size())
        return false;
    const char encoding = text[i + 1];
    if (encoding != 'B' && encoding != 'b' && encoding != 'Q' && encoding != 'q')
        return false;
    if (text[i + 2] != '?')
        return false;
    *textStart = i + 3;
    return true;
}

}  // namespace

std::vector<CEncodedWordPiece> SplitEncodedWords(std::string_view strText) {
    std::vector<CEncodedWordPiece> pieces;
    size_t plainStart = 0;  // start of the plain text not yet in a piece
    size_t searchFrom = 0;
    bool bAfterWord = false;
    const auto addPlain = [&](size_t end) {
        if (end <= plainStart)
            return;
        CEncodedWordPiece piece;
        piece.strText = mime::String(strText.substr(plainStart, end - plainStart));
        pieces.push_back(std::move(piece));
    };
    while (searchFrom < strText.size()) {
        const size_t start = strText.find("=?", searchFrom);
        if (start == std::string_view::npos)
            break;
        size_t textStart = 0;
        if (!ReadWordHead(strText, start, &textStart)) {
            searchFrom = start + 2;
            continue;
        }
        // The word runs to its "?=", or (broken) to the end of the text. The
        // parser sees only this word, so that a long header full of words is
        // read in one pass instead of being copied again for every word.
        const size_t close = strText.find("?=", textStart);
        const size_t windowEnd = close == std::string_view::npos ? strText.size() : close + 2;
        mime::EncodedWord word(strText.substr(start, windowEnd - start));
        word.parse();
        if (!word.isEncoded() || word.wordBegin() != 0) {
            searchFrom = start + 2;  // the parser does not take it for a word: plain text
            continue;
        }
        // The white space between two adjacent words separates them only.
        const std::string_view between = strText.substr(plainStart, start - plainStart);
        if (!(bAfterWord && IsLinearWhiteSpace(between)))
            addPlain(start);
        CEncodedWordPiece piece;
        piece.bEncodedWord = true;
        piece.strCharset = word.charset();
        piece.strText = word.decodedText();
        pieces.push_back(std::move(piece));
        const size_t end = start + (word.wordEnd() > 0 ? word.wordEnd() : windowEnd - start);
        plainStart = searchFrom = end;
        bAfterWord = true;
    }
    addPlain(strText.size());
    return pieces;
}

void DecodeEncodedWords(mime::String& strText) {
    if (strText.find("=?") == mime::String::npos)
        return;
    const std::vector<CEncodedWordPiece> pieces = SplitEncodedWords(strText);
    mime::String strDecoded;
    for (const CEncodedWordPiece& piece : pieces) strDecoded += piece.strText;
    strText = std::move(strDecoded);
}
