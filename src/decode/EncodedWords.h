// RFC 2047 encoded words in header text:
//
//   encoded-word = "=?" charset ["*" language] "?" encoding "?" encoded-text "?="
//
// The text is read as a run of pieces, each an encoded word or the plain text
// between words. White space between two adjacent encoded words is no piece
// (RFC 2047, 6.2): it is how a long text is split across words. The MIME
// library parses each word (leniently: see mime/EncodedWord.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mime/MimeString.h"

struct CEncodedWordPiece {
    bool bEncodedWord = false;  // false: strText is plain text as it stands
    mime::String strCharset;    // the word's character set, as written; empty for plain text
    mime::String strText;       // the word's decoded bytes, or the plain text
};

// The pieces of a header text, in order. Every byte of the text lands in a
// piece except the white space between adjacent words.
std::vector<CEncodedWordPiece> SplitEncodedWords(std::string_view strText);

// Undoes the B and Q encodings of the encoded words in the text, in place,
// and leaves the bytes in each word's character set; the text around the
// words stays, the white space between adjacent words goes. A text without
// encoded words is left as it is.
void DecodeEncodedWords(mime::String& strText);
