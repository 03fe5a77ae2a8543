// Text helpers of the tool: UTF-16 and UTF-8, and the two ways the tool shows
// a text it did not write itself (quoted for people, as a JSON string). The
// tool sees only the public header, so it carries these conversions itself.
#pragma once

#include <cstdint>
#include <string>

#include "pellori/Pellori.h"

namespace tool {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8(const std::u16string& text);
// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string Widen(const std::string& text);
// A zero-terminated text the library returned; empty for none.
std::u16string FromLibrary(const PELLORI_WCHAR* text);

// True for the characters that act on a terminal or change the order in
// which text is shown: C0 and C1 controls, DEL, and the bidirectional marks,
// embeddings, overrides and isolates. A name "invoice\u202Efdp.exe" would
// otherwise display as "invoiceexe.pdf".
bool IsHiddenEffect(char32_t c);

// A text for people: in double quotes, with \" \\ \r \n \t, and \xHH or
// \uHHHH for the characters above; "(none)" for none.
std::string Quoted(const std::u16string& text);
std::string Quoted(const PELLORI_WCHAR* text);
// The same without quotes.
std::string Escaped(const std::u16string& text);
// A path for messages: only the characters above escaped, so that a
// Windows path keeps its single backslashes.
std::string ShownPath(const std::u16string& path);
// A JSON string (with its quotes): the JSON escapes, and \uHHHH for the
// characters above, so that the JSON shown on a terminal is safe as well.
std::string JsonString(const std::u16string& text);
std::string JsonString(const PELLORI_WCHAR* text);  // null for none

// A result code as the tool shows it: "2" below 10, else "0x840000".
std::string CodeText(uint32_t code);

}  // namespace tool
