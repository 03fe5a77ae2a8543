// The conversion library's entry points: a character-set name is looked up
// in the shared name table to a code page, then the shared conversions do
// the work (ISO-2022-JP written by the library's own writer). Nothing here
// throws or writes beyond a capacity; every failure is a result of 0.
#include "Travic.h"

#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "Iso2022JpWriter.h"
#include "charset/CharsetNames.h"
#include "charset/Conversion.h"
#include "platform/Platform.h"

namespace travic {

namespace {

// The conversions, with the library's own ISO-2022-JP writer: the system
// has no ISO-2022-JP writer under wine.
bool ToMultiByte(uint32_t codePage, std::u16string_view text, std::string* out) {
    if (codePage == platform::kCpIso2022Jp)
        return WriteIso2022Jp(text, out);
    return charset::ToMultiByte(codePage, text, out);
}

uint32_t ResolveCodePage(const char* szCharset) {
    return szCharset ? charset::ResolveCodePage(szCharset) : 0;
}

// The source as a view: a length of -1 means zero-terminated, terminator
// included (as the system's conversions read it). False for other negative
// lengths and for a missing source.
template <typename Char>
bool SourceView(const Char* pSource, int nSource, std::basic_string_view<Char>* view) {
    if (!pSource)
        return false;
    if (nSource == -1) {
        *view = std::basic_string_view<Char>(pSource);
        *view = std::basic_string_view<Char>(pSource, view->size() + 1);
        return true;
    }
    if (nSource <= 0)
        return false;
    *view = std::basic_string_view<Char>(pSource, static_cast<size_t>(nSource));
    return true;
}

// Hands a result to the caller under the contract: the count when asked for
// it, the count written when it fits, else 0.
template <typename Char>
int Deliver(const std::basic_string<Char>& result, Char* pDest, int nDest) {
    if (result.size() > static_cast<size_t>(INT_MAX))
        return 0;
    const int count = static_cast<int>(result.size());
    if (!pDest)
        return nDest == 0 ? count : 0;
    if (nDest < count)
        return 0;
    std::memcpy(pDest, result.data(), result.size() * sizeof(Char));
    return count;
}

}  // namespace

}  // namespace travic

extern "C" {

const char* QelGetCurrentCharset() {
    return charset::CharsetOfCodePage(platform::AnsiCodePage());
}

int QelMultiByteToWideChar(const char* szCharset, const char* pSource, int nSource, char16_t* pDest,
                           int nDest) {
    try {
        std::string_view source;
        if (!travic::SourceView(pSource, nSource, &source) || nDest < 0)
            return 0;
        const uint32_t codePage = travic::ResolveCodePage(szCharset);
        if (codePage == 0)
            return 0;
        std::u16string result;
        if (!charset::ToWide(codePage, source, &result))
            return 0;
        return travic::Deliver(result, pDest, nDest);
    } catch (...) {  // out of memory: a failed conversion, never an exception in the host
        return 0;
    }
}

int QelWideCharToMultiByte(const char* szCharset, const char16_t* pSource, int nSource, char* pDest,
                           int nDest) {
    try {
        std::u16string_view source;
        if (!travic::SourceView(pSource, nSource, &source) || nDest < 0)
            return 0;
        const uint32_t codePage = travic::ResolveCodePage(szCharset);
        if (codePage == 0)
            return 0;
        std::string result;
        if (!travic::ToMultiByte(codePage, source, &result))
            return 0;
        return travic::Deliver(result, pDest, nDest);
    } catch (...) {
        return 0;
    }
}
}
