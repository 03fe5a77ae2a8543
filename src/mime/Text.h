// The body of an unstructured text field that may hold encoded words
// (Subject, Comments).
//
// Use:
//     mime::Text& t = headers.subject();
//     for (int i = 0; i < t.numEncodedWords(); ++i) {
//         const mime::EncodedWord& w = t.encodedWordAt(i);
//         w.getString();     // raw text, as in the header
//         w.decodedText();   // bytes after B or Q decoding (plain runs: unfolded)
//         w.charset();       // empty for a plain run
//     }
// The words cover the whole field body in order: their raw texts joined give
// the field body's text. White space between two encoded words belongs to
// the second word's raw text and to no word's decoded text (RFC 2047 6.2).
#pragma once

#include <vector>

#include "mime/EncodedWord.h"
#include "mime/FieldBody.h"

namespace mime {

class Text : public FieldBody {
public:
    Text();
    ~Text() override;

    int numEncodedWords() const { return static_cast<int>(m_words.size()); }
    const EncodedWord& encodedWordAt(int index) const {
        return m_words[static_cast<size_t>(index)];
    }
    // The decoded bytes of all words joined (charsets not converted).
    String decodedText() const;

    void parse() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

private:
    std::vector<EncodedWord> m_words;
};

}  // namespace mime
