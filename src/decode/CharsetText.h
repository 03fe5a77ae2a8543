// Header and body text read in the character set it names.
//
// An encoded word (RFC 2047) is converted from the character set it names,
// and adjacent words of one character set are joined before the conversion,
// so that a character split across two words survives. Raw 8-bit header
// bytes (RFC 6532 mail) read as UTF-8 when they are well-formed UTF-8, else
// in the ANSI code page. A name that the table does not know, or a
// conversion that fails, falls back to the ANSI code page, the host's own
// reading of 8-bit text. A zero character in the result becomes
// U+FFFD: the host reads the text up to its first zero, and what follows a
// zero (".exe" after "safe.txt") must not be hidden from it.
#pragma once

#include <string>
#include <string_view>

// Bytes in the named character set to wide text. False when the name is
// unknown or the conversion fails (*pstrText then unchanged).
bool ConvertCharsetText(std::string_view strCharset, std::string_view strBytes,
                        std::u16string* pstrText);

// Bytes in the named character set, else in the ANSI code page. False only
// when the ANSI conversion fails too. Zeros become U+FFFD.
bool ConvertCharsetOrAnsi(std::string_view strCharset, std::string_view strBytes,
                          std::u16string* pstrText);

// Bytes in the ANSI code page. False when the conversion fails (*pstrText
// then unchanged). Zeros become U+FFFD.
bool ConvertAnsiText(std::string_view strBytes, std::u16string* pstrText);

// Raw header bytes without encoded words: UTF-8 when well-formed, else the
// ANSI code page. False only when the ANSI conversion fails. Zeros become
// U+FFFD.
bool ConvertRawHeaderText(std::string_view strBytes, std::u16string* pstrText);

// Header text with encoded words: each run of adjacent words of one
// character set in that set, the text around them as raw header bytes, the
// white space between adjacent words dropped. False only when an ANSI
// conversion fails. Zeros become U+FFFD.
bool DecodeHeaderText(std::string_view strText, std::u16string* pstrText);

// Every zero character becomes U+FFFD.
void ReplaceZeros(std::u16string& strText);
