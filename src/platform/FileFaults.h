// The hooks by which File::Read and File::Write of both builds take part in
// the faults of TestFaults.h. Not part of the contract: only the files of
// src/platform include this header. Without an armed fault each hook is one
// atomic load.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::faults {

enum class Kind { Read, Write };

// Whether a file opened now at `path` takes part in the armed faults.
bool Applies(Kind kind, std::u16string_view path);

// Before an operation of a file that takes part: false (and the code) when
// it must fail now; else `*size` may be cut to the bytes left before the mark.
bool Allow(Kind kind, uint32_t* size, uint32_t* code);
// After it: the bytes that passed.
void Passed(Kind kind, uint32_t bytes);

}  // namespace platform::faults
