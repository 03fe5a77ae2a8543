// An RFC 2047 encoded word, with the RFC 2231 language suffix:
//
//   encoded-word = "=?" charset ["*" language] "?" encoding "?" encoded-text "?="
//   encoding     = "B" / "Q"   ; either case
//
// parse looks for the first encoded word in its text and decodes it; a text
// that holds none comes back unchanged as the decoded text. Where a word is
// broken the parser decodes as far as it can instead of giving up, because a
// reader shows such words too:
// - a missing "?=" ends the encoded text at the end of the text;
// - spaces inside the encoded text are kept (Q) or skipped (B);
// - bad base64 is decoded by the lenient decoder (junk skipped);
// - a malformed "=" in Q text is kept as it stands;
// - the charset is only a name here: an unknown one is kept as it is.
// A candidate is no encoded word when its charset is empty or holds white
// space or control bytes, or when the encoding is not B or Q: the search then
// goes on after its "=?". readEncodedWordHead is that test, and every reader
// of encoded words (field bodies, names, the host's decoding) takes a word
// only where it holds, so that all of them find the same words in a text.
#pragma once

#include <cstddef>
#include <string_view>

#include "mime/MimeString.h"

namespace mime {

// The head of an encoded word: "=?" charset ["*" language] "?" encoding "?".
struct EncodedWordHead {
    std::string_view charset;
    std::string_view language;  // empty when the word names none
    char type = 0;              // 'B' or 'Q'
    std::size_t textBegin = 0;  // where the encoded text begins
};

// True when an encoded word's head stands at `start` of `text`: "=?", a
// charset of bytes above the space other than DEL, not empty before its
// language, then "?", B or Q in either case and "?". Looks no further than
// the head's third '?', so trying every "=?" of a text costs one pass over it
// (a later "=?" holds a '?' that ends the look).
bool readEncodedWordHead(std::string_view text, std::size_t start, EncodedWordHead* head);

class EncodedWord {
public:
    EncodedWord() = default;
    explicit EncodedWord(std::string_view text) : m_string(text) {}

    // The word's text as it stands in the header (after assemble: the new one).
    const String& getString() const { return m_string; }
    void setString(std::string_view text) { m_string = String(text); }

    // Reads getString(): charset, language, encoding type and decoded text.
    void parse();
    // Builds getString() from charset, language, encoding type and decoded
    // text: one word, or several separated by a space when one word would be
    // longer than 75 characters. A UTF-8 character is never split between
    // words. An empty decoded text gives an empty string.
    void assemble();

    // Empty when parse found no encoded word.
    const String& charset() const { return m_charset; }
    void setCharset(std::string_view charset) { m_charset = String(charset); }
    const String& language() const { return m_language; }
    void setLanguage(std::string_view language) { m_language = String(language); }
    // 'B' or 'Q' (upper case); 0 when parse found no encoded word. assemble
    // takes anything but 'B' or 'b' for Q.
    char encodingType() const { return m_type; }
    void setEncodingType(char type) { m_type = type; }
    const String& decodedText() const { return m_decoded; }
    void setDecodedText(std::string_view text) { m_decoded = String(text); }

    // True when parse found an encoded word.
    bool isEncoded() const { return m_type != 0; }
    // Where parse found the word in getString(): [begin, end); both 0 when none.
    std::size_t wordBegin() const { return m_begin; }
    std::size_t wordEnd() const { return m_end; }

    // The Q encoding of RFC 2047: a space becomes '_'; letters, digits and
    // "!*+-/" stay; every other byte becomes "=XX" (upper-case hex). This is
    // the form that is safe in every place a word may stand. Returns 0.
    static int qEncode(std::string_view in, String& out);
    // Undoes the Q encoding: '_' becomes a space, "=XX" (hex in either case)
    // the byte. A malformed '=' sequence is kept as it stands; the result is
    // then 1, otherwise 0.
    static int qDecode(std::string_view in, String& out);

private:
    String m_string;
    String m_charset;
    String m_language;
    String m_decoded;
    char m_type = 0;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

}  // namespace mime
