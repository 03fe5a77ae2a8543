// Test writes to the real registry, in process.
#include "platform/win32/Win32.h"
// (Win32.h first: it tames the macros of <windows.h>.)
#include "platform/Platform.h"
#include "platform/TestRegistry.h"

namespace platform::testing {

namespace {

// Closes the key on every return path. out() hands the API the slot to fill and closes nothing, so
// use it for one open per holder; a second open would overwrite the first handle.
class KeyHolder {
public:
    ~KeyHolder() {
        if (m_key)
            ::RegCloseKey(m_key);
    }
    HKEY* out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// The API reads names up to the first NUL, so "Run\0X" would silently address "Run"; such names
// are refused instead.
bool HasNul(std::u16string_view text) {
    return text.find(u'\0') != std::u16string_view::npos;
}

}  // namespace

uint32_t SetRegistryValue(std::u16string_view subKey, std::u16string_view name, uint32_t type,
                          std::string_view data) {
    // Checked before any key is opened, so a refused call changes nothing. The size limit keeps
    // the later cast to DWORD exact.
    if (HasNul(subKey) || HasNul(name) || data.size() > 0x7FFFFFFF)
        return kErrorInvalidParameter;
    const std::wstring keyName = win32::Wide(subKey);
    KeyHolder key;
    // Opens the key or creates it, missing parents included. KEY_WOW64_64KEY selects the 64-bit
    // view even in a 32-bit process; DeleteRegistryValue must use the same view to find the value
    // again.
    LSTATUS status =
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, nullptr, 0,
                          KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, key.out(), nullptr);
    if (status != ERROR_SUCCESS)
        return static_cast<uint32_t>(status);
    const std::wstring valueName = win32::Wide(name);
    // RegSetValueExW counts a terminator that follows a text's data in
    // memory as part of it; what follows here is never one, so the value is
    // stored exactly as given (a text without terminator stays so).
    std::string stored(data);
    stored.append(2, '\xFF');
    // The length is that of data, not of stored: for 4 bytes of data, 6 lie in memory and 4 are
    // written.
    status = ::RegSetValueExW(key.get(), valueName.c_str(), 0, type,
                              reinterpret_cast<const BYTE*>(stored.data()),
                              static_cast<DWORD>(data.size()));
    return static_cast<uint32_t>(status);
}

uint32_t SetRegistryDword(std::u16string_view subKey, std::u16string_view name, uint32_t value) {
    std::string data;
    // Lowest byte first, as a REG_DWORD is laid out: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>(value >> (8 * i)));
    return SetRegistryValue(subKey, name, kRegDword, data);
}

uint32_t SetRegistryString(std::u16string_view subKey, std::u16string_view name,
                           std::u16string_view value) {
    std::string data;
    for (char16_t c : value) {
        data.push_back(static_cast<char>(c & 0xFF));
        data.push_back(static_cast<char>(c >> 8));
    }
    // The terminator counts as data, so u"ab" is stored as 6 bytes.
    data.append(2, '\0');
    return SetRegistryValue(subKey, name, kRegSz, data);
}

uint32_t DeleteRegistryValue(std::u16string_view subKey, std::u16string_view name) {
    if (HasNul(subKey) || HasNul(name))
        return kErrorInvalidParameter;
    const std::wstring keyName = win32::Wide(subKey);
    KeyHolder key;
    LSTATUS status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0,
                                     KEY_SET_VALUE | KEY_WOW64_64KEY, key.out());
    // A missing key, like a missing value below, counts as success, so a clean-up can run twice.
    if (status == ERROR_FILE_NOT_FOUND)
        return kErrorSuccess;
    if (status != ERROR_SUCCESS)
        return static_cast<uint32_t>(status);
    const std::wstring valueName = win32::Wide(name);
    status = ::RegDeleteValueW(key.get(), valueName.c_str());
    if (status == ERROR_FILE_NOT_FOUND)
        return kErrorSuccess;
    return static_cast<uint32_t>(status);
}

uint32_t DeleteRegistryKey(std::u16string_view subKey) {
    if (HasNul(subKey))
        return kErrorInvalidParameter;
    // Never the whole of HKEY_LOCAL_MACHINE.
    if (subKey.find_first_not_of(u'\\') == std::u16string_view::npos)
        return kErrorAccessDenied;
    const std::wstring keyName = win32::Wide(subKey);
    const LSTATUS status = ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, keyName.c_str());
    if (status == ERROR_FILE_NOT_FOUND)
        return kErrorSuccess;
    return static_cast<uint32_t>(status);
}

// Changes nothing: it only reports whether the process already runs under codePage, so a caller
// must be ready for false.
bool SetAnsiCodePage(uint32_t codePage) {
    return codePage == ::GetACP();
}

}  // namespace platform::testing
