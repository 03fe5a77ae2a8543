// Process and thread ids, local time, console and debugger output, and the
// environment, through the Win32 calls.
#include "platform/win32/Win32.h"
// (Win32.h first: it tames the macros of <windows.h>.)
#include <vector>

#include "foundation/Text.h"
#include "platform/Platform.h"

namespace platform {

uint32_t GetLastError() {
    return ::GetLastError();
}
void SetLastError(uint32_t code) {
    ::SetLastError(code);
}

uint32_t ProcessId() {
    return ::GetCurrentProcessId();
}
uint32_t ThreadId() {
    return ::GetCurrentThreadId();
}

LocalTime GetLocalTime() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return LocalTime{now.wYear, now.wMonth,  now.wDayOfWeek, now.wDay,
                     now.wHour, now.wMinute, now.wSecond,    now.wMilliseconds};
}

namespace {

// Output never changes the caller's last error (a failed GetConsoleMode
// would set it): the log writes between a failure and its report.
class LastErrorKeeper {
public:
    LastErrorKeeper() : m_error(::GetLastError()) {}
    ~LastErrorKeeper() { ::SetLastError(m_error); }
    LastErrorKeeper(const LastErrorKeeper&) = delete;
    LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

private:
    DWORD m_error;
};

}  // namespace

void WriteConsole(std::u16string_view text) {
    const LastErrorKeeper keeper;
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (!output || output == INVALID_HANDLE_VALUE)
        return;
    const std::wstring wide = win32::Wide(text);
    DWORD mode = 0;
    if (::GetConsoleMode(output, &mode)) {
        // A console takes at most a few tens of thousands of characters per
        // call; write in pieces.
        size_t done = 0;
        while (done < wide.size()) {
            const DWORD piece =
                static_cast<DWORD>(wide.size() - done < 8192 ? wide.size() - done : 8192);
            DWORD put = 0;
            if (!::WriteConsoleW(output, wide.data() + done, piece, &put, nullptr) || put == 0)
                return;
            done += put;
        }
        return;
    }
    // Redirected to a file or a pipe, where WriteConsoleW fails: the text
    // goes out as UTF-8, as in the posix build.
    const std::string bytes = foundation::Utf16ToUtf8(text);
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD put = 0;
        const DWORD piece =
            static_cast<DWORD>(bytes.size() - done < (1u << 20) ? bytes.size() - done : (1u << 20));
        if (!::WriteFile(output, bytes.data() + done, piece, &put, nullptr) || put == 0)
            return;
        done += put;
    }
}

void OutputDebugString(std::u16string_view text) {
    const LastErrorKeeper keeper;
    const std::wstring wide = win32::Wide(text);
    ::OutputDebugStringW(wide.c_str());
}

bool GetEnvironment(const char* name, std::string* value) {
    if (!name || !*name)
        return false;
    const std::wstring wideName = win32::Wide(foundation::Utf8ToUtf16(name));
    std::vector<wchar_t> buffer(256);
    for (int round = 0; round < 4; ++round) {
        ::SetLastError(0);
        const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), buffer.data(),
                                                       static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                return false;
            if (value)
                value->clear();  // set but empty
            return true;
        }
        if (length < buffer.size()) {
            if (value)
                *value = foundation::Utf16ToUtf8(win32::FromWide(buffer.data(), length));
            return true;
        }
        buffer.resize(length + 1);
    }
    return false;
}

}  // namespace platform
