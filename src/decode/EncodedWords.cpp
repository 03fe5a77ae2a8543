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

// The end of the text that a word starting at `start` can take: through the
// first "?=" after its charset and encoding, or the end of the text. The
// parser sees only this window, so that a long header full of words is read
// in one pass instead of being copied again for every word.
size_t WordWindowEnd(std::string_view text, size_t start) {
    const size_t afterCharset = text.find('?', start + 2);
    if (afterCharset == std::string_view::npos)
        return text.size();
    const size_t afterEncoding = text.find('?', afterCharset + 1);
    if (afterEncoding == std::string_view::npos)
        return text.size();
    const size_t end = text.find("?=", afterEncoding + 1);
    return end == std::string_view::npos ? text.size() : end + 2;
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
        const size_t windowEnd = WordWindowEnd(strText, start);
        mime::EncodedWord word(strText.substr(start, windowEnd - start));
        word.parse();
        if (!word.isEncoded()) {
            // No word starts at any "=?" of the window that ends inside it.
            searchFrom = start + 2;
            continue;
        }
        if (word.wordBegin() != 0) {
            // The parser found a later word; read it from its own start.
            searchFrom = start + word.wordBegin();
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
