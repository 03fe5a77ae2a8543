// Libraries by full path with dlopen. The product's Windows name "X.dll" is
// looked up as "libX.so" in the same folder, so the same install path serves
// both builds.
#include <dlfcn.h>

#include "foundation/Text.h"
#include "platform/Platform.h"
#include "platform/posix/Posix.h"

namespace platform {

using posix::Fail;

namespace {

std::string SharedObjectName(std::string path) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = path.substr(nameStart);
    if (name.size() > 4 && foundation::EqualsIgnoreCase(name.substr(name.size() - 4), ".dll"))
        path = path.substr(0, nameStart) + "lib" + name.substr(0, name.size() - 4) + ".so";
    return path;
}

}  // namespace

Library::Library() = default;
Library::~Library() {
    Free();
}

uint32_t Library::Load(std::u16string_view fullPath) {
    Free();
    std::string native;
    uint32_t code = 0;
    if (!posix::NativePath(fullPath, &native, &code))
        return Fail(kErrorInvalidParameter);
    // Only a full path: a bare or relative name would let the loader's search
    // path (or the current folder) choose which code runs in the host.
    if (native.front() != '/')
        return Fail(kErrorInvalidParameter);
    m_handle = ::dlopen(SharedObjectName(native).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        return Fail(kErrorModNotFound);
    return Fail(kErrorSuccess);
}

bool Library::IsLoaded() const {
    return m_handle != nullptr;
}

void* Library::Symbol(const char* name) const {
    if (!m_handle || !name || !*name) {
        Fail(m_handle ? kErrorProcNotFound : kErrorInvalidHandle);
        return nullptr;
    }
    void* symbol = ::dlsym(m_handle, name);
    Fail(symbol ? kErrorSuccess : kErrorProcNotFound);
    return symbol;
}

void Library::Free() {
    if (m_handle)
        ::dlclose(m_handle);
    m_handle = nullptr;
}

}  // namespace platform
