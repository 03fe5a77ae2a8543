#include "mime/QuotedPrintable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

#include "mime/HexDigits.h"

#if defined(__SSE2__) || defined(_M_X64)
#define PELLORI_QP_SSE2 1
#include <emmintrin.h>
#if defined(__GNUC__)
// The block decoder below, chosen at run time where the processor has SSSE3.
#define PELLORI_QP_BLOCKS 1
#include <immintrin.h>
#endif
#endif

namespace mime {
namespace {

// Byte classes of the decoder's fast path; bytes below kEquals are copied as
// they stand.
enum : unsigned char { kOrdinary, kSpace, kEquals, kCr, kLf };

constexpr std::array<unsigned char, 256> makeClasses() {
    std::array<unsigned char, 256> classes{};
    classes['='] = kEquals;
    classes[' '] = kSpace;
    classes['\t'] = kSpace;
    classes['\r'] = kCr;
    classes['\n'] = kLf;
    return classes;
}
constexpr std::array<unsigned char, 256> kClasses = makeClasses();

// The high bit of each of the eight bytes that is '=' or below 0x0E (CR, LF,
// and a few control bytes, tab among them, that the byte loop then takes as
// they are): the classic tests for a zero byte and for a byte below n. Bytes
// after the first match may show false matches (a borrow); the first is exact.
inline std::uint64_t lineEndOrEqualsMask(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const std::uint64_t equals = word ^ (kOnes * '=');
    return (((equals - kOnes) & ~equals) | ((word - kOnes * 0x0E) & ~word)) & kHigh;
}

#ifdef PELLORI_QP_SSE2
// The bits of the bytes of a 16-byte block that are '=', CR or LF.
inline unsigned specialBytes(__m128i block) {
    const __m128i special =
        _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('=')),
                     _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                  _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))));
    return static_cast<unsigned>(_mm_movemask_epi8(special));
}

// Copies whole 16-byte blocks from p to o while none holds '=', CR or LF;
// the block that holds one is copied too, whole (the bytes after the first
// such byte are scratch, within the worst-case buffer). Returns the bytes
// up to that first '=', CR or LF, or the bytes of the whole blocks copied
// when fewer than 16 bytes remain. Most runs are short (an escape or a line
// end every few dozen bytes of text, every few bytes of binary data), so
// one block comes first; longer runs go on two blocks a turn, with one test
// and one branch for both.
inline std::size_t copyLiteralBlocks(const unsigned char* p, std::size_t n, char* o) {
    if (n < 16) {
        return 0;
    }
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), head);
    if (const unsigned mask = specialBytes(head); mask != 0) {
        return static_cast<std::size_t>(std::countr_zero(mask));
    }
    std::size_t at = 16;
    while (n - at >= 32) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + at), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + at + 16), second);
        const std::uint32_t mask = specialBytes(first) | (specialBytes(second) << 16);
        if (mask != 0) {
            return at + static_cast<std::size_t>(std::countr_zero(mask));
        }
        at += 32;
    }
    if (n - at >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + at), block);
        const unsigned mask = specialBytes(block);
        if (mask != 0) {
            return at + static_cast<std::size_t>(std::countr_zero(mask));
        }
        at += 16;
    }
    return at;
}
#endif

#ifdef PELLORI_QP_BLOCKS

// For each set of kept bytes of an 8-byte half block, the shuffle that packs
// them to its front (0x80 clears the lanes after them).
struct PackTable {
    alignas(16) std::uint8_t lanes[256][8];
    std::uint64_t words[256];
};
constexpr PackTable makePackTable() {
    PackTable t{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned k = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if (m & (1u << i)) {
                t.lanes[m][k++] = static_cast<std::uint8_t>(i);
            }
        }
        for (; k < 8; ++k) {
            t.lanes[m][k] = 0x80;
        }
        for (unsigned i = 8; i-- > 0;) {
            t.words[m] = (t.words[m] << 8) | t.lanes[m][i];
        }
    }
    return t;
}
constexpr PackTable kPack = makePackTable();

// Where the block decoder stands when it returns.
struct BlockRun {
    const unsigned char* p;
    char* o;
    char* keep;
};

// Decodes 16-byte blocks of text in one go, escapes, soft breaks and line
// ends included: each "=XX" becomes its byte, each "=" CR LF or "=" LF goes,
// CR LF stays (or becomes LF when `crLf` is false), all without a branch on
// where they stand. It stops before the first byte that needs the state
// machine's judgement: a '=' that is neither (or is followed by white space),
// white space right before a line end (trailing, dropped), and an LF without
// its CR when the output needs CR LF; or when fewer than 18 bytes remain, as
// each block looks two bytes past its end. `begin` is where this input
// starts (the byte before p is read only after it). The output grows by at
// most 8 bytes of scratch past what it keeps; a block never gives more bytes
// than it takes.
__attribute__((target("ssse3,popcnt"))) BlockRun decodeBlocksSsse3(const unsigned char* begin,
                                                            BlockRun run,
                                                            const unsigned char* end,
                                                            bool crLf) {
    const unsigned char* p = run.p;
    char* o = run.o;
    char* keep = run.keep;
    const __m128i equals = _mm_set1_epi8('=');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i low = _mm_set1_epi8(0x0F);
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    auto isHex = [&](__m128i v) {
        const __m128i digit =
            _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                          _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
        const __m128i folded = _mm_or_si128(v, caseBit);
        const __m128i letter =
            _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                          _mm_cmplt_epi8(folded, _mm_set1_epi8('f' + 1)));
        return _mm_or_si128(digit, letter);
    };
    // The value of a hex digit: its low nibble, plus 9 for a letter.
    auto nibble = [&](__m128i v) {
        return _mm_add_epi8(_mm_and_si128(v, low),
                            _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('9')), nine));
    };
    auto bits = [](__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); };
    // Lane i of each half holds bit i; spreading a mask's low byte over the
    // low half and its high byte over the high half, then testing, gives
    // the lanes of its bits.
    const __m128i laneBits = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
    const __m128i spreadBytes = _mm_set_epi64x(0x0101010101010101ll, 0);
    // Bytes at the start of the next block that belong to a '=' sequence
    // of this one (its hex digits or line end), and whether this block's
    // last byte was a CR that was kept.
    unsigned carry = 0;
    unsigned crBefore = p > begin && p[-1] == '\r' ? 1u : 0u;
    while (end - p >= 18) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
        const unsigned eq = bits(_mm_cmpeq_epi8(v0, equals));
        const unsigned crAt = bits(_mm_cmpeq_epi8(v0, cr));
        const unsigned lfNext = bits(_mm_cmpeq_epi8(v1, lf));
        const unsigned crLfNext =
            bits(_mm_and_si128(_mm_cmpeq_epi8(v1, cr), _mm_cmpeq_epi8(v2, lf)));
        const unsigned spaceAt =
            bits(_mm_or_si128(_mm_cmpeq_epi8(v0, space), _mm_cmpeq_epi8(v0, tab)));
        const unsigned hexPair = bits(_mm_and_si128(isHex(v1), isHex(v2)));
        const unsigned escape = eq & hexPair;
        const unsigned softLf = eq & lfNext;
        const unsigned softCrLf = eq & crLfNext;
        const unsigned sequences = escape | softLf | softCrLf;
        // Bytes that stay out of the output (bits 16 and 17: of the next block).
        unsigned drop = (escape << 1) | (escape << 2) | softLf | (softLf << 1) | softCrLf |
                        (softCrLf << 1) | (softCrLf << 2) | carry;
        unsigned hard = (eq & ~sequences) | (spaceAt & (lfNext | crLfNext));
        if (crLf) {
            const unsigned lfAt = bits(_mm_cmpeq_epi8(v0, lf));
            hard |= lfAt & ~((crAt << 1) | crBefore) & ~(softLf << 1);
        } else {
            drop |= crAt & lfNext;
        }
        hard &= ~carry;
        const unsigned taken = hard == 0 ? 16u : static_cast<unsigned>(std::countr_zero(hard));
        const unsigned inBlock = hard == 0 ? 0xFFFFu : (1u << taken) - 1;
        const unsigned kept = ~drop & inBlock;
        // The shift is of 16-bit lanes: the mask keeps a lane that is no hex
        // digit (its "nibble" may reach 24) from spilling into the next.
        const __m128i decoded = _mm_or_si128(
            _mm_and_si128(_mm_slli_epi16(nibble(v1), 4), _mm_set1_epi8(static_cast<char>(0xF0))),
            nibble(v2));
        const __m128i escapeLanes = _mm_cmpeq_epi8(
            _mm_and_si128(laneBits, _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(escape)),
                                                     spreadBytes)),
            laneBits);
        const __m128i bytes = _mm_or_si128(_mm_andnot_si128(escapeLanes, v0),
                                           _mm_and_si128(escapeLanes, decoded));
        const __m128i lowHalf = _mm_shuffle_epi8(
            bytes, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.lanes[kept & 0xFF])));
        const __m128i highHalf = _mm_shuffle_epi8(
            _mm_srli_si128(bytes, 8),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.lanes[kept >> 8])));
        char* const start = o;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), lowHalf);
        o += std::popcount(kept & 0xFF);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), highHalf);
        o += std::popcount(kept >> 8);
        // White space before a '=' sequence, or decoded from one, is kept.
        const unsigned done = sequences & inBlock;
        const unsigned last = 31u - static_cast<unsigned>(std::countl_zero(done | 1u));
        char* const after = start + std::popcount(kept & ((2u << last) - 1));
        keep = done != 0 ? after : keep;
        if (hard != 0) {
            // The state machine's turn; no sequence before it runs past it.
            return {p + taken, o, keep};
        }
        carry = drop >> 16;
        crBefore = crAt >> 15;
        p += 16;
    }
    // The rest of a sequence begun in the last block; a CR that block kept
    // takes the LF right after it along, as the state machine would have
    // read the two together.
    p += std::popcount(carry);
    if (carry == 0 && crBefore != 0 && crLf && p < end && *p == '\n') {
        *o++ = '\n';
        ++p;
    }
    return {p, o, keep};
}

// Hex digits of either case: unsigned x <= k as min(x, k) == x.
__attribute__((target("avx2"))) inline __m256i isHexAvx2(__m256i v) {
    const __m256i d = _mm256_sub_epi8(v, _mm256_set1_epi8('0'));
    const __m256i l =
        _mm256_sub_epi8(_mm256_or_si256(v, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    return _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(9)), d),
                           _mm256_cmpeq_epi8(_mm256_min_epu8(l, _mm256_set1_epi8(5)), l));
}

// The value of a hex digit: its low nibble, plus 9 for a letter.
__attribute__((target("avx2"))) inline __m256i nibbleAvx2(__m256i v) {
    return _mm256_add_epi8(
        _mm256_and_si256(v, _mm256_set1_epi8(0x0F)),
        _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8('9')), _mm256_set1_epi8(9)));
}

__attribute__((target("avx2"))) inline std::uint64_t bitsAvx2(__m256i v) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(v)));
}

// The same 32 bytes at a time, with the line end chosen at compile time.
template <bool kCrLf>
__attribute__((target("avx2,popcnt"))) BlockRun decodeBlocksAvx2(const unsigned char* begin,
                                                                 BlockRun run,
                                                                 const unsigned char* end) {
    const unsigned char* p = run.p;
    char* o = run.o;
    char* keep = run.keep;
    const __m256i equals = _mm256_set1_epi8('=');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i space = _mm256_set1_epi8(' ');
    const __m256i tab = _mm256_set1_epi8('\t');
    const __m256i laneBits = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
    const __m256i spreadBytes = _mm256_set_epi64x(0x0303030303030303ll, 0x0202020202020202ll,
                                                  0x0101010101010101ll, 0);
    // The pack of the second 8 bytes of each 16-byte lane takes them from
    // lane position 8 on.
    const __m256i secondHalf = _mm256_set_epi64x(0x0808080808080808ll, 0,
                                                 0x0808080808080808ll, 0);
    std::uint64_t carry = 0;
    std::uint64_t crBefore = p > begin && p[-1] == '\r' ? 1u : 0u;
    while (end - p >= 34) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2));
        const std::uint64_t eq = bitsAvx2(_mm256_cmpeq_epi8(v0, equals));
        const std::uint64_t crAt = bitsAvx2(_mm256_cmpeq_epi8(v0, cr));
        const std::uint64_t lfNext = bitsAvx2(_mm256_cmpeq_epi8(v1, lf));
        const std::uint64_t crLfNext =
            bitsAvx2(_mm256_and_si256(_mm256_cmpeq_epi8(v1, cr), _mm256_cmpeq_epi8(v2, lf)));
        const std::uint64_t spaceAt =
            bitsAvx2(_mm256_or_si256(_mm256_cmpeq_epi8(v0, space), _mm256_cmpeq_epi8(v0, tab)));
        const std::uint64_t hexPair = bitsAvx2(_mm256_and_si256(isHexAvx2(v1), isHexAvx2(v2)));
        const std::uint64_t escape = eq & hexPair;
        const std::uint64_t softLf = eq & lfNext;
        const std::uint64_t softCrLf = eq & crLfNext;
        const std::uint64_t sequences = escape | softLf | softCrLf;
        std::uint64_t drop = (escape << 1) | (escape << 2) | softLf | (softLf << 1) | softCrLf |
                             (softCrLf << 1) | (softCrLf << 2) | carry;
        std::uint64_t hard = (eq & ~sequences) | (spaceAt & (lfNext | crLfNext));
        if constexpr (kCrLf) {
            const std::uint64_t lfAt = bitsAvx2(_mm256_cmpeq_epi8(v0, lf));
            hard |= lfAt & ~((crAt << 1) | crBefore) & ~(softLf << 1);
        } else {
            drop |= crAt & lfNext;
        }
        hard &= ~carry;
        const unsigned taken = hard == 0 ? 32u : static_cast<unsigned>(std::countr_zero(hard));
        const std::uint64_t inBlock = (std::uint64_t{1} << taken) - 1;
        const std::uint64_t kept = ~drop & inBlock;
        const __m256i decoded = _mm256_or_si256(
            _mm256_and_si256(_mm256_slli_epi16(nibbleAvx2(v1), 4),
                             _mm256_set1_epi8(static_cast<char>(0xF0))),
            nibbleAvx2(v2));
        const __m256i escapeLanes = _mm256_cmpeq_epi8(
            _mm256_and_si256(laneBits,
                             _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(escape)),
                                                 spreadBytes)),
            laneBits);
        const __m256i bytes = _mm256_blendv_epi8(v0, decoded, escapeLanes);
        const __m256i shuffle = _mm256_add_epi8(
            _mm256_set_epi64x(
                static_cast<long long>(kPack.words[(kept >> 24) & 0xFF]),
                static_cast<long long>(kPack.words[(kept >> 16) & 0xFF]),
                static_cast<long long>(kPack.words[(kept >> 8) & 0xFF]),
                static_cast<long long>(kPack.words[kept & 0xFF])),
            secondHalf);
        const __m256i packed = _mm256_shuffle_epi8(bytes, shuffle);
        const __m128i first = _mm256_castsi256_si128(packed);
        const __m128i second = _mm256_extracti128_si256(packed, 1);
        char* const start = o;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), first);
        o += std::popcount(kept & 0xFF);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_unpackhi_epi64(first, first));
        o += std::popcount(kept & 0xFF00);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), second);
        o += std::popcount(kept & 0xFF0000);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_unpackhi_epi64(second, second));
        o += std::popcount(kept & 0xFF000000);
        const std::uint64_t done = sequences & inBlock;
        const unsigned last = 63u - static_cast<unsigned>(std::countl_zero(done | 1u));
        char* const after = start + std::popcount(kept & ((std::uint64_t{2} << last) - 1));
        keep = done != 0 ? after : keep;
        if (hard != 0) {
            return {p + taken, o, keep};
        }
        carry = drop >> 32;
        crBefore = crAt >> 31;
        p += 32;
    }
    p += std::popcount(carry);
    if (kCrLf && carry == 0 && crBefore != 0 && p < end && *p == '\n') {
        *o++ = '\n';
        ++p;
    }
    return {p, o, keep};
}

#define PELLORI_QP_AVX512 \
    __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt,bmi,bmi2,lzcnt")))

// Hex digits of either case: unsigned x <= k.
PELLORI_QP_AVX512 inline std::uint64_t hexAtAvx512(__m512i v) {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8('0')),
                                  _mm512_set1_epi8(9)) |
           _mm512_cmple_epu8_mask(
               _mm512_sub_epi8(_mm512_or_si512(v, _mm512_set1_epi8(0x20)), _mm512_set1_epi8('a')),
               _mm512_set1_epi8(5));
}

// The value of a hex digit: its low nibble, plus 9 for a letter (a lane
// that is no digit gets some value; it is never used).
PELLORI_QP_AVX512 inline __m512i nibbleAvx512(__m512i v) {
    const __m512i nibble = _mm512_and_si512(v, _mm512_set1_epi8(0x0F));
    return _mm512_mask_add_epi8(nibble, _mm512_cmpgt_epu8_mask(v, _mm512_set1_epi8('9')), nibble,
                                _mm512_set1_epi8(9));
}

// The same 64 bytes at a time where the processor compresses bytes by a
// mask (AVX-512 VBMI2): the kept bytes are packed in one instruction.
template <bool kCrLf>
PELLORI_QP_AVX512 BlockRun decodeBlocksAvx512(const unsigned char* begin, BlockRun run, const unsigned char* end) {
    const unsigned char* p = run.p;
    char* o = run.o;
    char* keep = run.keep;
    const __m512i equals = _mm512_set1_epi8('=');
    const __m512i cr = _mm512_set1_epi8('\r');
    const __m512i lf = _mm512_set1_epi8('\n');
    const __m512i space = _mm512_set1_epi8(' ');
    const __m512i tab = _mm512_set1_epi8('\t');
    const __m512i highNibble = _mm512_set1_epi8(static_cast<char>(0xF0));
    std::uint64_t carry = 0;
    std::uint64_t crBefore = p > begin && p[-1] == '\r' ? 1u : 0u;
    while (end - p >= 66) {
        const __m512i v0 = _mm512_loadu_si512(p);
        const __m512i v1 = _mm512_loadu_si512(p + 1);
        const __m512i v2 = _mm512_loadu_si512(p + 2);
        const std::uint64_t eq = _mm512_cmpeq_epi8_mask(v0, equals);
        const std::uint64_t crAt = _mm512_cmpeq_epi8_mask(v0, cr);
        const std::uint64_t lfNext = _mm512_cmpeq_epi8_mask(v1, lf);
        const std::uint64_t crLfNext =
            _mm512_cmpeq_epi8_mask(v1, cr) & _mm512_cmpeq_epi8_mask(v2, lf);
        const std::uint64_t spaceAt =
            _mm512_cmpeq_epi8_mask(v0, space) | _mm512_cmpeq_epi8_mask(v0, tab);
        const std::uint64_t escape = eq & hexAtAvx512(v1) & hexAtAvx512(v2);
        const std::uint64_t softLf = eq & lfNext;
        const std::uint64_t softCrLf = eq & crLfNext;
        const std::uint64_t sequences = escape | softLf | softCrLf;
        std::uint64_t drop = (escape << 1) | (escape << 2) | softLf | (softLf << 1) | softCrLf |
                             (softCrLf << 1) | (softCrLf << 2) | carry;
        std::uint64_t hard = (eq & ~sequences) | (spaceAt & (lfNext | crLfNext));
        if constexpr (kCrLf) {
            const std::uint64_t lfAt = _mm512_cmpeq_epi8_mask(v0, lf);
            hard |= lfAt & ~((crAt << 1) | crBefore) & ~(softLf << 1);
        } else {
            drop |= crAt & lfNext;
        }
        hard &= ~carry;
        const unsigned taken = hard == 0 ? 64u : static_cast<unsigned>(std::countr_zero(hard));
        const std::uint64_t inBlock = taken == 64 ? ~std::uint64_t{0}
                                                  : (std::uint64_t{1} << taken) - 1;
        const std::uint64_t kept = ~drop & inBlock;
        const __m512i decoded = _mm512_or_si512(
            _mm512_and_si512(_mm512_slli_epi16(nibbleAvx512(v1), 4), highNibble), nibbleAvx512(v2));
        const __m512i bytes = _mm512_mask_blend_epi8(escape, v0, decoded);
        _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(kept, bytes));
        char* const start = o;
        o += std::popcount(kept);
        const std::uint64_t done = sequences & inBlock;
        const unsigned last = 63u - static_cast<unsigned>(std::countl_zero(done | 1u));
        const std::uint64_t upTo =
            last == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << last) - 1;
        char* const after = start + std::popcount(kept & upTo);
        keep = done != 0 ? after : keep;
        if (hard != 0) {
            return {p + taken, o, keep};
        }
        // The bytes of a sequence begun at byte 62 or 63 that lie past the
        // block: one for each, two for an escape or CR LF break at 63.
        carry = ((escape | softCrLf) >> 62) | ((escape | softCrLf | softLf) >> 63);
        crBefore = crAt >> 63;
        p += 64;
    }
    p += std::popcount(carry);
    if (kCrLf && carry == 0 && crBefore != 0 && p < end && *p == '\n') {
        *o++ = '\n';
        ++p;
    }
    return {p, o, keep};
}

// The widest block decoder this processor runs: 2 for AVX2, 1 for SSSE3,
// 0 for none.
int blockDecoderWidth() {
    static const int width =
        !__builtin_cpu_supports("popcnt") ? 0
        : __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512bw") &&
                __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2")
            ? 3
        : __builtin_cpu_supports("avx2")  ? 2
        : __builtin_cpu_supports("ssse3") ? 1
                                          : 0;
    return width;
}

BlockRun decodeBlocks(int width, const unsigned char* begin, BlockRun run,
                      const unsigned char* end, bool crLf) {
    if (width >= 3) {
        run = crLf ? decodeBlocksAvx512<true>(begin, run, end)
                   : decodeBlocksAvx512<false>(begin, run, end);
        if (end - run.p >= 66) {
            return run;  // at a byte for the state machine
        }
    }
    if (width >= 2) {
        run = crLf ? decodeBlocksAvx2<true>(begin, run, end)
                   : decodeBlocksAvx2<false>(begin, run, end);
        if (end - run.p >= 34) {
            return run;
        }
    }
    return decodeBlocksSsse3(begin, run, end, crLf);
}
#endif

// Process-wide: the decoder keeps to its byte-at-a-time state machine.
std::atomic<bool> g_plainDecoder{false};
// Process-wide: the widest block decoder allowed (3 for all).
std::atomic<int> g_blockLimit{3};

inline bool isHex(unsigned char c) {
    return hexDigitValue(c) >= 0;
}
inline bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t';
}

inline char* putLineEnd(char* o, bool crLf) {
    if (crLf) {
        *o++ = '\r';
    }
    *o++ = '\n';
    return o;
}

inline char* putBytes(char* o, const String& bytes) {
    for (char c : bytes) {
        *o++ = c;
    }
    return o;
}

}  // namespace

// ---- encoder ----

void QuotedPrintableEncodeState::init(bool outputCrLf) {
    *this = QuotedPrintableEncodeState{};
    crLf = outputCrLf;
}

std::size_t QuotedPrintableEncodeState::maxStepOutput(std::size_t n) {
    // Each byte gives at most three characters (the space and CR that wait
    // from an earlier step count as two more bytes); a soft break of at most
    // three characters follows at least 73 characters of content.
    const std::size_t content = 3 * (n + 2);
    return content + 3 * (content / (kQuotedPrintableLineLength - 3) + 1);
}

namespace {

class QpWriter {
public:
    QpWriter(QuotedPrintableEncodeState& state, char* out) : m_state(state), m_o(out) {}
    char* position() const { return m_o; }

    void literal(char c) {
        room(1);
        *m_o++ = c;
        ++m_state.column;
    }
    void encoded(unsigned char c) {
        room(3);
        *m_o++ = '=';
        *m_o++ = kUpperHexDigits[c >> 4];
        *m_o++ = kUpperHexDigits[c & 15];
        m_state.column += 3;
    }
    void hardBreak() {
        m_o = putLineEnd(m_o, m_state.crLf);
        m_state.column = 0;
    }
    // A waiting space or tab, followed by more text on its line.
    void spaceAsLiteral() {
        if (m_state.pendingSpace) {
            const char c = m_state.pendingSpace;
            m_state.pendingSpace = 0;
            literal(c);
        }
    }
    // A waiting space or tab at the end of a line or of the text.
    void spaceAsEncoded() {
        if (m_state.pendingSpace) {
            const char c = m_state.pendingSpace;
            m_state.pendingSpace = 0;
            encoded(static_cast<unsigned char>(c));
        }
    }

private:
    // A soft break when the next unit and the break's '=' would not fit.
    void room(std::size_t width) {
        if (m_state.column + width > kQuotedPrintableLineLength - 1) {
            *m_o++ = '=';
            m_o = putLineEnd(m_o, m_state.crLf);
            m_state.column = 0;
        }
    }

    QuotedPrintableEncodeState& m_state;
    char* m_o;
};

}  // namespace

std::size_t QuotedPrintableEncodeState::step(std::string_view in, char* out) {
    QpWriter w(*this, out);
    for (const char ch : in) {
        const auto c = static_cast<unsigned char>(ch);
        if (pendingCr) {
            pendingCr = false;
            if (c == '\n') {
                w.spaceAsEncoded();
                w.hardBreak();
                continue;
            }
            w.spaceAsLiteral();
            w.encoded('\r');
        }
        if (c == '\r') {
            pendingCr = true;
        } else if (c == '\n') {
            w.spaceAsEncoded();
            w.hardBreak();
        } else if (isSpace(c)) {
            w.spaceAsLiteral();
            pendingSpace = ch;
        } else {
            w.spaceAsLiteral();
            if (c >= 33 && c <= 126 && c != '=') {
                w.literal(ch);
            } else {
                w.encoded(c);
            }
        }
    }
    return static_cast<std::size_t>(w.position() - out);
}

std::size_t QuotedPrintableEncodeState::finish(char* out) {
    QpWriter w(*this, out);
    if (pendingCr) {
        pendingCr = false;
        w.spaceAsLiteral();
        w.encoded('\r');
    }
    w.spaceAsEncoded();
    const std::size_t n = static_cast<std::size_t>(w.position() - out);
    init(crLf);
    return n;
}

// ---- decoder ----

void QuotedPrintableDecodeState::init(bool outputCrLf) {
    mode = Mode::Text;
    pending.clear();
    crLf = outputCrLf;
    error = false;
}

std::size_t QuotedPrintableDecodeState::maxStepOutput(std::size_t n) const {
    // Pending bytes come out at most once; a byte gives at most one byte,
    // except a line end, which may grow to CR LF.
    return pending.size() + (crLf ? 2 * n : n) + 2;
}

std::size_t QuotedPrintableDecodeState::step(std::string_view in, char* out) {
    auto p = reinterpret_cast<const unsigned char*>(in.data());
    const auto end = p + in.size();
    char* o = out;
    // Output before `keep` is final. White space after it was copied on the
    // fast path and is dropped again if the line ends right after it.
    char* keep = o;
    auto trailingSpace = [&]() {
        std::size_t n = 0;
        while (o - n > keep && isSpace(static_cast<unsigned char>(o[-1 - std::ptrdiff_t(n)]))) {
            ++n;
        }
        return n;
    };
    // Hands white space at the end of the output to the slow path, which
    // keeps it or drops it once it sees what follows.
    auto stash = [&]() {
        const std::size_t n = trailingSpace();
        if (n > 0) {
            o -= n;
            pending.assign(o, n);
            mode = Mode::Space;
        }
    };
    const bool plain = g_plainDecoder.load(std::memory_order_relaxed);
#ifdef PELLORI_QP_BLOCKS
    const int blocks =
        plain ? 0 : std::min(blockDecoderWidth(), g_blockLimit.load(std::memory_order_relaxed));
#endif
    while (p < end) {
        if (mode == Mode::Text && !plain) {
            // Fast path: whole blocks decoded at once where the processor
            // can (up to a byte that needs judgement); then runs of literal
            // bytes (white space included), whole "=XX", soft breaks and
            // line ends that lie within this input. Sixteen bytes at a time
            // where SSE2 is there, then eight: all are copied, and the
            // output moves on up to the first '=', CR or LF among them (the
            // bytes after it are scratch, within the worst-case buffer).
            bool atSpecial = false;
#ifdef PELLORI_QP_BLOCKS
            if (blocks) {
                const BlockRun run = decodeBlocks(
                    blocks, reinterpret_cast<const unsigned char*>(in.data()), {p, o, keep}, end,
                    crLf);
                p = run.p;
                o = run.o;
                keep = run.keep;
            }
#endif
#ifdef PELLORI_QP_SSE2
            {
                const std::size_t run =
                    copyLiteralBlocks(p, static_cast<std::size_t>(end - p), o);
                p += run;
                o += run;
            }
            // A run that stopped with a block's worth of input left stopped
            // at a byte that needs work; a shorter tail goes on below.
            atSpecial = end - p >= 16;
#endif
            if (!atSpecial) {
                while (end - p >= 8) {
                    std::uint64_t word;
                    std::memcpy(&word, p, 8);
                    std::memcpy(o, p, 8);
                    const std::uint64_t specials = lineEndOrEqualsMask(word);
                    if (specials == 0) {
                        o += 8;
                        p += 8;
                        continue;
                    }
                    if constexpr (std::endian::native == std::endian::little) {
                        const auto first =
                            static_cast<std::size_t>(std::countr_zero(specials) / 8);
                        o += first;
                        p += first;
                    }
                    break;
                }
                while (p < end && kClasses[*p] < kEquals) {
                    *o++ = static_cast<char>(*p++);
                }
                if (p == end) {
                    break;
                }
            }
            if (*p == '=') {
                const char* const before = o;
                while (end - p >= 3 && p[0] == '=') {
                    const int hi = hexDigitValue(p[1]);
                    const int lo = hexDigitValue(p[2]);
                    if ((hi | lo) < 0) {
                        break;
                    }
                    *o++ = static_cast<char>((hi << 4) | lo);
                    p += 3;
                }
                if (o != before) {
                    keep = o;
                    continue;
                }
                if (end - p >= 2 && p[1] == '\n') {
                    p += 2;
                    keep = o;
                    continue;
                }
                if (end - p >= 3 && p[1] == '\r' && p[2] == '\n') {
                    p += 3;
                    keep = o;
                    continue;
                }
                keep = o;  // white space before '=' is not trailing
            } else if (*p == '\n' || (end - p >= 2 && p[1] == '\n')) {
                // LF or CR LF: a hard line end; trailing white space goes.
                o -= trailingSpace();
                o = putLineEnd(o, crLf);
                keep = o;
                p += *p == '\n' ? 1 : 2;
                continue;
            } else {
                stash();  // a CR whose LF is not in sight
            }
        }
        // Slow path, one byte: the state machine below.
        const unsigned char c = *p++;
        for (bool again = true; again;) {
            again = false;
            switch (mode) {
                case Mode::Text:
                    if (c == '=') {
                        pending.assign(1, '=');
                        mode = Mode::Equals;
                    } else if (isSpace(c)) {
                        pending.assign(1, static_cast<char>(c));
                        mode = Mode::Space;
                    } else if (c == '\r') {
                        pending.clear();
                        mode = Mode::Cr;
                    } else if (c == '\n') {
                        o = putLineEnd(o, crLf);
                    } else {
                        *o++ = static_cast<char>(c);
                    }
                    break;
                case Mode::Space:
                    if (isSpace(c)) {
                        pending += static_cast<char>(c);
                    } else if (c == '\r') {
                        mode = Mode::Cr;
                    } else if (c == '\n') {
                        // Trailing white space: added by transports, dropped.
                        pending.clear();
                        o = putLineEnd(o, crLf);
                        mode = Mode::Text;
                    } else {
                        o = putBytes(o, pending);
                        pending.clear();
                        mode = Mode::Text;
                        again = true;
                    }
                    break;
                case Mode::Cr:
                    if (c == '\n') {
                        pending.clear();
                        o = putLineEnd(o, crLf);
                        mode = Mode::Text;
                    } else {
                        // A lone CR is an ordinary byte.
                        o = putBytes(o, pending);
                        *o++ = '\r';
                        pending.clear();
                        mode = Mode::Text;
                        again = true;
                    }
                    break;
                case Mode::Equals:
                    if (isHex(c)) {
                        pending += static_cast<char>(c);
                        mode = Mode::EqualsHex;
                    } else if (isSpace(c)) {
                        pending += static_cast<char>(c);
                        mode = Mode::EqualsSpace;
                    } else if (c == '\r') {
                        mode = Mode::EqualsCr;
                    } else if (c == '\n') {
                        pending.clear();  // soft break
                        mode = Mode::Text;
                    } else {
                        *o++ = '=';
                        error = true;
                        pending.clear();
                        mode = Mode::Text;
                        again = true;
                    }
                    break;
                case Mode::EqualsHex:
                    if (isHex(c)) {
                        *o++ = static_cast<char>(
                            (hexDigitValue(static_cast<unsigned char>(pending[1])) << 4) |
                            hexDigitValue(c));
                        pending.clear();
                        mode = Mode::Text;
                    } else {
                        o = putBytes(o, pending);
                        error = true;
                        pending.clear();
                        mode = Mode::Text;
                        again = true;
                    }
                    break;
                case Mode::EqualsSpace:
                    if (isSpace(c)) {
                        pending += static_cast<char>(c);
                    } else if (c == '\r') {
                        mode = Mode::EqualsCr;
                    } else if (c == '\n') {
                        pending.clear();  // soft break with white space before it
                        mode = Mode::Text;
                    } else {
                        o = putBytes(o, pending);
                        error = true;
                        pending.clear();
                        mode = Mode::Text;
                        again = true;
                    }
                    break;
                case Mode::EqualsCr:
                    if (c == '\n') {
                        pending.clear();  // soft break
                        mode = Mode::Text;
                    } else {
                        o = putBytes(o, pending);
                        *o++ = '\r';
                        error = true;
                        pending.clear();
                        mode = Mode::Text;
                        again = true;
                    }
                    break;
            }
        }
        keep = o;
    }
    if (mode == Mode::Text) {
        stash();  // white space at the end of this input may be trailing
    }
    return static_cast<std::size_t>(o - out);
}

std::size_t QuotedPrintableDecodeState::finish(char* out) {
    char* o = out;
    switch (mode) {
        case Mode::Cr:
            // A CR at the very end, with no LF after it: an ordinary byte.
            o = putBytes(o, pending);
            *o++ = '\r';
            break;
        case Mode::EqualsHex:
            o = putBytes(o, pending);
            error = true;
            break;
        case Mode::Text:
        case Mode::Space:   // trailing white space of the last line
        case Mode::Equals:  // a soft break with no line after it
        case Mode::EqualsSpace:
        case Mode::EqualsCr:
            break;
    }
    pending.clear();
    mode = Mode::Text;
    return static_cast<std::size_t>(o - out);
}

void quotedPrintableUsePlainDecoderForTesting(bool plain) {
    g_plainDecoder.store(plain, std::memory_order_relaxed);
}

QuotedPrintablePath quotedPrintableBestPath() {
#ifdef PELLORI_QP_BLOCKS
    return static_cast<QuotedPrintablePath>(blockDecoderWidth());
#else
    return QuotedPrintablePath::Runs;
#endif
}

void quotedPrintableUsePathForTesting(QuotedPrintablePath path) {
    g_blockLimit.store(static_cast<int>(path), std::memory_order_relaxed);
}

// ---- one-shot ----

String QuotedPrintableEncoder::encode(std::string_view in) const {
    QuotedPrintableEncodeState state;
    state.init(m_crLf);
    String out(QuotedPrintableEncodeState::maxStepOutput(in.size()) +
                   QuotedPrintableEncodeState::kMaxFinishOutput,
               '\0');
    std::size_t n = state.step(in, out.data());
    n += state.finish(out.data() + n);
    out.resize(n);
    return out;
}

String QuotedPrintableDecoder::decode(std::string_view in) {
    QuotedPrintableDecodeState state;
    state.init(m_crLf);
    // Only a line end can grow (LF to CR LF), so the exact count of LFs
    // gives a tighter bound than maxStepOutput, which must assume any byte.
    const std::size_t lineEnds =
        m_crLf ? static_cast<std::size_t>(std::count(in.begin(), in.end(), '\n')) : 0;
    String out(in.size() + lineEnds + 2, '\0');
    std::size_t n = state.step(in, out.data());
    out.resize(n + state.maxFinishOutput());
    n += state.finish(out.data() + n);
    out.resize(n);
    m_error = state.error;
    return out;
}

}  // namespace mime
