// Test writes to the .reg file that stands in for the registry.
#include "platform/TestRegistry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "foundation/Text.h"
#include "platform/Platform.h"
#include "platform/posix/Posix.h"
#include "platform/posix/RegFile.h"

namespace platform::testing {

namespace {

// Changes the .reg file named by PELLORI_REGISTRY by parsing it whole, editing the keys in memory
// and writing the whole text back. The setters and deleters for registry values and keys each hand
// a lambda to Edit, which holds this mutex for the full round, so that two threads of the process
// cannot lose each other's change. Within the round RegistryPath has to come before the read,
// because it may create the file and set the variable that ReadRegistryFile looks up.
// SetAnsiCodePage stands apart: it changes only an environment variable and takes no lock.
std::mutex g_registryMutex;

// Removes the private file at the end of the process.
struct CreatedFile {
    ~CreatedFile() {
        // Empty unless RegistryPath made the file, so a file that was named from outside is left
        // in place.
        if (!path.empty())
            ::unlink(path.c_str());
    }
    std::string path;
};
CreatedFile g_created;

// The file's path, creating a private one when none is named.
bool RegistryPath(std::string* path) {
    // A variable that is set but empty counts as unset, as it does in ReadRegistryFile.
    if (GetEnvironment("PELLORI_REGISTRY", path) && !path->empty())
        return true;
    std::string folder = foundation::Utf16ToUtf8(TempFolder());
    std::string name = folder + "pellori-registry-XXXXXX.reg";
    // mkstemps replaces the six X in place, so name holds the real path afterwards; 4 is the
    // length of the ".reg" that must stay behind them.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        return false;
    ::close(fd);
    // Recorded before setenv, so the file is removed at exit even when setenv fails.
    g_created.path = name;
    if (::setenv("PELLORI_REGISTRY", name.c_str(), 1) != 0)
        return false;
    *path = name;
    return true;
}

// Writes a sibling file and renames it over the target, so a reader opening the path finds the old
// text or the new, not a half-written one. The sibling's name is fixed, so callers must hold the
// mutex.
uint32_t WriteFileWhole(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return posix::WindowsErrorFromErrno(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write of 0 bytes sets no errno, so ENOSPC stands in for it. The value is saved
            // here because close and unlink may change errno.
            const int error = put < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(temporary.c_str());
            return posix::WindowsErrorFromErrno(error);
        }
        // A short write goes on from where it stopped: after 10 of 25 bytes, the next call offers
        // the 15 from offset 10.
        done += static_cast<size_t>(put);
    }
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return posix::WindowsErrorFromErrno(errno);
    return kErrorSuccess;
}

// Reads the file, lets `change` edit it, writes it back.
template <typename Change>
uint32_t Edit(Change change) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    std::string path;
    if (!RegistryPath(&path))
        return kErrorAccessDenied;
    std::string bytes;
    posix::RegFile file;
    if (posix::ReadRegistryFile(&bytes))
        file = posix::ParseRegFile(bytes);
    change(file);
    // The file is rewritten even if nothing changed, and only what RegFile holds survives: ;
    // comments are gone after an edit.
    return WriteFileWhole(path, posix::FormatRegFile(file));
}

// Gives the text as UTF-16LE bytes with a two-byte terminator: "A" becomes 41 00 00 00.
std::string TextData(std::u16string_view text) {
    std::string data;
    for (char16_t c : text) {
        data.push_back(static_cast<char>(c & 0xFF));
        data.push_back(static_cast<char>(c >> 8));
    }
    data.append(2, '\0');
    return data;
}

}  // namespace

uint32_t SetRegistryValue(std::u16string_view subKey, std::u16string_view name, uint32_t type,
                          std::string_view data) {
    // A line break or NUL has no place in a .reg line.
    const auto writable = [](std::u16string_view text) {
        // The length 3 is given because a view made from the bare literal would end at its NUL and
        // not search for it.
        return text.find_first_of(std::u16string_view(u"\r\n\0", 3)) == std::u16string_view::npos;
    };
    if (!writable(subKey) || !writable(name))
        return kErrorInvalidParameter;
    const std::u16string path = posix::NormalizeKeyPath(subKey);
    return Edit([&](posix::RegFile& file) {
        posix::RegKey& key = file.Add(path);
        // A name that differs only in ASCII case is the same value: it is overwritten and keeps
        // its stored spelling.
        if (posix::RegValue* value = posix::FindValue(key, name)) {
            value->type = type;
            value->data = std::string(data);
        } else {
            key.values.push_back(posix::RegValue{std::u16string(name), type, std::string(data)});
        }
    });
}

uint32_t SetRegistryDword(std::u16string_view subKey, std::u16string_view name, uint32_t value) {
    std::string data;
    // Lowest byte first: 0x00000102 is stored as 02 01 00 00.
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>(value >> (8 * i)));
    return SetRegistryValue(subKey, name, kRegDword, data);
}

uint32_t SetRegistryString(std::u16string_view subKey, std::u16string_view name,
                           std::u16string_view value) {
    return SetRegistryValue(subKey, name, kRegSz, TextData(value));
}

uint32_t DeleteRegistryValue(std::u16string_view subKey, std::u16string_view name) {
    const std::u16string path = posix::NormalizeKeyPath(subKey);
    return Edit([&](posix::RegFile& file) {
        // A missing key or value is no error; the result then depends only on the write.
        if (posix::RegKey* key = file.Find(path)) {
            std::erase_if(key->values, [&](const posix::RegValue& v) {
                return foundation::EqualsIgnoreCase(v.name, name);
            });
        }
    });
}

uint32_t DeleteRegistryKey(std::u16string_view subKey) {
    const std::u16string path = posix::NormalizeKeyPath(subKey);
    return Edit([&](posix::RegFile& file) { file.Remove(path); });
}

bool SetAnsiCodePage(uint32_t codePage) {
    if (codePage == 0)
        return ::unsetenv("PELLORI_ACP") == 0;
    if (!IsValidCodePage(codePage))
        return false;
    return ::setenv("PELLORI_ACP", std::to_string(codePage).c_str(), 1) == 0;
}

}  // namespace platform::testing
