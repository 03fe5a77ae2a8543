// Tokens and list elements of RFC 5322 addresses.
//
// Lenient on purpose: '.' is an atom character (obs-local-part and the
// dotted display names of old mailers); '"', '(' and '[' that never close
// are ordinary characters, so the text after them is still read; an
// unclosed '<' does not swallow the following addresses.
#include "mime/AddressLexer.h"

#include <algorithm>
#include <array>

#include "mime/ParseSupport.h"

namespace mime::parse {

namespace {

bool IsAddressSpecial(char c) {
    return c == '<' || c == '>' || c == ',' || c == ';' || c == ':' || c == '@';
}

// The bytes that end an atom: white space and those that begin another
// token (a special, a comment, a quoted string, a domain literal).
constexpr std::array<bool, 256> MakeAtomEnds() {
    std::array<bool, 256> ends{};
    for (char c : {' ', '\t', '\r', '\n', '<', '>', ',', ';', ':', '@', '(', '"', '['}) {
        ends[static_cast<unsigned char>(c)] = true;
    }
    return ends;
}
constexpr std::array<bool, 256> kAtomEnds = MakeAtomEnds();

}  // namespace

std::vector<AddressToken> LexAddress(std::string_view text, bool* unbalanced) {
    std::vector<AddressToken> out;
    // Room for a usual mailbox's tokens ("Name <local@domain>") at once.
    constexpr size_t kUsualTokens = 16;
    out.reserve(std::min(text.size(), kUsualTokens));
    bool gap = false;
    // Once a comment or quoted string fails to close, later ones are text:
    // looking for their ends again would make the lexer quadratic.
    bool commentsOpen = true;
    bool quotesOpen = true;
    NextFinder closeBracket(text, ']');
    size_t i = 0;
    while (i < text.size()) {
        if (out.size() >= kMaxTokens) {
            out.push_back({AddressToken::Atom, i, text.size(), gap, 0});
            break;
        }
        char c = text[i];
        if (IsSpace(c)) {
            gap = true;
            ++i;
            continue;
        }
        if (c == '(' && commentsOpen) {
            size_t end = CommentEnd(text, i);
            if (end != std::string_view::npos) {
                gap = true;
                i = end;
                continue;
            }
            commentsOpen = false;
            *unbalanced = true;
        } else if (c == '"' && quotesOpen) {
            size_t end = QuotedEnd(text, i);
            if (end != std::string_view::npos) {
                out.push_back({AddressToken::Quoted, i, end, gap, 0});
                gap = false;
                i = end;
                continue;
            }
            quotesOpen = false;
            *unbalanced = true;
        } else if (c == '[') {
            size_t end = closeBracket.find(i);
            if (end != std::string_view::npos) {
                out.push_back({AddressToken::Literal, i, end + 1, gap, 0});
                gap = false;
                i = end + 1;
                continue;
            }
            *unbalanced = true;
        } else if (IsAddressSpecial(c)) {
            out.push_back({AddressToken::Special, i, i + 1, gap, c});
            gap = false;
            ++i;
            continue;
        }
        // An atom: up to white space or a character that starts another token.
        size_t end = i + 1;
        while (end < text.size() && !kAtomEnds[static_cast<unsigned char>(text[end])]) {
            ++end;
        }
        out.push_back({AddressToken::Atom, i, end, gap, 0});
        gap = false;
        i = end;
    }
    return out;
}

std::vector<AddressItem> SplitAddressList(std::string_view text, bool allowGroups) {
    std::vector<AddressItem> out;
    AddressItem item;
    bool sawAngleOrAt = false;
    bool inGroup = false;
    bool commentsOpen = true;
    bool quotesOpen = true;
    NextFinder closeBracket(text, ']');
    NextFinder closeAngle(text, '>');
    NextFinder openAngle(text, '<');
    NextFinder comma(text, ',');
    // Ends the item at `end`; the next one begins at `next`.
    auto finish = [&](size_t end, size_t next) {
        item.end = end;
        if (inGroup && item.membersEnd == 0) {
            item.membersEnd = end;
        }
        if (!Trim(text.substr(item.begin, item.end - item.begin)).empty()) {
            out.push_back(item);
        }
        item = AddressItem();
        item.begin = next;
        sawAngleOrAt = false;
        inGroup = false;
    };
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        size_t end = std::string_view::npos;
        if (c == '"' && quotesOpen) {
            end = QuotedEnd(text, i);
            quotesOpen = end != std::string_view::npos;
        } else if (c == '(' && commentsOpen) {
            end = CommentEnd(text, i);
            commentsOpen = end != std::string_view::npos;
        } else if (c == '[') {
            end = closeBracket.find(i);
            end = end == std::string_view::npos ? end : end + 1;
        } else if (c == '<') {
            sawAngleOrAt = true;
            end = closeAngle.find(i);
            size_t nextComma = comma.find(i);
            // An unclosed '<' (or a '>' past the next address) ends at the comma.
            if (end != std::string_view::npos && nextComma != std::string_view::npos &&
                nextComma < end && openAngle.find(i + 1) < end) {
                end = std::string_view::npos;
            }
            end = end == std::string_view::npos ? end : end + 1;
        }
        if (end != std::string_view::npos) {
            i = end;
            continue;
        }
        if (c == '@') {
            sawAngleOrAt = true;
        } else if (c == ':' && allowGroups && !inGroup && !sawAngleOrAt) {
            inGroup = true;
            item.group = true;
            item.colon = i;
        } else if (c == ';') {
            if (inGroup) {
                item.membersEnd = i;
                finish(i + 1, i + 1);
            } else if (out.size() + 1 < kMaxItems) {
                finish(i, i + 1);
            }
        } else if (c == ',' && !inGroup && out.size() + 1 < kMaxItems) {
            finish(i, i + 1);
        }
        ++i;
    }
    if (item.begin < text.size() || inGroup) {
        finish(text.size(), text.size());
    }
    return out;
}

}  // namespace mime::parse
