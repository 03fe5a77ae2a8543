// The real registry, 64-bit view, as an administrator would set it.
#include "HostSettings.h"

#include <windows.h>

namespace {

// Writes the debug log values under one HKEY_LOCAL_MACHINE key and deletes that key again, naming
// the 64-bit view both times so that a 32-bit process reaches the same key.
const wchar_t kKey[] = L"Software\\Quellsoft\\Marl";

std::wstring Widen(const std::string& text) {
    // The first call only measures. With an explicit length the terminator is not counted, so n is
    // exactly the size of the string.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
    return wide;
}

}  // namespace

bool TurnDebugLogOn(const std::string& folder) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD on = 1;
    const DWORD toFile = 1;
    const std::wstring path = Widen(folder);
    // DebugLog comes last and && stops at the first failure, so logging is not switched on without
    // its type and path.
    const bool ok =
        RegSetValueExW(key, L"DebugLogType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&toFile),
                       sizeof toFile) == ERROR_SUCCESS &&
        RegSetValueExW(key, L"DebugLogPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       DWORD((path.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS &&
        RegSetValueExW(key, L"DebugLog", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on),
                       sizeof on) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

void TurnDebugLogOff() {
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_64KEY, 0);
}
