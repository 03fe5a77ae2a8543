// Helpers shared by the parsers of the library (not part of its interface):
// access to node internals, line scanning and the small lexical pieces of
// RFC 5322 (white space, comments, quoted strings).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "mime/Budget.h"
#include "mime/Node.h"

namespace mime {

struct NodeAccess {
    static void setParent(Node& node, Node* parent) { node.setParent(parent); }
    static void setText(Node& node, TextSlice text) { node.setTextSlice(std::move(text)); }
    static const TextSlice& text(const Node& node) { return node.textSlice(); }
    static TextSlice slice(const Node& node, size_t begin, size_t length) {
        return node.slice(begin, length);
    }
    static void clearModified(Node& node) { node.m_modified = false; }
    static void markModified(Node& node) { node.m_modified = true; }
    static void report(const Node& node, RepairKind kind, size_t position) {
        node.report(kind, position);
    }
    static bool takeBudget(const Node& node, size_t cost) { return node.takeBudget(cost); }
    static bool takeEntityBudget(const Node& node) { return node.takeEntityBudget(); }
    // The child at `index` out of `children`, with no parent; none when the
    // index is out of range. The holder marks itself modified.
    template <class T>
    static std::unique_ptr<T> takeChildAt(std::vector<std::unique_ptr<T>>& children, int index) {
        if (index < 0 || static_cast<size_t>(index) >= children.size()) {
            return nullptr;
        }
        std::unique_ptr<T> child = std::move(children[static_cast<size_t>(index)]);
        children.erase(children.begin() + index);
        setParent(*child, nullptr);
        return child;
    }
};

namespace parse {

// Takes what one more entity (a part, a nested message) costs: from the
// room the budget keeps for the part bound first, then from the budget.
inline bool TakeEntityBudget(const Node& node) {
    return NodeAccess::takeEntityBudget(node);
}

inline bool IsWsp(char c) {
    return c == ' ' || c == '\t';
}
inline bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The position after the line that starts at `pos`: after its LF, CR LF or
// bare CR, or the end.
size_t LineEnd(std::string_view text, size_t pos);
// The length of the line's content (without its CR LF, LF or bare CR).
size_t ContentLength(std::string_view text, size_t lineStart, size_t lineEnd);
// True when the line at `pos` starts a header field: a name of printable
// bytes other than ':' (8-bit bytes allowed), optional white space, ':'.
bool IsFieldLine(std::string_view text, size_t pos);

// Skips white space (folding included) and comments from `pos`; returns the
// new position. An unterminated comment is taken as text (not skipped).
size_t SkipCfws(std::string_view text, size_t pos);
// At '(' : the position after the matching ')', or npos when it never ends.
size_t CommentEnd(std::string_view text, size_t pos);
// At '"' : the position after the closing quote, or npos when it never ends.
size_t QuotedEnd(std::string_view text, size_t pos);
// token = 1*<any CHAR except SPACE, CTLs, or tspecials>, leniently: the end
// of the token at `pos`, at white space, '(', ';', '/' when `stopAtSlash`,
// or the end of the text.
size_t TokenEnd(std::string_view text, size_t pos, bool stopAtSlash = false);
// The content of a quoted string (its quotes removed when present) with its
// escapes undone; line breaks (folds) are dropped unless kept.
String Unquote(std::string_view quoted, bool keepLineBreaks = false);
// What Unquote(quoted, true) gives, as a view into `quoted`, when nothing in
// it is escaped (nearly every value); false when it must be copied.
bool UnquotedInPlace(std::string_view quoted, std::string_view* out);
// The text with CR and LF removed (RFC 5322 unfolding).
String Unfold(std::string_view text);
// White space trimmed at both ends.
std::string_view Trim(std::string_view text);

// Finds the next occurrence of a byte at or after increasing positions in
// time linear in the text overall (the last answer is kept), so that a
// parser that looks for a closing character from every opening one stays
// linear when the closing one is missing or far away.
class NextFinder {
public:
    NextFinder(std::string_view text, char c) : m_text(text), m_char(c) {}
    size_t find(size_t from) {
        if (!m_known || (m_at != std::string_view::npos && m_at < from)) {
            m_at = m_text.find(m_char, from);
            m_known = true;
        }
        return m_at;
    }

private:
    std::string_view m_text;
    char m_char;
    size_t m_at = 0;
    bool m_known = false;
};

}  // namespace parse
}  // namespace mime

namespace mime::parse {

// Where the header block of an entity's text ends and its body begins.
struct HeaderBlockExtent {
    size_t headerEnd = 0;       // header block: [0, headerEnd)
    size_t separatorBegin = 0;  // the empty line: [separatorBegin, bodyBegin)
    size_t bodyBegin = 0;       // body: [bodyBegin, end)
    bool hasSeparator = false;
};
// Finds the header block of an entity's text, reporting through `node`.
// `isPart`: the text is a body part's (an empty first line is its separator).
HeaderBlockExtent ScanHeaderBlock(std::string_view text, const Node& node, bool isPart);

// The end of an mbox "From " envelope line that begins a nested message's
// text (its first field follows it), or 0.
size_t EnvelopeLineEnd(std::string_view text, const Node& entity);

// Sets a child's text and parent, parses it and leaves it unchanged-marked.
void ParseChild(Node& child, Node* parent, TextSlice text);

}  // namespace mime::parse
