// The read-only registry through RegOpenKeyExW and RegQueryValueExW.
#include "platform/win32/Win32.h"
// (Win32.h first: it tames the macros of <windows.h>.)
#include "platform/Platform.h"

namespace platform {

using win32::Fail;

// Opens keys under HKEY_LOCAL_MACHINE for reading and answers value queries from the live
// registry. The open HKEY is held in Impl, which is made only after RegOpenKeyExW succeeds, so a
// null m_impl means that no key is open and QueryValue refuses. Impl does not close the key
// itself; Close does, called by the destructor and at the start of each Open. Is64BitWindows uses
// none of this state.
struct RegistryKey::Impl {
    HKEY key = nullptr;
};

RegistryKey::RegistryKey() = default;
RegistryKey::~RegistryKey() {
    Close();
}

uint32_t RegistryKey::Open(std::u16string_view subKey, bool wow64_64Key) {
    Close();
    // A NUL would end the key's name early and open another key.
    if (subKey.find(u'\0') != std::u16string_view::npos)
        return Fail(kErrorFileNotFound);
    const std::wstring name = win32::Wide(subKey);
    // Without the flag, a 32-bit process on 64-bit Windows is shown the 32-bit view of keys such
    // as Software.
    const REGSAM access = KEY_READ | (wow64_64Key ? KEY_WOW64_64KEY : 0);
    HKEY key = nullptr;
    const LSTATUS status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, access, &key);
    if (status != ERROR_SUCCESS)
        return Fail(static_cast<uint32_t>(status));
    m_impl = std::make_unique<Impl>();
    m_impl->key = key;
    return Fail(kErrorSuccess);
}

void RegistryKey::Close() {
    if (m_impl && m_impl->key)
        ::RegCloseKey(m_impl->key);
    m_impl.reset();
}

uint32_t RegistryKey::QueryValue(std::u16string_view name, uint32_t* type, void* data,
                                 uint32_t* cb) const {
    if (!m_impl)
        return Fail(kErrorInvalidHandle);
    if (data && !cb)
        return Fail(kErrorInvalidParameter);
    // As in Open, the name would be cut at the NUL: "a\0b" would answer for the value "a".
    if (name.find(u'\0') != std::u16string_view::npos)
        return Fail(kErrorFileNotFound);
    const std::wstring wide = win32::Wide(name);
    DWORD valueType = 0;
    // Goes in as the room in data and comes back as the size of the value, both in bytes.
    DWORD size = cb ? *cb : 0;
    const LSTATUS status = ::RegQueryValueExW(m_impl->key, wide.c_str(), nullptr, &valueType,
                                              static_cast<BYTE*>(data), cb ? &size : nullptr);
    // ERROR_MORE_DATA also fills in type and size, so the caller can enlarge its buffer and ask
    // again. On other failures both outputs stay as they were.
    if (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        if (type)
            *type = valueType;
        if (cb)
            *cb = size;
    }
    return Fail(static_cast<uint32_t>(status));
}

bool Is64BitWindows() {
    // Below Windows XP (5.1) the answer is no, before any of the calls below
    // (older systems lack them).
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    version.dwMajorVersion = 5;
    version.dwMinorVersion = 1;
    version.wServicePackMajor = 0;
    version.wServicePackMinor = 0;
    DWORDLONG mask = 0;
    // Each call adds the comparison for one field to the mask. The fields are compared in order of
    // weight, so version 6.0 passes against 5.1 although its minor number is lower.
    mask = ::VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = ::VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = ::VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    mask = ::VerSetConditionMask(mask, VER_SERVICEPACKMINOR, VER_GREATER_EQUAL);
    if (!::VerifyVersionInfoW(
            &version,
            VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR | VER_SERVICEPACKMINOR,
            mask))
        return false;
    // Looked up at run time: older systems lack it.
    HMODULE kernel = ::GetModuleHandleW(L"kernel32");
    // GetModuleHandleW adds no reference to the module, so there is nothing to free on any way
    // out.
    if (!kernel)
        return false;
    using GetNativeSystemInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
    const auto getNativeSystemInfo = reinterpret_cast<GetNativeSystemInfoFn>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "GetNativeSystemInfo")));
    if (!getNativeSystemInfo)
        return false;
    SYSTEM_INFO info{};
    // Reports the real processor even to a 32-bit process on 64-bit Windows, where GetSystemInfo
    // would describe the emulated x86 one.
    getNativeSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
           info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

}  // namespace platform
