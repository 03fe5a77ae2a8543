// The limits a host job cannot beat: each mail file read whole, and the
// decoded bytes written to files of the same names, each with one call.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "Jobs.h"

namespace hostjob {

namespace {
using Clock = std::chrono::steady_clock;
}

void AdviseLargeBuffer(void* buffer, size_t size) {
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<uintptr_t>(buffer);
    const uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t last = (begin + size) & ~(kLargePage - 1);
    if (size >= kLargePage && last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

bool ReadWhole(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        if (bytes.capacity() < static_cast<size_t>(st.st_size)) {
            bytes.clear();
            bytes.shrink_to_fit();
            bytes.reserve(static_cast<size_t>(st.st_size));
            AdviseLargeBuffer(bytes.data(), static_cast<size_t>(st.st_size));
        }
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t at = 0;
        while (ok && at < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
            ok = n > 0;
            at += ok ? static_cast<size_t>(n) : 0;
        }
    }
    ::close(fd);
    return ok;
}

JobResult RunRead(const std::vector<std::string>& files) {
    JobResult result;
    std::string bytes;
    const auto start = Clock::now();
    for (const std::string& file : files) {
        if (!ReadWhole(file, bytes)) {
            result.ok = false;
            result.error = "cannot read " + file;
            break;
        }
        ++result.mails;
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

bool ReadInBlocks(int fd, size_t size, std::string& bytes) {
    bytes.clear();
    if (bytes.capacity() < size) {
        bytes.shrink_to_fit();
        bytes.reserve(size);
        AdviseLargeBuffer(bytes.data(), size);
    }
    char block[4096];
    ssize_t n = 0;
    do {
        n = ::read(fd, block, sizeof block);
        if (n > 0)
            bytes.append(block, static_cast<size_t>(n));
    } while (n == static_cast<ssize_t>(sizeof block));
    return n >= 0;
}

JobResult RunReadBlocks(const std::vector<std::string>& files) {
    JobResult result;
    std::string bytes;
    const auto start = Clock::now();
    for (const std::string& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0)
                ::close(fd);
            result.ok = false;
            result.error = "cannot read " + file;
            break;
        }
        ReadInBlocks(fd, static_cast<size_t>(st.st_size), bytes);
        ::close(fd);
        ++result.mails;
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

JobResult RunWrite(const std::vector<Output>& outputs) {
    JobResult result;
    uint64_t largest = 0;
    for (const Output& output : outputs)
        largest = std::max(largest, output.size);
    // Touched before the clock starts, as decoded bytes would be.
    const std::string bytes(static_cast<size_t>(largest), 'x');
    const auto start = Clock::now();
    for (const Output& output : outputs) {
        const int fd = ::open(output.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 ||
            ::write(fd, bytes.data(), output.size) != static_cast<ssize_t>(output.size)) {
            result.ok = false;
            result.error = "cannot write " + output.path;
        }
        if (fd >= 0)
            ::close(fd);
        if (!result.ok)
            break;
        ++result.parts;
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

}  // namespace hostjob
