// Helpers shared by the Win32 implementation of the platform services. Not
// part of the contract: only src/platform/win32 includes this header, and it
// includes it before Platform.h, because <windows.h> defines the names of
// some platform functions (DeleteFile, CreateDirectory, ...) as macros.
#pragma once

#include <windows.h>

#undef CreateDirectory
#undef DeleteFile
#undef ReplaceFile
#undef OutputDebugString
#undef WriteConsole

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::win32 {

// Sets the thread's last error and returns it: `return Fail(code);`.
inline uint32_t Fail(uint32_t code) {
    ::SetLastError(code);
    return code;
}

// UTF-16 text as the zero-terminated wide string the API takes (wchar_t is
// 16 bits on Windows).
inline std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

inline std::u16string FromWide(const wchar_t* text, size_t length) {
    return std::u16string(text, text + length);
}

// A path for CreateFileW and friends; false (and the code) for a path the
// API would misread: empty, or holding a NUL that would cut it short.
inline bool ApiPath(std::u16string_view path, std::wstring* wide, uint32_t* code) {
    if (path.empty()) {
        *code = 3;  // ERROR_PATH_NOT_FOUND, as CreateFileW(L"") gives
        return false;
    }
    if (path.find(u'\0') != std::u16string_view::npos) {
        *code = 123;  // ERROR_INVALID_NAME
        return false;
    }
    *wide = Wide(path);
    return true;
}

}  // namespace platform::win32
