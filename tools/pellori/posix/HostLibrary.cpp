// dlopen of libpellori.so from the tool's own folder, and the posix side of
// the tool's file and console services.
#include "HostLibrary.h"

#include <dirent.h>
#include <fcntl.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "ToolText.h"

namespace tool {

namespace {

// The link names the running executable, so the result does not depend on the current folder. If
// it cannot be read, "." stands in.
std::string OwnFolder() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0)
        return ".";
    // readlink writes no terminator, so its return value is the only record of the length.
    path.resize(static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// errno as the Windows code the library would give for it.
uint32_t WindowsCode(int error) {
    switch (error) {
        case ENOENT:
            return 2;
        case ENOTDIR:
            return 3;
        case EACCES:
        case EPERM:
        case EISDIR:
            return 5;
        case ENOMEM:
            return 8;
        case EEXIST:
            return 80;
        case ENOSPC:
            return 112;
        default:
            return 1117;  // ERROR_IO_DEVICE
    }
}

// A text for a .reg file's double quotes.
std::string RegQuoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

PELLORI_CREATE_MIME_MESSAGE LoadPellori(std::string* error) {
    const std::string path = OwnFolder() + "/libpellori.so";
    // RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_LOCAL keeps the
    // library's symbols out of the lookup for others.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        *error = dlerror();
        return nullptr;
    }
    void* symbol = dlsym(module, PELLORI_CREATE_MIME_MESSAGE_NAME);
    if (symbol == nullptr) {
        *error = dlerror();
        return nullptr;
    }
    // The library stays loaded for the life of the tool.
    PELLORI_CREATE_MIME_MESSAGE create = nullptr;
    // Copies the bits because C++ does not guarantee a cast from an object pointer to a function
    // pointer.
    std::memcpy(&create, &symbol, sizeof create);
    return create;
}

// The native library reads HKEY_LOCAL_MACHINE from the .reg file that
// PELLORI_REGISTRY names, at every open. The tool hands it a file in memory:
// the user's file as it stands, then the sections the tool sets (a later
// section of the same key adds to it and its values win). Nothing is written
// to disk and no other process sees it.
bool UseOwnConversionLibrary(const std::u16string& logFolder, std::string* error) {
    std::string user;
    const char* named = std::getenv("PELLORI_REGISTRY");
    if (named != nullptr && *named != '\0')
        ReadWholeFile(Widen(named), &user);
    const bool utf16 = user.size() >= 2 && static_cast<unsigned char>(user[0]) == 0xFF &&
                       static_cast<unsigned char>(user[1]) == 0xFE;

    std::string added;
    if (user.empty())
        added += "Windows Registry Editor Version 5.00\r\n";
    added += "\r\n[HKEY_LOCAL_MACHINE\\Software\\Quellsoft\\Harbex]\r\n";
    added += "\"InstallPath\"=" + RegQuoted(OwnFolder() + "/") + "\r\n";
    if (!logFolder.empty()) {
        added += "\r\n[HKEY_LOCAL_MACHINE\\Software\\Quellsoft\\Marl]\r\n";
        added += "\"DebugLog\"=dword:00000001\r\n\"DebugLogType\"=dword:00000001\r\n";
        added += "\"DebugLogPath\"=" + RegQuoted(Utf8(logFolder)) + "\r\n";
    }
    if (utf16) {
        // The user's file is UTF-16LE: the added lines must be too.
        const std::u16string wide = Widen(added);
        added.clear();
        for (const char16_t c : wide) {
            added.push_back(static_cast<char>(c & 0xFF));
            added.push_back(static_cast<char>(c >> 8));
        }
    }
    const std::string content = user + added;

    const int fd = memfd_create("pellori-registry", 0);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0) {
            *error = std::strerror(errno);
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The descriptor stays open for the life of the tool; the library opens
    // the file anew through /proc at every registry read.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    setenv("PELLORI_REGISTRY", path.c_str(), 1);
    return true;
}

std::vector<std::u16string> WideArguments(int argc, char** argv) {
    std::vector<std::u16string> words;
    for (int i = 0; i < argc; ++i) words.push_back(Widen(argv[i]));
    return words;
}

PathKind KindOf(const std::u16string& path) {
    struct stat info;
    if (stat(Utf8(path).c_str(), &info) != 0)
        return PathKind::Missing;
    if (S_ISREG(info.st_mode))
        return PathKind::File;
    if (S_ISDIR(info.st_mode))
        return PathKind::Folder;
    return PathKind::Other;
}

uint32_t ReadWholeFile(const std::u16string& path, std::string* bytes) {
    FILE* file = std::fopen(Utf8(path).c_str(), "rb");
    if (file == nullptr)
        return WindowsCode(errno);
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, got);
    const int failed = std::ferror(file);
    const int error = errno;
    std::fclose(file);
    return failed ? WindowsCode(error) : 0;
}

bool ReadStandardInput(std::string* bytes) {
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) bytes->append(buffer, got);
    return std::ferror(stdin) == 0;
}

int64_t FileSize(const std::u16string& path) {
    struct stat info;
    if (stat(Utf8(path).c_str(), &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

bool ListFolder(const std::u16string& folder, std::vector<std::u16string>* names) {
    DIR* dir = opendir(Utf8(folder).c_str());
    if (dir == nullptr)
        return false;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names->push_back(Widen(name));
    }
    closedir(dir);
    std::sort(names->begin(), names->end());
    return true;
}

std::u16string JoinPath(const std::u16string& folder, const std::u16string& name) {
    if (folder.empty() || folder.back() == u'/')
        return folder + name;
    return folder + u"/" + name;
}

std::u16string BaseName(const std::u16string& path) {
    std::u16string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == u'/') trimmed.pop_back();
    const size_t slash = trimmed.rfind(u'/');
    return slash == std::u16string::npos ? trimmed : trimmed.substr(slash + 1);
}

uint32_t WriteNewFile(const std::u16string& path, const std::string& bytes) {
    const std::string name = Utf8(path);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return WindowsCode(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            close(fd);
            unlink(name.c_str());
            return WindowsCode(error);
        }
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0) {
        const int error = errno;
        unlink(name.c_str());
        return WindowsCode(error);
    }
    return 0;
}

uint32_t MakeFolder(const std::u16string& path) {
    return mkdir(Utf8(path).c_str(), 0777) == 0 ? 0 : WindowsCode(errno);
}

std::u16string MakeTemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/pellori-tool.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return u"";
    return Widen(pattern);
}

void RemoveFile(const std::u16string& path) {
    unlink(Utf8(path).c_str());
}

void RemoveTree(const std::u16string& path) {
    std::vector<std::u16string> names;
    if (KindOf(path) == PathKind::Folder && ListFolder(path, &names)) {
        for (const std::u16string& name : names) RemoveTree(JoinPath(path, name));
        rmdir(Utf8(path).c_str());
    } else {
        unlink(Utf8(path).c_str());
    }
}

bool SameFile(const std::u16string& a, const std::u16string& b) {
    struct stat one, two;
    if (stat(Utf8(a).c_str(), &one) != 0 || stat(Utf8(b).c_str(), &two) != 0)
        return false;
    return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

void WriteOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void WriteError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

bool ErrorIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

void Sleep(unsigned milliseconds) {
    timespec wait{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    nanosleep(&wait, nullptr);
}

}  // namespace tool
