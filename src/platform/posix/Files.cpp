// Files with Windows semantics over open/read/write.
//
// Share modes have no POSIX counterpart, so they are kept as open-file-
// description locks (F_OFD_*) on four bytes far beyond any real file size:
// every open takes a shared lock on the bytes that say what it does (reads,
// writes) and on those that say what it refuses to share, then looks for a
// conflicting lock of any other open, in this or another process. Only opens
// through this layer take part; other programs are not held back.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "foundation/Text.h"
#include "platform/FileFaults.h"
#include "platform/Platform.h"
#include "platform/posix/Posix.h"

namespace platform {

using posix::Fail;

namespace {

constexpr off_t kLockBase = static_cast<off_t>(0x7FFFFFFF00000000LL);
// In this order the bytes of the common opens lie side by side, each taken
// with one lock call: a mail read with read and write shared (reading, deny
// delete), a read that shares reading alone (and deny write), and a file
// created for reading and writing that shares nothing (all five).
enum LockByte : off_t {
    kReading = 0,
    kDenyDelete = 1,
    kDenyWrite = 2,
    kWriting = 3,
    kDenyRead = 4,
    kLastLockByte = kDenyRead,
};

// Shared locks on the bytes from `first` to `last`, with one call.
bool TakeShared(int fd, int first, int last) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockBase + first;
    lock.l_len = last - first + 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// True when an open other than `fd` holds a lock on any byte from `first` to
// `last`.
bool HeldByOther(int fd, int first, int last) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockBase + first;
    lock.l_len = last - first + 1;
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return false;
    return lock.l_type != F_UNLCK;
}

bool HeldByOther(int fd, LockByte byte) {
    return HeldByOther(fd, byte, byte);
}

// Takes this open's locks and tells whether it may coexist with the others.
// A file this open has just created (`created`) has no others to look for:
// its inode is new, and on Windows nobody opens a file between its creation
// and the creator's share mode. Its locks are still taken, so that an open
// after it sees them as before.
bool ShareModesAllow(int fd, bool read, bool write, uint32_t share, bool created) {
    const bool shareRead = (share & kShareRead) != 0;
    const bool shareWrite = (share & kShareWrite) != 0;
    // A write-only descriptor cannot take read locks; the file is then opened
    // read-write where permissions allow it (see Open), and otherwise this open
    // does not take part in share checks rather than fail.
    bool take[kLastLockByte + 1] = {};
    take[kReading] = read;
    take[kWriting] = write;
    take[kDenyRead] = !shareRead;
    take[kDenyWrite] = !shareWrite;
    take[kDenyDelete] = (share & kShareDelete) == 0;
    // Neighbouring bytes are locked together: a file opens with one or two
    // lock calls instead of one per byte.
    for (int first = 0; first <= kLastLockByte;) {
        if (!take[first]) {
            ++first;
            continue;
        }
        int last = first;
        while (last < kLastLockByte && take[last + 1])
            ++last;
        TakeShared(fd, first, last);
        first = last + 1;
    }
    if (created)
        return true;
    // Most files have no other open: one look at all the bytes settles it.
    if (!HeldByOther(fd, kReading, kLastLockByte))
        return true;
    if (read && HeldByOther(fd, kDenyRead))
        return false;
    if (write && HeldByOther(fd, kDenyWrite))
        return false;
    if (!shareRead && HeldByOther(fd, kReading))
        return false;
    if (!shareWrite && HeldByOther(fd, kWriting))
        return false;
    return true;
}

// O_NONBLOCK keeps a named pipe from holding the open until a peer comes;
// Open clears it again once the file is open.
int OpenRetrying(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A new file, or -1 (EEXIST when there is one of that name). O_EXCL never
// opens what is there, so no named pipe can hold it and O_NONBLOCK is not
// needed.
int CreateRetrying(const char* path, int flags) {
    int fd;
    do {
        fd = ::open(path, flags | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

struct File::Impl {
    int fd = -1;
    bool canRead = false;
    bool canWrite = false;
    bool regular = false;  // a plain file: a write to it cannot raise SIGPIPE
    bool sizedAtOpen = false;  // the open read the status of a file it left as it was
    uint64_t sizeAtOpen = 0;
    bool readFaults = false;  // takes part in the faults of tests
    bool writeFaults = false;
};

File::File() = default;
File::~File() {
    Close();
}
File::File(File&& other) noexcept : m_impl(std::move(other.m_impl)) {}
File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        m_impl = std::move(other.m_impl);
    }
    return *this;
}

bool File::IsOpen() const {
    return m_impl && m_impl->fd >= 0;
}

void File::Close() {
    if (m_impl && m_impl->fd >= 0)
        ::close(m_impl->fd);
    m_impl.reset();
}

uint32_t File::Open(std::u16string_view path, Access access, uint32_t share,
                    Disposition disposition) {
    Close();
    std::string native;
    uint32_t code = 0;
    if (!posix::NativePath(path, &native, &code))
        return Fail(code);

    const bool read = access == Access::Read || access == Access::ReadWrite;
    const bool write = access == Access::Write || access == Access::ReadWrite;
    if (!read && !write)
        return Fail(kErrorInvalidParameter);

    // Never truncate before the share check has passed: a refused open must
    // leave the other holder's file as it was. CreateAlways truncates below.
    int flags = write ? O_RDWR : O_RDONLY;
    bool existed = true;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        switch (disposition) {
            case Disposition::CreateNew:
                fd = CreateRetrying(native.c_str(), flags);
                existed = false;
                break;
            case Disposition::OpenExisting:
                fd = OpenRetrying(native.c_str(), flags, 0);
                break;
            case Disposition::CreateAlways:
            case Disposition::OpenAlways:
                // Tell "opened" from "created" as Windows does (183), without
                // a window in which another process could create it unseen.
                // Creating is tried first: a scanner's files are mostly new.
                fd = CreateRetrying(native.c_str(), flags);
                existed = false;
                if (fd < 0 && errno == EEXIST) {
                    fd = OpenRetrying(native.c_str(), flags, 0);
                    existed = fd >= 0;
                    if (fd < 0 && errno == ENOENT) {
                        errno = EEXIST;  // what the last attempt reports, as before
                        continue;        // removed meanwhile, or a link that leads nowhere
                    }
                }
                break;
            default:
                return Fail(kErrorInvalidParameter);
        }
        if (fd < 0 && write && (flags & O_RDWR) && errno == EACCES) {
            flags = O_WRONLY;  // writable but not readable: try without read
            continue;
        }
        break;
    }
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return Fail(posix::NotFoundCode(native));
        return Fail(posix::WindowsErrorFromErrno(error));
    }

    // A file this open created is a plain file, opened without O_NONBLOCK.
    struct stat st {};
    if (existed || disposition == Disposition::OpenExisting) {
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd);
            return Fail(kErrorAccessDenied);  // a folder opened as a file
        }
        // Of the status flags F_SETFL can change this open set only
        // O_NONBLOCK, so clearing them all clears just that one. A plain
        // file never blocks, so on one the flag changes nothing and stays.
        if (!S_ISREG(st.st_mode))
            ::fcntl(fd, F_SETFL, 0);
    } else {
        st.st_mode = S_IFREG;
    }
    if (!ShareModesAllow(fd, read, write, share, !existed)) {
        ::close(fd);
        return Fail(kErrorSharingViolation);
    }
    if (disposition == Disposition::CreateAlways && existed && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        return Fail(posix::WindowsErrorFromErrno(error));
    }

    m_impl = std::make_unique<Impl>();
    m_impl->fd = fd;
    m_impl->canRead = read;
    m_impl->canWrite = write;
    m_impl->regular = S_ISREG(st.st_mode);
    if (disposition == Disposition::OpenExisting ||
        (disposition == Disposition::OpenAlways && existed)) {
        m_impl->sizedAtOpen = true;
        m_impl->sizeAtOpen = static_cast<uint64_t>(st.st_size);
    }
    m_impl->readFaults = faults::Applies(faults::Kind::Read, path);
    m_impl->writeFaults = faults::Applies(faults::Kind::Write, path);
    const bool reportsExisting =
        (disposition == Disposition::OpenAlways || disposition == Disposition::CreateAlways) &&
        existed;
    SetLastError(reportsExisting ? kErrorAlreadyExists : kErrorSuccess);
    return kErrorSuccess;
}

uint32_t File::Read(void* buffer, uint32_t size, uint32_t* read) {
    if (read)
        *read = 0;
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    if (!m_impl->canRead)
        return Fail(kErrorAccessDenied);
    if (size > 0 && !buffer)
        return Fail(kErrorInvalidParameter);
    uint32_t fault = 0;
    if (m_impl->readFaults && !faults::Allow(faults::Kind::Read, &size, &fault))
        return Fail(fault);
    ssize_t got;
    do {
        got = ::read(m_impl->fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return Fail(posix::WindowsErrorFromErrno(errno));
    if (m_impl->readFaults)
        faults::Passed(faults::Kind::Read, static_cast<uint32_t>(got));
    if (read)
        *read = static_cast<uint32_t>(got);
    return Fail(kErrorSuccess);
}

uint32_t File::Write(const void* buffer, uint32_t size, uint32_t* written) {
    if (written)
        *written = 0;
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    if (!m_impl->canWrite)
        return Fail(kErrorAccessDenied);
    if (size > 0 && !buffer)
        return Fail(kErrorInvalidParameter);
    uint32_t fault = 0;
    if (m_impl->writeFaults && !faults::Allow(faults::Kind::Write, &size, &fault))
        return Fail(fault);
    long put;
    if (m_impl->regular) {
        do {
            put = ::write(m_impl->fd, buffer, size);
        } while (put < 0 && errno == EINTR);
    } else {
        put = posix::WriteWithoutSignal(m_impl->fd, buffer, size);
    }
    if (put < 0)
        return Fail(posix::WindowsErrorFromErrno(errno));
    if (m_impl->writeFaults)
        faults::Passed(faults::Kind::Write, static_cast<uint32_t>(put));
    if (written)
        *written = static_cast<uint32_t>(put);
    return Fail(kErrorSuccess);
}

uint32_t File::Size(uint64_t* size) const {
    if (size)
        *size = 0;
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    struct stat st {};
    if (::fstat(m_impl->fd, &st) != 0)
        return Fail(posix::WindowsErrorFromErrno(errno));
    if (size)
        *size = static_cast<uint64_t>(st.st_size);
    return Fail(kErrorSuccess);
}

uint32_t File::SizeAtOpen(uint64_t* size) const {
    if (!IsOpen() || !m_impl->sizedAtOpen)
        return Size(size);
    if (size)
        *size = m_impl->sizeAtOpen;
    return Fail(kErrorSuccess);
}

bool File::IsRegular() const {
    return IsOpen() && m_impl->regular;
}

uint32_t File::SeekToEnd() {
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    if (::lseek(m_impl->fd, 0, SEEK_END) < 0)
        return Fail(posix::WindowsErrorFromErrno(errno));
    return Fail(kErrorSuccess);
}

void PrepareReadBuffer(void* buffer, size_t size) {
    // Only the large pages that lie wholly inside the buffer: nothing
    // outside it is touched.
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<uintptr_t>(buffer);
    const uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t last = (begin + size) & ~(kLargePage - 1);
    if (buffer != nullptr && size >= kLargePage && last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

uint32_t DeleteFile(std::u16string_view path) {
    std::string native;
    uint32_t code = 0;
    if (!posix::NativePath(path, &native, &code))
        return Fail(code);
    struct stat st {};
    if (::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return Fail(kErrorAccessDenied);  // DeleteFileW refuses folders
    // A file held open without delete sharing cannot be deleted (32), as on
    // Windows. A file this process cannot open for reading is deleted
    // without the check.
    const int probe = OpenRetrying(native.c_str(), O_RDONLY, 0);
    if (probe >= 0) {
        const bool held = HeldByOther(probe, kDenyDelete);
        ::close(probe);
        if (held)
            return Fail(kErrorSharingViolation);
    }
    if (::unlink(native.c_str()) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return Fail(posix::NotFoundCode(native));
        return Fail(posix::WindowsErrorFromErrno(error));
    }
    return Fail(kErrorSuccess);
}

uint32_t ReplaceFile(std::u16string_view target, std::u16string_view replacement) {
    std::string nativeTarget;
    std::string nativeReplacement;
    uint32_t code = 0;
    if (!posix::NativePath(target, &nativeTarget, &code) ||
        !posix::NativePath(replacement, &nativeReplacement, &code))
        return Fail(code);
    // A link stays a link: the file it leads to is the one replaced. A link
    // that leads nowhere yet can only be written through.
    struct stat st {};
    if (::lstat(nativeTarget.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* resolved = ::realpath(nativeTarget.c_str(), nullptr);
        if (resolved == nullptr)
            return Fail(kErrorNotSameDevice);
        nativeTarget = resolved;
        ::free(resolved);
    }
    if (::stat(nativeTarget.c_str(), &st) == 0) {
        // The target must be free to go, as DeleteFile asks.
        const int probe = OpenRetrying(nativeTarget.c_str(), O_RDONLY, 0);
        if (probe >= 0) {
            const bool held = HeldByOther(probe, kDenyDelete);
            ::close(probe);
            if (held)
                return Fail(kErrorSharingViolation);
        }
        // Its permission bits and (where the process may) its owner stay.
        ::chmod(nativeReplacement.c_str(), st.st_mode & 07777);
        if (::chown(nativeReplacement.c_str(), st.st_uid, st.st_gid) != 0) {
        }
    }
    if (::rename(nativeReplacement.c_str(), nativeTarget.c_str()) != 0)
        return Fail(posix::WindowsErrorFromErrno(errno));
    return Fail(kErrorSuccess);
}

uint32_t CreateDirectory(std::u16string_view path) {
    std::string native;
    uint32_t code = 0;
    if (!posix::NativePath(path, &native, &code))
        return Fail(code);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if (::mkdir(native.c_str(), 0777) != 0) {
        const int error = errno;
        if (error == EEXIST)
            return Fail(kErrorAlreadyExists);
        if (error == ENOENT)
            return Fail(kErrorPathNotFound);
        return Fail(posix::WindowsErrorFromErrno(error));
    }
    return Fail(kErrorSuccess);
}

bool PathExists(std::u16string_view path) {
    std::string native;
    uint32_t code = 0;
    if (!posix::NativePath(path, &native, &code)) {
        Fail(code);
        return false;
    }
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) {
        const int error = errno;
        Fail(error == ENOENT ? posix::NotFoundCode(native) : posix::WindowsErrorFromErrno(error));
        return false;
    }
    return true;
}

std::u16string TempFolder() {
    std::string folder;
    if (!GetEnvironment("TMPDIR", &folder) || folder.empty() || folder[0] != '/')
        folder = "/tmp";
    if (folder.back() != '/')
        folder.push_back('/');
    return foundation::Utf8ToUtf16(folder);
}

char16_t PathSeparator() {
    return u'/';
}

std::u16string BuildPathToNative(std::string_view path) {
    return foundation::Utf8ToUtf16(path);
}

}  // namespace platform
