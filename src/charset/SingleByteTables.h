// Conversions of the single-byte pages that the library carries itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace charset {

// True for the code pages converted by the tables here (kCpIso8859_10,
// kCpIso8859_14, kCpIso8859_16).
bool IsBuiltInSingleByte(uint32_t codePage);

// Every byte gives one character; false only for a code page without a table.
bool BuiltInToWide(uint32_t codePage, std::string_view bytes, std::u16string* out);

// A character the page lacks becomes '?'; false only for a code page without
// a table.
bool BuiltInToMultiByte(uint32_t codePage, std::u16string_view text, std::string* out);

}  // namespace charset
