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
        mime::EncodedWordHead head;
        if (!mime::readEncodedWordHead(strText, start, &head)) {
            searchFrom = start + 2;  // no word starts here: plain text
            continue;
        }
        // The word runs to its "?=", or (broken) to the end of the text. The
        // parser sees only this word, so that a long header full of words is
        // read in one pass instead of being copied again for every word.
        const size_t close = strText.find("?=", head.textBegin);
        const size_t windowEnd = close == std::string_view::npos ? strText.size() : close + 2;
        mime::EncodedWord word(strText.substr(start, windowEnd - start));
        word.parse();
        // The white space between two adjacent words separates them only.
        const std::string_view between = strText.substr(plainStart, start - plainStart);
        if (!(bAfterWord && IsLinearWhiteSpace(between)))
            addPlain(start);
        CEncodedWordPiece piece;
        piece.bEncodedWord = true;
        piece.strCharset = word.charset();
        piece.strText = word.decodedText();
        pieces.push_back(std::move(piece));
        plainStart = searchFrom = windowEnd;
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
