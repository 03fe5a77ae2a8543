// Conversions by character-set name through the conversion library
// (CCharsetConverter). Each loads the library for the one conversion and
// frees it again. When the library is missing, each gives an empty result,
// and the callers keep what the default route gave them.
#pragma once

#include <string>
#include <string_view>

#include "mime/MimeString.h"

// ISO-2022-JP bytes to wide text; empty on failure.
std::u16string ConvertISO2022JP(std::string_view strText);

// The encoded words of a text (an attachment name) to wide text, each word in
// the character set it names, upper-cased, with "KS_C_5601-1987" read as
// "CP949". Adjacent words of one character set are converted together, so a
// character split across two words survives; plain text between words is
// read in the ANSI code page. Empty when the text holds no encoded word or
// any part of it fails to convert.
std::u16string ConvertEncodedWord(std::string_view strWord);

// Wide text as encoded words in "UTF-8" with the Q encoding (RFC 2047), split
// into several words when one would be too long; empty for empty text and on
// failure.
mime::String MakeUtf8EncodedWord(std::u16string_view strText);
