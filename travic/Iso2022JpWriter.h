// Writing ISO-2022-JP (RFC 1468), which the system offers no writer for.
#pragma once

#include <string>
#include <string_view>

namespace travic {

// ASCII stays ASCII; other characters are written in JIS X 0208 between
// ESC $ B and ESC ( B, and the text ends in ASCII. Half-width katakana are
// written as their full-width forms (ISO-2022-JP has no half-width set), a
// voiced sound mark joining the letter before it. A character JIS X 0208
// lacks becomes '?'. False only when the system cannot write code page 932.
bool WriteIso2022Jp(std::u16string_view text, std::string* out);

}  // namespace travic
