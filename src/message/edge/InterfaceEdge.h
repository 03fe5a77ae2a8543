// What every interface operation of CMimeMessage does at the edge of the
// table: wide text of the host to and from std::u16string, and the guard
// that keeps exceptions from crossing to the host.
#pragma once

#include <string>

#include "log/DebugLog.h"
#include "message/frame/CMimeMessage.h"

// The source name of every line the message object logs.
inline constexpr char16_t kMessageSource[] = u"CMimeMessage.cpp";

// The host's zero-terminated wide text as a string; empty for none (each
// operation tests for none first, since it logs its own line for it).
inline std::u16string FromHostText(const PELLORI_WCHAR* szText) {
    std::u16string strText;
    if (szText == nullptr)
        return strText;
    size_t nLength = 0;
    while (szText[nLength] != 0) ++nLength;
    strText.resize(nLength);
    for (size_t i = 0; i < nLength; ++i) strText[i] = static_cast<char16_t>(szText[i]);
    return strText;
}

// A text the object keeps, as the host reads it: the pointer stays valid
// while the string is neither assigned anew nor destroyed. PELLORI_WCHAR and
// char16_t are both 16-bit UTF-16 code units.
inline const PELLORI_WCHAR* ToHostText(const std::u16string& strText) {
    static_assert(sizeof(PELLORI_WCHAR) == sizeof(char16_t));
    return reinterpret_cast<const PELLORI_WCHAR*>(strText.c_str());
}

// The same for a zero-terminated text that lives at least as long as the
// host's use of it (a literal, a string the object keeps).
inline const PELLORI_WCHAR* ToHostText(const char16_t* szText) {
    return reinterpret_cast<const PELLORI_WCHAR*>(szText);
}

// Logs the exception being handled, under the operation's name. Never throws.
void LogInterfaceException(const char* szOperation) noexcept;

template <class Result, class Body>
Result CMimeMessage::Guarded(const char* szOperation, Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        LogInterfaceException(szOperation);
    }
    return failure;
}
