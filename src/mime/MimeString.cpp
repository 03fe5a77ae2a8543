#include "mime/MimeString.h"

#include <algorithm>

namespace mime {

void convertToUpperCase(String& text) {
    for (char& c : text) {
        c = toUpperAscii(c);
    }
}

void convertToLowerCase(String& text) {
    for (char& c : text) {
        c = toLowerAscii(c);
    }
}

String upperCased(std::string_view text) {
    String result(text);
    convertToUpperCase(result);
    return result;
}

String lowerCased(std::string_view text) {
    String result(text);
    convertToLowerCase(result);
    return result;
}

int Strncasecmp(std::string_view a, std::string_view b, std::size_t n) {
    const std::size_t la = std::min(a.size(), n);
    const std::size_t lb = std::min(b.size(), n);
    const std::size_t common = std::min(la, lb);
    for (std::size_t i = 0; i < common; ++i) {
        const auto ca = static_cast<unsigned char>(toLowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(toLowerAscii(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    // The common bytes are equal, so the cut lengths decide: "abc" and "abcd" give 0 for n = 3 and
    // -1 for n = 4.
    if (la == lb) {
        return 0;
    }
    return la < lb ? -1 : 1;
}

int Strcasecmp(std::string_view a, std::string_view b) {
    return Strncasecmp(a, b, std::max(a.size(), b.size()));
}

std::size_t findNoCase(std::string_view text, std::string_view what, std::size_t from) {
    if (from > text.size() || what.size() > text.size() - from) {
        return npos;
    }
    if (what.empty()) {
        return from;
    }
    // Only where the first letter stands, in either case, is the rest
    // compared: the searches look for words in long parameter and field
    // texts, and a comparison at every byte cost more than the search.
    const char lower = toLowerAscii(what[0]);
    const char upper = toUpperAscii(what[0]);
    const std::size_t last = text.size() - what.size();
    for (std::size_t i = from; i <= last; ++i) {
        if (text[i] != lower && text[i] != upper) {
            continue;
        }
        std::size_t j = 1;
        while (j < what.size() && toLowerAscii(text[i + j]) == toLowerAscii(what[j])) {
            ++j;
        }
        if (j == what.size()) {
            return i;
        }
    }
    return npos;
}

}  // namespace mime
