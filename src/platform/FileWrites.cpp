// File::WriteAll, the same in both builds: it loops over File::Write.
#include "platform/Platform.h"

namespace platform {

namespace {

// Sets the thread's last error and returns it, as the file calls do.
uint32_t Fail(uint32_t code) {
    SetLastError(code);
    return code;
}

}  // namespace

uint32_t File::WriteAll(const void* buffer, uint64_t size) {
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    if (size > 0 && !bytes)
        return Fail(kErrorInvalidParameter);
    constexpr uint64_t kPiece = 1u << 30;
    while (size > 0) {
        const auto piece = static_cast<uint32_t>(size < kPiece ? size : kPiece);
        uint32_t put = 0;
        if (const uint32_t code = Write(bytes, piece, &put); code != 0)
            return code;
        if (put == 0)
            return Fail(kErrorDiskFull);  // no progress: the disk is full
        bytes += put;
        size -= put;
    }
    return Fail(kErrorSuccess);
}

}  // namespace platform
