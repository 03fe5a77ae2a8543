#include "ToolText.h"

namespace tool {

namespace {

const char kHex[] = "0123456789abcdef";

void AppendUtf8(char32_t code, std::string* out) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (code >> 18)));
        out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Calls `each` with every code point of a UTF-16 text.
template <typename Each>
void ForEachCode(const std::u16string& text, Each each) {
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        each(code);
    }
}

void AppendU4(char32_t code, std::string* out) {
    *out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out->push_back(kHex[(code >> shift) & 0xF]);
}

}  // namespace

std::string Utf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    ForEachCode(text, [&](char32_t code) { AppendUtf8(code, &out); });
    return out;
}

std::u16string Widen(const std::string& text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t code = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c >> 5) == 6 || (c >> 4) == 14 || (c >> 3) == 30) {
            length = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
            code = c & (0x7F >> length);
            bool valid = i + length <= text.size();
            for (size_t k = 1; valid && k < length; ++k) {
                const unsigned char next = static_cast<unsigned char>(text[i + k]);
                valid = (next >> 6) == 2;
                code = (code << 6) | (next & 0x3F);
            }
            if (!valid || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                code = 0xFFFD;
                length = 1;
            }
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

std::u16string FromLibrary(const PELLORI_WCHAR* text) {
    std::u16string out;
    if (text != nullptr)
        for (const PELLORI_WCHAR* c = text; *c != 0; ++c) out.push_back(static_cast<char16_t>(*c));
    return out;
}

bool IsHiddenEffect(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string Escaped(const std::u16string& text) {
    std::string out;
    ForEachCode(text, [&](char32_t code) {
        if (code == '\r') {
            out += "\\r";
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\t') {
            out += "\\t";
        } else if (code == '"' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (code < 0x100 && IsHiddenEffect(code)) {
            out += "\\x";
            out += kHex[code >> 4];
            out += kHex[code & 0xF];
        } else if (IsHiddenEffect(code)) {
            AppendU4(code, &out);
        } else {
            AppendUtf8(code, &out);
        }
    });
    return out;
}

std::string ShownPath(const std::u16string& path) {
    std::string out;
    ForEachCode(path, [&](char32_t code) {
        if (IsHiddenEffect(code)) {
            if (code < 0x100) {
                out += "\\x";
                out += kHex[code >> 4];
                out += kHex[code & 0xF];
            } else {
                AppendU4(code, &out);
            }
        } else {
            AppendUtf8(code, &out);
        }
    });
    return out;
}

std::string Quoted(const std::u16string& text) {
    // Built piece by piece: GCC 12 misreads "x" + std::string at -O2.
    std::string quoted(1, '"');
    quoted += Escaped(text);
    quoted += '"';
    return quoted;
}

std::string Quoted(const PELLORI_WCHAR* text) {
    return text == nullptr ? std::string("(none)") : Quoted(FromLibrary(text));
}

std::string JsonString(const std::u16string& text) {
    std::string out = "\"";
    ForEachCode(text, [&](char32_t code) {
        if (code == '"' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\r') {
            out += "\\r";
        } else if (code == '\t') {
            out += "\\t";
        } else if (IsHiddenEffect(code)) {
            AppendU4(code, &out);
        } else {
            AppendUtf8(code, &out);
        }
    });
    return out + "\"";
}

std::string JsonString(const PELLORI_WCHAR* text) {
    return text == nullptr ? std::string("null") : JsonString(FromLibrary(text));
}

std::string CodeText(uint32_t code) {
    if (code < 10)
        return std::to_string(code);
    std::string digits;
    for (uint32_t rest = code; rest != 0; rest >>= 4) digits.insert(digits.begin(), kHex[rest & 0xF]);
    return "0x" + digits;
}

}  // namespace tool
