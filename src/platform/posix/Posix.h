// Helpers shared by the posix stand-ins of the platform services. Not part of
// the contract: only src/platform/posix includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::posix {

// The one translation of errno values into Windows error codes. ENOENT maps
// to 2 (file not found); whether a missing parent folder makes it 3 is a
// question about the path, answered by NotFoundCode below.
uint32_t WindowsErrorFromErrno(int error);

// 2 when the parent folder of `path` exists, 3 when it does not (Windows
// tells a missing file from a missing folder; open() does not).
uint32_t NotFoundCode(const std::string& path);

// Sets the thread's last error and returns it, so that a call can end with
// `return Fail(code);`.
uint32_t Fail(uint32_t code);

// A UTF-16 path as the UTF-8 bytes that open() takes. False (and the Windows
// code in *code) for a path no Windows call would accept: empty, or holding
// a NUL, which open() would silently cut the path at.
bool NativePath(std::u16string_view path, std::string* native, uint32_t* code);

// write() that never raises SIGPIPE: a closed pipe or socket on the other
// side gives EPIPE, instead of ending the host process. Retries on EINTR.
long WriteWithoutSignal(int fd, const void* buffer, size_t size);

// The bytes of the .reg file named by PELLORI_REGISTRY; false when the
// variable is unset or the file cannot be read.
bool ReadRegistryFile(std::string* bytes);

}  // namespace platform::posix
