// Character-set names, as mail writes them, to the code pages that convert
// them.
#pragma once

#include <cstdint>
#include <string_view>

namespace travic {

// Code pages that the library converts itself, with the numbers Windows
// would give them: Windows has no tables for these three Latin pages.
enum : uint32_t {
    kCpIso8859_10 = 28600,
    kCpIso8859_14 = 28604,
    kCpIso8859_16 = 28606,
    kCpGb18030 = 54936,
};

// The code page for a character-set name (IANA names and the aliases that
// mail programs write), without regard to case; 0 when the name is unknown.
uint32_t CodePageOfCharset(std::string_view name);

// The preferred MIME name of a code page; null when it has none here.
const char* CharsetOfCodePage(uint32_t codePage);

}  // namespace travic
