// Hex digits as mail's escapes hold them: "=XX" in quoted-printable text and
// Q-encoded words, "%XX" in RFC 2231 parameter values. Digits of either case
// are read, since writers use both; upper case is written, as RFC 2045 asks
// and as readers that know only upper case need.
#pragma once

#include <array>

namespace mime {

inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

namespace hexdetail {
constexpr std::array<signed char, 256> makeValues() {
    std::array<signed char, 256> values{};
    for (auto& v : values) {
        v = -1;
    }
    for (int i = 0; i < 10; ++i) {
        values['0' + i] = static_cast<signed char>(i);
    }
    for (int i = 0; i < 6; ++i) {
        values['A' + i] = static_cast<signed char>(10 + i);
        values['a' + i] = static_cast<signed char>(10 + i);
    }
    return values;
}
inline constexpr std::array<signed char, 256> kValues = makeValues();
}  // namespace hexdetail

// The value of a hex digit of either case, or -1 for any other byte.
constexpr int hexDigitValue(unsigned char c) {
    return hexdetail::kValues[c];
}

}  // namespace mime
