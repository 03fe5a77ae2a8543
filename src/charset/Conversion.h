// Text in a code page to UTF-16 and back, for every code page the name
// table gives: the system's conversion where it has the page (with its
// lenient reading of bytes a page cannot read), the tables here for the
// pages it lacks, ISO-2022-JP through the system's ISO-2022-JP reader, and
// the Unicode forms UTF-7 and UTF-16 read here, so that both builds give the
// same text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace charset {

// The code page of a character-set name as this build can convert it, or 0:
// GB18030 is read as GBK, which it extends, where the system lacks it (wine).
uint32_t ResolveCodePage(std::string_view name);

// Bytes of the code page to UTF-16. False when the page cannot be converted
// here or the conversion fails; *out is then unspecified.
bool ToWide(uint32_t codePage, std::string_view bytes, std::u16string* out);

// UTF-16 to bytes of the code page; a character the page lacks becomes '?'.
// False when the page cannot be written here (UTF-7 is read only).
bool ToMultiByte(uint32_t codePage, std::u16string_view text, std::string* out);

// True when the bytes are well-formed UTF-8 (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// UTF-7 (RFC 2152) and UTF-16 readers. A byte UTF-7 cannot hold and an
// unpaired surrogate or odd last byte of UTF-16 become U+FFFD. A byte order
// mark decides UTF-16's order and is dropped; without one `bigEndian` does.
std::u16string Utf7ToWide(std::string_view bytes);
std::u16string Utf16ToWide(std::string_view bytes, bool bigEndian);

}  // namespace charset
