// The character-set conversion library's entry points. The library converts
// between 8-bit text in a named character set (the names that mail uses:
// "UTF-8", "ISO-8859-2", "Shift_JIS", "KS_C_5601-1987", ...) and UTF-16.
//
// Contract of both conversions: the result is the number of characters (or
// bytes) written; with no destination and a capacity of 0, the number that
// would be written; 0 on every failure (unknown character set, a destination
// that is too small, broken arguments). A source length of -1 means a
// zero-terminated source, whose terminator is then converted too. Nothing is
// ever written beyond the capacity, and the destination is not terminated.
// Names are matched without regard to case.
//
// The entry points are C functions with unmangled names; the build marks
// them for export (TRAVIC_EXPORT), and the Windows module exports them by
// name without decoration.
#pragma once

#ifndef TRAVIC_EXPORT
#define TRAVIC_EXPORT
#endif

extern "C" {

// The name of the character set of the system's ANSI code page, or null
// when the code page has no name here.
TRAVIC_EXPORT const char* QelGetCurrentCharset();

TRAVIC_EXPORT int QelMultiByteToWideChar(const char* szCharset, const char* pSource, int nSource,
                                         char16_t* pDest, int nDest);

TRAVIC_EXPORT int QelWideCharToMultiByte(const char* szCharset, const char16_t* pSource,
                                         int nSource, char* pDest, int nDest);
}
