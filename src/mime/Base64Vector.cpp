// Base64 decoding 16 (SSSE3) or 32 (AVX2) characters at a time.
//
// Each block is classified by two nibble lookups, translated to sextets by a
// third, and packed to bytes by two multiply-adds and a shuffle. A block with
// any byte outside the alphabet keeps only the quanta before that byte; the
// caller's plain code takes the rest, so every rule of the lenient decoder
// (white space, junk, '=' ending a quantum) stays in one place.
#include "mime/Base64Vector.h"

#include <atomic>
#include <bit>
#include <cstdint>

#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__)
#define PELLORI_BASE64_X86 1
#include <immintrin.h>
#endif

namespace mime::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int sextetOf(unsigned c) {
    for (int i = 0; i < 64; ++i) {
        if (static_cast<unsigned char>(kAlphabet[i]) == c) {
            return i;
        }
    }
    return -1;
}

// Classes of the high nibble, one bit each: 2 ('+', '/'), 3 (digits), 4 and
// 6 (letters from 1), 5 and 7 (letters up to 10), every other (none valid).
// kLowBad[lo] sets the bit of each class for which that low nibble is not
// of the alphabet, so a byte is valid exactly when the two lookups share no bit.
alignas(16) constexpr std::uint8_t kHighClass[16] = {
    0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10};
alignas(16) constexpr std::uint8_t kLowBad[16] = {0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                                  0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A};
// What to add to a valid byte to get its sextet, by high nibble; '/' shares
// its high nibble with '+', so it looks up the entry before (1, unused).
constexpr std::uint8_t offsetTo(int sextet, char first) {
    return static_cast<std::uint8_t>(sextet - first);
}
alignas(16) constexpr std::uint8_t kOffset[16] = {0,
                                                  offsetTo(63, '/'),
                                                  offsetTo(62, '+'),
                                                  offsetTo(52, '0'),
                                                  offsetTo(0, 'A'),
                                                  offsetTo(0, 'A'),
                                                  offsetTo(26, 'a'),
                                                  offsetTo(26, 'a'),
                                                  0,
                                                  0,
                                                  0,
                                                  0,
                                                  0,
                                                  0,
                                                  0,
                                                  0};

constexpr bool tablesMatchAlphabet() {
    for (unsigned c = 0; c < 256; ++c) {
        const bool valid = (kHighClass[c >> 4] & kLowBad[c & 15]) == 0;
        if (valid != (sextetOf(c) >= 0)) {
            return false;
        }
        const unsigned index = (c >> 4) - (c == '/' ? 1 : 0);
        if (valid && static_cast<std::uint8_t>(c + kOffset[index]) != sextetOf(c)) {
            return false;
        }
    }
    return true;
}
static_assert(tablesMatchAlphabet(), "the lookup tables must classify and translate every byte");

#ifdef PELLORI_BASE64_X86

// Packing: bytes s0 s1 s2 s3 of each 32-bit lane become s0*64+s1 and
// s2*64+s3, then one 24-bit value (s0 s1 s2 s3 in order, high first), whose
// three low bytes the shuffle writes high first, twelve bytes a 16-byte lane.
constexpr int kPairWeights = 0x01400140;
constexpr int kQuadWeights = 0x00011000;

__attribute__((target("ssse3"))) std::size_t decodeSsse3(const unsigned char* in, std::size_t n,
                                                         char* out, std::size_t room) {
    const __m128i highClass = _mm_load_si128(reinterpret_cast<const __m128i*>(kHighClass));
    const __m128i lowBad = _mm_load_si128(reinterpret_cast<const __m128i*>(kLowBad));
    const __m128i offset = _mm_load_si128(reinterpret_cast<const __m128i*>(kOffset));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i zero = _mm_setzero_si128();
    const __m128i pack = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::size_t i = 0;
    std::size_t o = 0;
    while (n - i >= 16 && room - o >= 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i high = _mm_and_si128(_mm_srli_epi32(c, 4), nibble);
        const __m128i low = _mm_and_si128(c, nibble);
        const __m128i bad =
            _mm_and_si128(_mm_shuffle_epi8(highClass, high), _mm_shuffle_epi8(lowBad, low));
        const unsigned badMask =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bad, zero))) & 0xFFFFu;
        const __m128i index = _mm_add_epi8(high, _mm_cmpeq_epi8(c, slash));
        const __m128i sextets = _mm_add_epi8(c, _mm_shuffle_epi8(offset, index));
        const __m128i merged = _mm_madd_epi16(
            _mm_maddubs_epi16(sextets, _mm_set1_epi32(kPairWeights)), _mm_set1_epi32(kQuadWeights));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_shuffle_epi8(merged, pack));
        if (badMask != 0) {
            const std::size_t whole = static_cast<std::size_t>(std::countr_zero(badMask)) / 4;
            return i + whole * 4;
        }
        i += 16;
        o += 12;
    }
    return i;
}

__attribute__((target("avx2"))) std::size_t decodeAvx2(const unsigned char* in, std::size_t n,
                                                       char* out, std::size_t room) {
    const __m256i highClass =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kHighClass)));
    const __m256i lowBad =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kLowBad)));
    const __m256i offset =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kOffset)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i slash = _mm256_set1_epi8('/');
    const __m256i zero = _mm256_setzero_si256();
    const __m256i pack = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2,
                                          1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    // The twelve bytes of the high lane follow those of the low lane.
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    std::size_t i = 0;
    std::size_t o = 0;
    while (n - i >= 32 && room - o >= 32) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(c, 4), nibble);
        const __m256i low = _mm256_and_si256(c, nibble);
        const __m256i bad = _mm256_and_si256(_mm256_shuffle_epi8(highClass, high),
                                             _mm256_shuffle_epi8(lowBad, low));
        const unsigned badMask =
            ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bad, zero)));
        const __m256i index = _mm256_add_epi8(high, _mm256_cmpeq_epi8(c, slash));
        const __m256i sextets = _mm256_add_epi8(c, _mm256_shuffle_epi8(offset, index));
        const __m256i merged =
            _mm256_madd_epi16(_mm256_maddubs_epi16(sextets, _mm256_set1_epi32(kPairWeights)),
                              _mm256_set1_epi32(kQuadWeights));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(merged, pack), join);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o), bytes);
        if (badMask != 0) {
            const std::size_t whole = static_cast<std::size_t>(std::countr_zero(badMask)) / 4;
            return i + whole * 4;
        }
        i += 32;
        o += 24;
    }
    // A last half block, when the input or the room is short of a whole one.
    return i + decodeSsse3(in + i, n - i, out + o, room - o);
}

#endif  // PELLORI_BASE64_X86

Path chooseBest() {
#ifdef PELLORI_BASE64_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        return Path::Avx2;
    }
    if (__builtin_cpu_supports("ssse3")) {
        return Path::Ssse3;
    }
#endif
    return Path::Scalar;
}

std::atomic<Path> g_limit{Path::Avx2};

}  // namespace

Path bestPath() {
    static const Path best = chooseBest();
    return best;
}

BlockDecoder vectorDecoder() {
    const Path limit = g_limit.load(std::memory_order_relaxed);
    const Path path = limit < bestPath() ? limit : bestPath();
    switch (path) {
#ifdef PELLORI_BASE64_X86
        case Path::Avx2:
            return decodeAvx2;
        case Path::Ssse3:
            return decodeSsse3;
#endif
        default:
            return nullptr;
    }
}

void usePathForTesting(Path path) {
    g_limit.store(path, std::memory_order_relaxed);
}

}  // namespace mime::base64
