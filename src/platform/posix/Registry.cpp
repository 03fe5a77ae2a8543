// The read-only registry of the posix build: HKEY_LOCAL_MACHINE as written in
// the .reg file named by PELLORI_REGISTRY. The file is read again at every
// Open, so a change made while the process runs is seen by the next Open,
// as a change in the real registry would be.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Platform.h"
#include "platform/posix/Posix.h"
#include "platform/posix/RegFile.h"

namespace platform {

using posix::Fail;

namespace {

// A settings file, not a data file: anything larger is not one.
constexpr size_t kMaxRegistryFile = 64u << 20;

}  // namespace

namespace posix {

bool ReadRegistryFile(std::string* bytes) {
    bytes->clear();
    std::string path;
    if (!GetEnvironment("PELLORI_REGISTRY", &path) || path.empty())
        return false;
    // Only a plain file: a named pipe or a device would hold every reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char buffer[16384];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        if (got <= 0)
            break;
        bytes->append(buffer, static_cast<size_t>(got));
        if (bytes->size() > kMaxRegistryFile) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace posix

struct RegistryKey::Impl {
    posix::RegKey key;  // a copy of the key's values as they were at Open
};

RegistryKey::RegistryKey() = default;
RegistryKey::~RegistryKey() = default;

uint32_t RegistryKey::Open(std::u16string_view subKey, bool /*wow64_64Key*/) {
    Close();
    if (subKey.find(u'\0') != std::u16string_view::npos)
        return Fail(kErrorFileNotFound);
    if (!subKey.empty() && subKey.front() == u'\\')
        return Fail(kErrorBadPathname);  // as RegOpenKeyExW answers
    std::string bytes;
    if (!posix::ReadRegistryFile(&bytes))
        return Fail(kErrorFileNotFound);
    const posix::RegFile file = posix::ParseRegFile(bytes);
    const std::u16string path = posix::NormalizeKeyPath(subKey);
    if (!file.Exists(path))
        return Fail(kErrorFileNotFound);
    m_impl = std::make_unique<Impl>();
    if (const posix::RegKey* key = file.Find(path))
        m_impl->key = *key;
    return Fail(kErrorSuccess);
}

void RegistryKey::Close() {
    m_impl.reset();
}

uint32_t RegistryKey::QueryValue(std::u16string_view name, uint32_t* type, void* data,
                                 uint32_t* cb) const {
    if (!m_impl)
        return Fail(kErrorInvalidHandle);
    if (data && !cb)
        return Fail(kErrorInvalidParameter);
    const posix::RegValue* value = posix::FindValue(m_impl->key, name);
    if (!value)
        return Fail(kErrorFileNotFound);
    if (type)
        *type = value->type;
    const auto size = static_cast<uint32_t>(value->data.size());
    if (!cb)
        return Fail(kErrorSuccess);
    if (!data) {
        *cb = size;
        return Fail(kErrorSuccess);
    }
    if (*cb < size) {
        *cb = size;
        return Fail(kErrorMoreData);
    }
    if (size > 0)
        std::memcpy(data, value->data.data(), size);
    // Like Windows, a text stored without its terminator gets one when there
    // is room; the size reported stays that of the data.
    const bool isText = value->type == kRegSz || value->type == kRegExpandSz || value->type == 7;
    if (isText && *cb >= size + 2 &&
        (size < 2 || value->data[size - 1] != '\0' || value->data[size - 2] != '\0')) {
        static_cast<char*>(data)[size] = '\0';
        static_cast<char*>(data)[size + 1] = '\0';
    }
    *cb = size;
    return Fail(kErrorSuccess);
}

bool Is64BitWindows() {
    return true;
}

}  // namespace platform
