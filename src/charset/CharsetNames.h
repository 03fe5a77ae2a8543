// Character-set names, as mail writes them, to the code pages that convert
// them: the one table that the conversion library and the message layer
// both read, so that a name reads the same whichever of them converts it.
#pragma once

#include <cstdint>
#include <string_view>

namespace charset {

// Code pages converted here rather than by the system, with the numbers
// Windows would give them: Windows has no tables for the three Latin pages,
// and the Unicode forms are read here so that both builds read them alike.
enum : uint32_t {
    kCpIso8859_10 = 28600,
    kCpIso8859_14 = 28604,
    kCpIso8859_16 = 28606,
    kCpGb18030 = 54936,
    kCpUtf7 = 65000,
    kCpUtf16Le = 1200,
    kCpUtf16Be = 1201,
};

// The code page for a character-set name (IANA names and the aliases that
// mail programs write), without regard to case; 0 when the name is unknown.
// Labels read as mail readers read them (the WHATWG encoding table):
// "iso-8859-1", "latin1" and "us-ascii" are windows-1252, "iso-8859-9" is
// windows-1254, "gb2312" is GBK, "euc-kr" and "ks_c_5601-1987" are 949.
uint32_t CodePageOfCharset(std::string_view name);

// The preferred MIME name of a code page; null when it has none here.
const char* CharsetOfCodePage(uint32_t codePage);

}  // namespace charset
