// Conversions by character-set name through the conversion library
// (CCharsetConverter). Given a CLibraryRoute, a conversion uses the library
// that route holds; without one it loads the library for the one conversion
// and frees it again. When the library is missing, each gives an empty
// result, and the callers keep what the default route gave them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "mime/MimeString.h"

class CCharsetConverter;

// The conversion library held for one message object: loaded at the first
// conversion that needs it and kept until Release (at Close) or destruction.
// Loading it for each name cost far more than converting the name. A load
// that fails is tried again at the next conversion. The library is still
// found only by its full path in the install folder.
class CLibraryRoute {
public:
    CLibraryRoute();
    ~CLibraryRoute();
    CLibraryRoute(const CLibraryRoute&) = delete;
    CLibraryRoute& operator=(const CLibraryRoute&) = delete;

    // The held converter, loading the library when none is held; a converter
    // whose library could not be loaded converts nothing.
    const CCharsetConverter& Converter();
    // Frees the library.
    void Release();

private:
    std::unique_ptr<CCharsetConverter> m_pConverter;
    bool m_bLoaded = false;
};

// ISO-2022-JP bytes to wide text; empty on failure.
std::u16string ConvertISO2022JP(std::string_view strText, CLibraryRoute* pRoute = nullptr);

// The encoded words of a text (an attachment name) to wide text, each word in
// the character set it names, upper-cased, with "KS_C_5601-1987" read as
// "CP949". Adjacent words of one character set are converted together, so a
// character split across two words survives; plain text between words is
// read in the ANSI code page. A zero character becomes U+FFFD. Empty when
// the text holds no encoded word or any part of it fails to convert.
std::u16string ConvertEncodedWord(std::string_view strWord, CLibraryRoute* pRoute = nullptr);

// Wide text as encoded words in "UTF-8" with the Q encoding (RFC 2047), split
// into several words when one would be too long; empty for empty text and on
// failure.
mime::String MakeUtf8EncodedWord(std::u16string_view strText, CLibraryRoute* pRoute = nullptr);
