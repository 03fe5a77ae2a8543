// Vector decoding of runs of clean base64 characters, the fast path of
// Base64DecodeState::step. The instruction set is chosen once, from what
// the processor offers; on processors without one (or other architectures)
// there is no vector decoder and step keeps to its plain code.
#pragma once

#include <cstddef>

namespace mime::base64 {

// The decoding paths, narrowest first.
enum class Path { Scalar, Ssse3, Avx2 };

// Decodes whole quanta from the start of in[0, n) up to the first byte that
// is not of the alphabet ('=', white space and junk included) or until fewer
// characters remain than a block; reads no byte at or past in + n, and
// writes no byte at or past out + room. Returns the characters decoded, a
// multiple of four; out holds their bytes, three for every four, and what
// follows them up to out + room is scratch.
using BlockDecoder = std::size_t (*)(const unsigned char* in, std::size_t n, char* out,
                                     std::size_t room);

// The widest path that this processor runs.
Path bestPath();

// The vector decoder in effect, or null for the plain path.
BlockDecoder vectorDecoder();

// Keeps the decoder to `path` or narrower (to the best path when wider),
// for tests and fuzzing that compare the paths; process-wide, so a test
// sets it back to bestPath() when done.
void usePathForTesting(Path path);

// Shorthand: the plain path when true, the best path when false.
inline void forceScalarForTesting(bool force) {
    usePathForTesting(force ? Path::Scalar : bestPath());
}

}  // namespace mime::base64
