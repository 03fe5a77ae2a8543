// Quoted-printable decoding of whole blocks, the widest fast path of the
// decoder (QuotedPrintableBlocks.h). Each block is classified by compares
// into bit masks, one bit a byte; the masks say which bytes stay, which
// escapes become their byte and where a byte needs the state machine, and
// the kept bytes are packed with a shuffle (or a compress) and stored.
#include "mime/QuotedPrintableBlocks.h"

#include <bit>
#include <cstdint>

#if (defined(__SSE2__) || defined(_M_X64)) && defined(__GNUC__)
#define PELLORI_QP_BLOCKS 1
#include <immintrin.h>
#endif

namespace mime::qpblocks {

#ifdef PELLORI_QP_BLOCKS
namespace {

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

}  // namespace

int bestWidth() {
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

BlockRun decode(int width, const unsigned char* begin, BlockRun run, const unsigned char* end,
                bool crLf) {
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
#else
int bestWidth() {
    return 0;
}

BlockRun decode(int, const unsigned char*, BlockRun run, const unsigned char*, bool) {
    return run;
}
#endif

}  // namespace mime::qpblocks
