// Libraries by full path through LoadLibraryW and GetProcAddress.
#include "platform/win32/Win32.h"
// (Win32.h first: it tames the macros of <windows.h>.)
#include "platform/Platform.h"

namespace platform {

using win32::Fail;

namespace {

// "C:\..." or "C:/..." or a UNC path "\\server\...": a path that names one
// file, which the loader takes as it stands instead of searching for it.
bool IsFullPath(std::u16string_view path) {
    if (path.size() >= 3 &&
        ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')))
        return path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
    return path.size() >= 3 && path[0] == u'\\' && path[1] == u'\\';
}

}  // namespace

Library::Library() = default;
Library::~Library() {
    Free();
}

uint32_t Library::Load(std::u16string_view fullPath) {
    Free();
    if (fullPath.find(u'\0') != std::u16string_view::npos || !IsFullPath(fullPath))
        return Fail(kErrorInvalidParameter);
    const std::wstring wide = win32::Wide(fullPath);
    HMODULE module = ::LoadLibraryW(wide.c_str());
    if (!module) {
        const DWORD error = ::GetLastError();
        return Fail(error ? error : static_cast<DWORD>(kErrorModNotFound));
    }
    m_handle = module;
    return Fail(kErrorSuccess);
}

bool Library::IsLoaded() const {
    return m_handle != nullptr;
}

void* Library::Symbol(const char* name) const {
    if (!m_handle) {
        Fail(kErrorInvalidHandle);
        return nullptr;
    }
    if (!name || !*name) {
        Fail(kErrorProcNotFound);
        return nullptr;
    }
    FARPROC symbol = ::GetProcAddress(static_cast<HMODULE>(m_handle), name);
    if (!symbol) {
        Fail(kErrorProcNotFound);
        return nullptr;
    }
    Fail(kErrorSuccess);
    return reinterpret_cast<void*>(symbol);
}

void Library::Free() {
    if (m_handle)
        ::FreeLibrary(static_cast<HMODULE>(m_handle));
    m_handle = nullptr;
}

}  // namespace platform
