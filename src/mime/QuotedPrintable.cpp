#include "mime/QuotedPrintable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

#include "mime/HexDigits.h"

#include "mime/QuotedPrintableBlocks.h"

#if defined(__SSE2__) || defined(_M_X64)
#define PELLORI_QP_SSE2 1
#include <emmintrin.h>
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
    const int blocks =
        plain ? 0 : std::min(qpblocks::bestWidth(), g_blockLimit.load(std::memory_order_relaxed));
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
            if (blocks) {
                const qpblocks::BlockRun run = qpblocks::decode(
                    blocks, reinterpret_cast<const unsigned char*>(in.data()), {p, o, keep}, end,
                    crLf);
                p = run.p;
                o = run.o;
                keep = run.keep;
            }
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
    return static_cast<QuotedPrintablePath>(qpblocks::bestWidth());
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
