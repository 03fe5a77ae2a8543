// The default route between 8-bit and wide text: the system's ANSI code page,
// with no flags, whatever character set the text may be in. Almost all header
// text takes this route.
#pragma once

#include <string>
#include <string_view>

// Converts the text's bytes (all of them: the byte length counts, not a
// terminator) into the caller's buffer of `nCapacity` characters. Writes no
// terminator: callers pass a zero-filled buffer of (byte length + 1)
// characters and write a zero at index (byte length). Returns 1 on success,
// including for empty text (the buffer is then not touched), and 0 on
// failure, with the Windows code as the thread's last error. Both outcomes
// that are not plain successes are logged.
int ConvertUnicode(char16_t* pszOutput, int nCapacity, std::string_view strText);

// The same conversion into a wide string of every character converted (a
// zero byte in the text gives a zero character, not the end): true on
// success (an empty text gives an empty string), false on failure with
// *pstrOutput unchanged. Logs as the buffer form.
bool ConvertUnicode(std::string_view strText, std::u16string* pstrOutput);

// MultiByteToWideChar with the ANSI code page and no flags: converts nBytes
// bytes of pszText into pszOutput and returns the number of characters
// written; with nCapacity 0 (pszOutput may then be null) returns the number
// needed. 0 on failure, with the last error (87 for bad arguments, 122 for a
// buffer that is too small).
int Util_ConvertMultiByteToWideChar(const char* pszText, int nBytes, char16_t* pszOutput,
                                    int nCapacity);

// WideCharToMultiByte with the ANSI code page, no flags, no default
// character: converts the zero-terminated text up to and including its
// terminator into the buffer of nSize bytes, and returns the number of bytes
// written, terminator included. nLength is the caller's length of the text;
// the terminator, not nLength, ends the conversion. With nSize 0 (pszOutput
// may then be null) returns the number needed. 0 on failure (122 for a
// buffer that is too small, 87 for bad arguments). A character the code page
// lacks becomes its best fit or '?'.
int Util_ConvertWideCharToMultiByte(const char16_t* pszText, int nLength, char* pszOutput,
                                    int nSize);
