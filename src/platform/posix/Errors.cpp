// The thread's last error and the errno translation.
#include <sys/stat.h>

#include <cerrno>

#include "foundation/Text.h"
#include "platform/Platform.h"
#include "platform/posix/Posix.h"

namespace platform {

namespace {
// Keeps one error code per thread and turns POSIX failures into Windows error codes. The
// translation functions only return or hand back a code; it becomes the thread's last error when
// passed to Fail or SetLastError. A path is checked and converted to UTF-8 before it can reach a
// system call.
thread_local uint32_t t_lastError = 0;
}

uint32_t GetLastError() {
    return t_lastError;
}
void SetLastError(uint32_t code) {
    t_lastError = code;
}

namespace posix {

uint32_t WindowsErrorFromErrno(int error) {
    switch (error) {
        case 0:
            return kErrorSuccess;
        case ENOENT:
            return kErrorFileNotFound;
        case ENOTDIR:
            return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ETXTBSY:
            return kErrorAccessDenied;
        case EMFILE:
        case ENFILE:
            return kErrorTooManyOpenFiles;
        case EBADF:
            return kErrorInvalidHandle;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case EROFS:
            return kErrorWriteProtect;
        case EWOULDBLOCK:
            return kErrorSharingViolation;
        case EEXIST:
            return kErrorFileExists;
        case EINVAL:
        case EFAULT:
            return kErrorInvalidParameter;
        case ENOSPC:
        case EDQUOT:
            return kErrorDiskFull;
        case EFBIG:
            return kErrorFileTooLarge;
        case ENAMETOOLONG:
            return kErrorFilenameExcedRange;
        case ELOOP:
            return kErrorCantResolveFilename;
        case EIO:
            return kErrorIoDevice;
        case EXDEV:
            return kErrorNotSameDevice;
        default:
            return kErrorGenFailure;
    }
}

// Calls stat, which may overwrite errno, so a caller that still needs errno must save it first.
uint32_t NotFoundCode(const std::string& path) {
    // The parent is everything before the last '/'; a bare name lives in the
    // current folder, which exists.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return kErrorFileNotFound;
    // For "/x" the slash is at 0 and substr would give an empty path, which stat rejects; the root
    // is used instead. "a/b" gives "a".
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat st {};
    if (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return kErrorFileNotFound;
    return kErrorPathNotFound;
}

// Success is stored too, so Fail(kErrorSuccess) clears an earlier error.
uint32_t Fail(uint32_t code) {
    t_lastError = code;
    return code;
}

bool NativePath(std::u16string_view path, std::string* native, uint32_t* code) {
    if (path.empty()) {
        *code = kErrorPathNotFound;
        return false;
    }
    // Most paths are ASCII: narrowed in the same pass that looks for a zero.
    native->resize(path.size());
    size_t ascii = 0;
    for (; ascii < path.size(); ++ascii) {
        const char16_t c = path[ascii];
        if (c == 0 || c >= 0x80)
            break;
        (*native)[ascii] = static_cast<char>(c);
    }
    if (ascii == path.size())
        return true;
    if (path.find(u'\0', ascii) != std::u16string_view::npos) {
        *code = kErrorInvalidName;
        return false;
    }
    // An unpaired surrogate has no UTF-8 form; writing it as U+FFFD would
    // make different names open the same file.
    for (size_t i = ascii; i < path.size(); ++i) {
        const char16_t c = path[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 &&
            path[i + 1] <= 0xDFFF) {
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            *code = kErrorInvalidName;
            return false;
        }
    }
    *native = foundation::Utf16ToUtf8(path);
    return true;
}

}  // namespace posix
}  // namespace platform
