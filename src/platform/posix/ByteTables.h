// Reading a code page's bytes as MultiByteToWideChar reads them with flags 0,
// for the posix build: tables made once from iconv and corrected where
// Windows reads a byte otherwise. Only posix/CodePages.cpp uses them.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::posix {

// One iconv descriptor per code page and direction for the calling thread,
// reset to its initial state; (iconv_t)-1 when iconv knows no such page.
iconv_t CachedIconv(const char* to, const char* from);

// Each returns 0, or 1113 when `strict` (kMbErrInvalidChars) and a byte
// sequence is no character, or 87 when iconv cannot read the page at all.
uint32_t DecodeUtf8(std::string_view bytes, bool strict, std::u16string* out);
uint32_t DecodeSingleByte(uint32_t codePage, const char* iconvName, std::string_view bytes,
                          bool strict, std::u16string* out);
uint32_t DecodeDoubleByte(uint32_t codePage, const char* iconvName, char16_t defaultChar,
                          std::string_view bytes, bool strict, std::u16string* out);

// Writes the text by the reverse of the reading tables; false when the page
// has none (EUC-JP, GB18030), for iconv to write it.
bool EncodeByTables(uint32_t codePage, const char* iconvName, bool doubleByte,
                    std::u16string_view text, std::string* out, bool* usedDefault);

}  // namespace platform::posix
