// The tokens of RFC 5322 addresses (internal to the library).
#pragma once

#include <string_view>
#include <vector>

#include "mime/MimeString.h"

namespace mime::parse {

inline constexpr size_t kMaxTokens = 4096;
inline constexpr size_t kMaxItems = 65536;

struct AddressToken {
    enum Kind { Atom, Quoted, Literal, Special } kind = Atom;
    size_t begin = 0;
    size_t end = 0;
    bool gapBefore = false;  // white space or a comment before it
    char special = 0;        // for Special: one of < > , ; : @
};

// Splits an address text into tokens; comments and white space become gaps.
// Past kMaxTokens the rest of the text is one atom, so that a huge field
// cannot make the lexer hold many times its size.
// An unterminated quoted string, comment or domain literal is taken as
// ordinary text (its opening character starts an atom); `unbalanced` is set.
std::vector<AddressToken> LexAddress(std::string_view text, bool* unbalanced);

// One element of an address list: [begin, end) of the text; for a group the
// colon's position and the end of its members (the ';' or the end).
struct AddressItem {
    size_t begin = 0;
    size_t end = 0;
    bool group = false;
    size_t colon = 0;
    size_t membersEnd = 0;
};

// address-list = address *("," address), groups kept whole. Past kMaxItems
// the rest of the text is one item.
std::vector<AddressItem> SplitAddressList(std::string_view text, bool allowGroups);

}  // namespace mime::parse
