// The writer goes through the system's Shift_JIS (code page 932), whose
// double-byte codes are JIS X 0208 codes rearranged, so that ISO-2022-JP
// gets the same characters (and the same best fits) as the system's
// Japanese text.
#include "Iso2022JpWriter.h"

#include "platform/Platform.h"

namespace travic {

namespace {

// U+FF61 to U+FF9F, the half-width katakana, in full width. The two sound
// marks stand alone here; after a letter that takes them, they join it.
constexpr char16_t kFullWidthKana[63] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
    0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};

constexpr char16_t kVoicedMark = 0x309B;      // ゛
constexpr char16_t kSemiVoicedMark = 0x309C;  // ゜

// カ to ト and ハ to ホ take the voiced mark (the next code point); ハ to ホ
// also the semi-voiced one (the one after that).
bool TakesSemiVoicedMark(char16_t c) {
    return c == 0x30CF || c == 0x30D2 || c == 0x30D5 || c == 0x30D8 || c == 0x30DB;
}

bool TakesVoicedMark(char16_t c) {
    return (c >= 0x30AB && c <= 0x30C2 && (c % 2) == 1) || c == 0x30C4 || c == 0x30C6 ||
           c == 0x30C8 || TakesSemiVoicedMark(c);
}

std::u16string FullWidthKana(std::u16string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0xFF61 || c > 0xFF9F) {
            result.push_back(c);
            continue;
        }
        const char16_t full = kFullWidthKana[c - 0xFF61];
        char16_t* last = result.empty() ? nullptr : &result.back();
        if (last && full == kVoicedMark && *last == 0x30A6) {
            *last = 0x30F4;  // ヴ
        } else if (last && full == kVoicedMark && TakesVoicedMark(*last)) {
            *last = static_cast<char16_t>(*last + 1);
        } else if (last && full == kSemiVoicedMark && TakesSemiVoicedMark(*last)) {
            *last = static_cast<char16_t>(*last + 2);
        } else {
            result.push_back(full);
        }
    }
    return result;
}

}  // namespace

bool WriteIso2022Jp(std::u16string_view text, std::string* out) {
    std::string sjis;
    if (platform::WideToMultiByte(932, FullWidthKana(text), &sjis) != platform::kErrorSuccess)
        return false;
    std::string result;
    result.reserve(sjis.size() + 8);
    bool jis = false;
    const auto toAscii = [&] {
        if (jis)
            result += "\x1B(B";
        jis = false;
    };
    for (size_t i = 0; i < sjis.size(); ++i) {
        auto s1 = static_cast<unsigned char>(sjis[i]);
        const bool lead = (s1 >= 0x81 && s1 <= 0x9F) || (s1 >= 0xE0 && s1 <= 0xFC);
        if (!lead || i + 1 >= sjis.size()) {
            toAscii();
            // A single byte above ASCII is a half-width form: none is left.
            result.push_back(s1 < 0x80 ? static_cast<char>(s1) : '?');
            continue;
        }
        const auto s2 = static_cast<unsigned char>(sjis[++i]);
        if (s1 >= 0xF0 || s2 < 0x40 || s2 == 0x7F || s2 > 0xFC) {
            // User-defined and vendor rows have no JIS X 0208 code.
            toAscii();
            result.push_back('?');
            continue;
        }
        if (s1 >= 0xE0)
            s1 -= 0x40;
        unsigned j1 = (s1 - 0x81u) * 2 + 0x21;
        unsigned j2 = 0;
        if (s2 >= 0x9F) {
            j1 += 1;
            j2 = s2 - 0x7Eu;
        } else {
            j2 = s2 - (s2 >= 0x80 ? 0x20u : 0x1Fu);
        }
        if (!jis)
            result += "\x1B$B";
        jis = true;
        result.push_back(static_cast<char>(j1));
        result.push_back(static_cast<char>(j2));
    }
    toAscii();
    *out = std::move(result);
    return true;
}

}  // namespace travic
