// The MIME library's byte string and the few text helpers its callers share.
// A String holds bytes, not characters: the case helpers touch ASCII letters
// only, so bytes of any character set pass through them unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mime {

using String = std::string;

// What String::find and findNoCase return when the text is absent.
inline constexpr std::size_t npos = String::npos;

inline char toUpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
inline char toLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// In place, ASCII letters only.
void convertToUpperCase(String& text);
void convertToLowerCase(String& text);

// Copies, ASCII letters only.
String upperCased(std::string_view text);
String lowerCased(std::string_view text);

// Compare as if both texts were lower-cased (ASCII letters only), byte by
// byte as unsigned values: < 0, 0 or > 0 like strcmp. A text that is a prefix
// of the other sorts first.
int Strcasecmp(std::string_view a, std::string_view b);

// Strcasecmp(a, b) == 0, told by the sizes first: the test of a name against
// a list of names settles most of them without a byte compared.
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (toLowerAscii(a[i]) != toLowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// As Strcasecmp over at most the first n bytes of each text.
int Strncasecmp(std::string_view a, std::string_view b, std::size_t n);

// Position of the first occurrence of `what` at or after `from`, ignoring the
// case of ASCII letters; npos when absent. An empty `what` is found at `from`
// when from <= text.size().
std::size_t findNoCase(std::string_view text, std::string_view what, std::size_t from = 0);

}  // namespace mime
