// Unstructured text with encoded words (RFC 2047).
//
// Lenient on purpose, as common readers are: an encoded word is recognised
// also where it touches other text ("abc=?utf-8?q?x?="), since readers
// decode those and the scanner should see what they show; its encoded text
// may hold any byte but a line break. White space between two encoded words
// is dropped from the decoded text (RFC 2047 6.2) but kept in the raw text,
// so that the words' raw texts still join to the whole field body.
#include "mime/Text.h"

#include "mime/ParseSupport.h"

namespace mime {

namespace {

// The end of the encoded word at `pos` (its head as readEncodedWordHead
// takes it, its "?=" on the same line), or npos. The finders keep the scan
// linear when many candidates have no end.
struct Closers {
    std::string_view text;
    size_t close = 0;
    bool known = false;
    parse::NextFinder lineBreaks;
    // The first "?=" at or after `from` (queries come in increasing order).
    size_t nextClose(size_t from) {
        if (!known || (close != std::string_view::npos && close < from)) {
            close = text.find("?=", from);
            known = true;
        }
        return close;
    }
};

size_t EncodedWordEnd(std::string_view text, size_t pos, Closers& closers) {
    EncodedWordHead head;
    if (!readEncodedWordHead(text, pos, &head)) {
        return std::string_view::npos;
    }
    size_t close = closers.nextClose(head.textBegin);
    if (close == std::string_view::npos || close >= closers.lineBreaks.find(head.textBegin)) {
        return std::string_view::npos;
    }
    return close + 2;
}

EncodedWord PlainWord(std::string_view raw) {
    EncodedWord word(raw);
    word.setDecodedText(parse::Unfold(raw));
    return word;
}

}  // namespace

const Class& Text::staticClass() {
    static const Class c(ClassId::Text, "Text", &FieldBody::staticClass());
    return c;
}

Text::Text() = default;
Text::~Text() = default;

String Text::decodedText() const {
    String out;
    for (const EncodedWord& w : m_words) {
        out += w.decodedText();
    }
    return out;
}

// unstructured = *([FWS] VCHAR) *WSP, with encoded words among its words.
void Text::parse() {
    m_words.clear();
    std::string_view text = getString();
    size_t plainBegin = 0;
    bool lastWasEncoded = false;
    bool reportedMalformed = false;
    Closers closers{text, 0, false, parse::NextFinder(text, '\n')};
    size_t pos = text.find("=?");
    while (pos != std::string_view::npos) {
        if (!takeBudget(2 * parse::kWordCost)) {
            break;  // the rest of the text is one plain run
        }
        size_t end = EncodedWordEnd(text, pos, closers);
        if (end == std::string_view::npos) {
            if (!reportedMalformed) {
                reportedMalformed = true;
                report(RepairKind::EncodedWordMalformed, pos);
            }
            pos = text.find("=?", pos + 1);
            continue;
        }
        std::string_view between = text.substr(plainBegin, pos - plainBegin);
        size_t wordBegin = pos;
        if (lastWasEncoded && parse::Trim(between).empty()) {
            // Only white space between two encoded words: it joins the
            // second word's raw text and no decoded text.
            wordBegin = plainBegin;
        } else if (!between.empty()) {
            m_words.push_back(PlainWord(between));
        }
        EncodedWord word(text.substr(pos, end - pos));
        word.parse();
        word.setString(text.substr(wordBegin, end - wordBegin));
        m_words.push_back(std::move(word));
        lastWasEncoded = true;
        plainBegin = end;
        pos = text.find("=?", end);
    }
    if (plainBegin < text.size()) {
        m_words.push_back(PlainWord(text.substr(plainBegin)));
    }
}

}  // namespace mime
