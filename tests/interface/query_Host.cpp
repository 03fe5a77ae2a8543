/*
 * Turns returned texts and file bytes into values that tests can compare and print. Returned
 * copies a text up to its zero unit, and the pointer form of Show goes through it to the form that
 * does the quoting.
 */
#include "query_Host.h"

#include <cstdint>

namespace query_test {

std::optional<std::u16string> Returned(const WCHAR* text) {
    if (text == nullptr)
        return std::nullopt;
    std::u16string wide;
    for (const WCHAR* c = text; *c != 0; ++c) wide.push_back(static_cast<char16_t>(*c));
    return wide;
}

std::string Show(const std::optional<std::u16string>& text) {
    if (!text)
        return "(null)";
    std::string out = "\"";
    for (size_t i = 0; i < text->size(); ++i) {
        uint32_t code = (*text)[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text->size()) {
            // Joins a surrogate pair: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + ((*text)[i + 1] - 0xDC00);
            ++i;
        }
        if (code < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[code >> 4];
            out += kHex[code & 15];
        } else {
            host_test::AppendUtf8(out, code);
        }
    }
    return out + "\"";
}

std::string Show(const WCHAR* text) {
    return Show(Returned(text));
}

std::string Printable(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // The backslash is escaped as well, so that a "\x" in the output marks an escaped byte.
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out.push_back(c);
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

}  // namespace query_test
