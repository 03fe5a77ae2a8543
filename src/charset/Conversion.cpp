#include "charset/Conversion.h"

#include "charset/CharsetNames.h"
#include "charset/SingleByteTables.h"
#include "platform/Platform.h"

namespace charset {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Code units as read, with every unpaired surrogate made U+FFFD.
std::u16string PairedSurrogates(std::u16string units) {
    for (size_t i = 0; i < units.size(); ++i) {
        if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            ++i;
        } else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i])) {
            units[i] = kReplacement;
        }
    }
    return units;
}

}  // namespace

uint32_t ResolveCodePage(std::string_view name) {
    uint32_t codePage = CodePageOfCharset(name);
    if (codePage == kCpGb18030 && !platform::IsValidCodePage(kCpGb18030))
        codePage = 936;
    return codePage;
}

// utf-7 = *(direct / "+" *base64 ["-"]); "+-" is a plus sign.
std::u16string Utf7ToWide(std::string_view bytes) {
    std::u16string units;
    size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            units.push_back(kReplacement);
            ++i;
            continue;
        }
        if (c != '+') {
            units.push_back(static_cast<char16_t>(c));
            ++i;
            continue;
        }
        ++i;
        if (i < bytes.size() && bytes[i] == '-') {
            units.push_back(u'+');
            ++i;
            continue;
        }
        uint32_t bits = 0;
        int nBits = 0;
        while (i < bytes.size() && Base64Value(bytes[i]) >= 0) {
            bits = (bits << 6) | static_cast<uint32_t>(Base64Value(bytes[i]));
            nBits += 6;
            if (nBits >= 16) {
                nBits -= 16;
                units.push_back(static_cast<char16_t>((bits >> nBits) & 0xFFFF));
            }
            ++i;
        }
        // The '-' that ends a shifted run is part of it.
        if (i < bytes.size() && bytes[i] == '-')
            ++i;
    }
    return PairedSurrogates(std::move(units));
}

std::u16string Utf16ToWide(std::string_view bytes, bool bigEndian) {
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
            bigEndian = b0 == 0xFE;
            bytes.remove_prefix(2);
        }
    }
    std::u16string units;
    units.reserve(bytes.size() / 2 + 1);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second
                                                        : (second << 8) | first));
    }
    if (bytes.size() % 2 != 0)
        units.push_back(kReplacement);
    return PairedSurrogates(std::move(units));
}

bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n = 0;
        uint32_t min = 0;
        uint32_t value = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1, min = 0x80, value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2, min = 0x800, value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3, min = 0x10000, value = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= bytes.size())
            return false;
        for (size_t k = 1; k <= n; ++k) {
            const auto t = static_cast<unsigned char>(bytes[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (t & 0x3F);
        }
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

bool ToWide(uint32_t codePage, std::string_view bytes, std::u16string* out) {
    if (codePage == 0)
        return false;
    if (codePage == platform::kCpIso2022Jp) {
        // The reader is a COM object on Windows; the caller's thread may not
        // have COM yet. A nested initialisation is harmless.
        platform::ComApartment com;
        return platform::ConvertIso2022JpToUtf16(bytes, out) >= 0;
    }
    if (codePage == kCpUtf7) {
        *out = Utf7ToWide(bytes);
        return true;
    }
    if (codePage == kCpUtf16Le || codePage == kCpUtf16Be) {
        *out = Utf16ToWide(bytes, codePage == kCpUtf16Be);
        return true;
    }
    if (IsBuiltInSingleByte(codePage))
        return BuiltInToWide(codePage, bytes, out);
    return platform::MultiByteToWide(codePage, 0, bytes, out) == platform::kErrorSuccess;
}

bool ToMultiByte(uint32_t codePage, std::u16string_view text, std::string* out) {
    if (codePage == 0 || codePage == kCpUtf7)
        return false;
    if (codePage == kCpUtf16Le || codePage == kCpUtf16Be) {
        out->clear();
        for (char16_t c : text) {
            const char high = static_cast<char>(c >> 8);
            const char low = static_cast<char>(c & 0xFF);
            out->push_back(codePage == kCpUtf16Be ? high : low);
            out->push_back(codePage == kCpUtf16Be ? low : high);
        }
        return true;
    }
    if (IsBuiltInSingleByte(codePage))
        return BuiltInToMultiByte(codePage, text, out);
    return platform::WideToMultiByte(codePage, text, out) == platform::kErrorSuccess;
}

}  // namespace charset
