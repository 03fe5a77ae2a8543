// Code page conversion through MultiByteToWideChar and WideCharToMultiByte.
#include "platform/win32/Win32.h"
// (Win32.h first: it tames the macros of <windows.h>.)
#include <climits>

#include "platform/Platform.h"

namespace platform {

using win32::Fail;

namespace {

// Code pages for which WideCharToMultiByte refuses a default character and
// the usedDefault flag (error 87 when they are given).
bool TakesNoDefault(UINT codePage) {
    return codePage == CP_UTF7 || codePage == CP_UTF8 || codePage == 42 ||
           (codePage >= 50220 && codePage <= 50229) || codePage == 52936 || codePage == 54936 ||
           (codePage >= 57002 && codePage <= 57011);
}

}  // namespace

uint32_t AnsiCodePage() {
    return ::GetACP();
}

AnsiCodePageScope::AnsiCodePageScope() = default;
AnsiCodePageScope::~AnsiCodePageScope() = default;

bool IsValidCodePage(uint32_t codePage) {
    return codePage != kCpAcp && ::IsValidCodePage(codePage) != FALSE;
}

uint32_t MultiByteToWide(uint32_t codePage, uint32_t flags, std::string_view bytes,
                         std::u16string* out) {
    if (!out)
        return Fail(kErrorInvalidParameter);
    out->clear();
    if ((flags & ~kMbErrInvalidChars) != 0)
        return Fail(kErrorInvalidFlags);
    if (bytes.size() > static_cast<size_t>(INT_MAX))
        return Fail(kErrorInvalidParameter);
    const UINT cp = codePage == kCpAcp ? CP_ACP : codePage;
    if (bytes.empty()) {
        // MultiByteToWideChar refuses empty input; an empty text has an
        // empty conversion, once the code page is known to be one.
        if (cp != CP_ACP && !::IsValidCodePage(cp))
            return Fail(kErrorInvalidParameter);
        return Fail(kErrorSuccess);
    }
    const int length = static_cast<int>(bytes.size());
    const int needed = ::MultiByteToWideChar(cp, flags, bytes.data(), length, nullptr, 0);
    if (needed <= 0)
        return Fail(::GetLastError());
    std::wstring wide(static_cast<size_t>(needed), L'\0');
    const int got = ::MultiByteToWideChar(cp, flags, bytes.data(), length, wide.data(), needed);
    if (got <= 0)
        return Fail(::GetLastError());
    *out = win32::FromWide(wide.data(), static_cast<size_t>(got));
    return Fail(kErrorSuccess);
}

uint32_t WideToMultiByte(uint32_t codePage, std::u16string_view text, std::string* out,
                         bool* usedDefault) {
    if (usedDefault)
        *usedDefault = false;
    if (!out)
        return Fail(kErrorInvalidParameter);
    out->clear();
    if (text.size() > static_cast<size_t>(INT_MAX))
        return Fail(kErrorInvalidParameter);
    const UINT cp = codePage == kCpAcp ? CP_ACP : codePage;
    if (text.empty()) {
        if (cp != CP_ACP && !::IsValidCodePage(cp))
            return Fail(kErrorInvalidParameter);
        return Fail(kErrorSuccess);
    }
    const std::wstring wide = win32::Wide(text);
    const int length = static_cast<int>(wide.size());
    BOOL used = FALSE;
    BOOL* usedPointer = TakesNoDefault(cp) ? nullptr : &used;
    // No "best fit": Windows would write a likeness for a character the page
    // lacks, and a likeness can change what a text means where it is a
    // name ('／' and '＼' become '/' and '\\', '：' becomes ':'). The
    // character becomes '?' instead, as in the posix build.
    const DWORD flags = TakesNoDefault(cp) ? 0 : WC_NO_BEST_FIT_CHARS;
    const int needed =
        ::WideCharToMultiByte(cp, flags, wide.data(), length, nullptr, 0, nullptr, usedPointer);
    if (needed <= 0)
        return Fail(::GetLastError());
    std::string bytes(static_cast<size_t>(needed), '\0');
    used = FALSE;
    const int got = ::WideCharToMultiByte(cp, flags, wide.data(), length, bytes.data(), needed,
                                          nullptr, usedPointer);
    if (got <= 0)
        return Fail(::GetLastError());
    bytes.resize(static_cast<size_t>(got));
    *out = std::move(bytes);
    if (usedDefault)
        *usedDefault = used != FALSE;
    return Fail(kErrorSuccess);
}

}  // namespace platform
