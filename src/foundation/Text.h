// Wide text and the small text helpers every layer shares. Wide text is
// UTF-16 in a std::u16string; byte text is std::string. Conversions here are
// between UTF-8 and UTF-16 only: conversions by code page go through the
// platform layer.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace foundation {

// UTF-8 to UTF-16. Invalid or truncated sequences become U+FFFD, one per
// offending byte, so that no input is dropped silently.
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// printf-style formatting into a byte string (arguments as for vsnprintf;
// strings are UTF-8). Never truncates.
std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
std::string FormatV(const char* format, va_list args);

// True when every byte is ASCII (below 0x80): text every ANSI code page reads
// as itself. Empty text is ASCII.
bool IsAscii(std::string_view text);

// Widens each byte of an ASCII text (bytes above 0x7F are kept as U+0080..U+00FF).
std::u16string AsciiToWide(std::string_view text);

// ASCII case helpers; other bytes or characters are left alone.
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
std::u16string AsciiUpper(std::u16string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

// Length of a zero-terminated UTF-16 text; 0 for null.
size_t WideLength(const char16_t* text);

}  // namespace foundation
