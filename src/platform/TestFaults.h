// For tests of every layer: file reads and writes that fail on purpose, in
// both builds, so that the error paths of reading a mail, saving it and
// writing parts can be run without a failing disk. Product code never calls
// these.
//
// A fault is armed for the files opened after it whose path contains
// `pathPart` (a file written beside its target has the target's path in its
// own). Once `bytes` more bytes have been read (or written) through such
// files, each further read (or write) fails with `code`, and a write that
// would cross the mark writes only the bytes before it, as a disk that fills
// up does. A fault stays armed until it is cleared.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::testing {

void FailReadsAfter(std::u16string_view pathPart, uint64_t bytes, uint32_t code);
void FailWritesAfter(std::u16string_view pathPart, uint64_t bytes, uint32_t code);
void ClearFileFaults();

// Arms faults for the lifetime of a scope and clears them when it ends.
class ScopedFileFaults {
public:
    ScopedFileFaults() = default;
    ~ScopedFileFaults() { ClearFileFaults(); }
    ScopedFileFaults(const ScopedFileFaults&) = delete;
    ScopedFileFaults& operator=(const ScopedFileFaults&) = delete;
};

}  // namespace platform::testing
