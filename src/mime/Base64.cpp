#include "mime/Base64.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "mime/Base64Vector.h"

namespace mime {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Byte classes of the decoder beside the sextet values 0..63.
constexpr unsigned char kPad = 64;
constexpr unsigned char kSpace = 65;
constexpr unsigned char kJunk = 66;

constexpr std::array<unsigned char, 256> makeValues() {
    std::array<unsigned char, 256> values{};
    for (auto& v : values) {
        v = kJunk;
    }
    for (unsigned i = 0; i < 64; ++i) {
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    }
    values['='] = kPad;
    for (unsigned char c : {' ', '\t', '\r', '\n', '\f', '\v'}) {
        values[c] = kSpace;
    }
    return values;
}
constexpr std::array<unsigned char, 256> kValues = makeValues();

// The fast path looks each of four characters up in its own table, whose
// entries hold the sextet's bits already in place in the three bytes, the
// first byte lowest (so a little-endian store writes them in order); any byte
// that is not of the alphabet sets kBad, so one test covers the quantum.
constexpr std::uint32_t kBad = 0x01000000;
struct QuadTables {
    std::uint32_t shifted[4][256];
};
constexpr QuadTables makeQuadTables() {
    QuadTables tables{};
    for (unsigned c = 0; c < 256; ++c) {
        const std::uint32_t v = kValues[c];
        const bool ok = v < 64;
        tables.shifted[0][c] = ok ? v << 2 : kBad;
        tables.shifted[1][c] = ok ? (v >> 4) | ((v & 15) << 12) : kBad;
        tables.shifted[2][c] = ok ? ((v >> 2) << 8) | ((v & 3) << 22) : kBad;
        tables.shifted[3][c] = ok ? v << 16 : kBad;
    }
    return tables;
}
constexpr QuadTables kQuad = makeQuadTables();

// The encoder writes two characters per 12 bits, first character lowest.
struct PairTable {
    std::uint16_t pair[4096];
};
constexpr PairTable makePairTable() {
    PairTable table{};
    for (unsigned i = 0; i < 4096; ++i) {
        table.pair[i] = static_cast<std::uint16_t>(
            static_cast<unsigned char>(kAlphabet[i >> 6]) |
            (static_cast<unsigned>(static_cast<unsigned char>(kAlphabet[i & 63])) << 8));
    }
    return table;
}
constexpr PairTable kPairs = makePairTable();

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

inline std::uint32_t quad(const unsigned char* p) {
    return kQuad.shifted[0][p[0]] | kQuad.shifted[1][p[1]] | kQuad.shifted[2][p[2]] |
           kQuad.shifted[3][p[3]];
}

// Writes the three bytes of a quantum; `wide` allows a fourth byte of
// scratch after them, which the next write overwrites.
template <bool wide>
inline void putTriple(char* o, std::uint32_t v) {
    if constexpr (wide && kLittleEndian) {
        std::memcpy(o, &v, 4);
    } else {
        o[0] = static_cast<char>(v);
        o[1] = static_cast<char>(v >> 8);
        o[2] = static_cast<char>(v >> 16);
    }
}

inline char* putGroup(char* o, unsigned b0, unsigned b1, unsigned b2) {
    const unsigned v = (b0 << 16) | (b1 << 8) | b2;
    const std::uint32_t chars =
        kPairs.pair[v >> 12] | (static_cast<std::uint32_t>(kPairs.pair[v & 0xFFF]) << 16);
    if constexpr (kLittleEndian) {
        std::memcpy(o, &chars, 4);
    } else {
        o[0] = static_cast<char>(chars);
        o[1] = static_cast<char>(chars >> 8);
        o[2] = static_cast<char>(chars >> 16);
        o[3] = static_cast<char>(chars >> 24);
    }
    return o + 4;
}

inline char* putLineEnd(char* o, bool crLf) {
    if (crLf) {
        *o++ = '\r';
    }
    *o++ = '\n';
    return o;
}

}  // namespace

bool isBase64Letter(unsigned char c) {
    return kValues[c] < 64;
}

void Base64EncodeState::init(bool outputCrLf) {
    *this = Base64EncodeState{};
    crLf = outputCrLf;
}

std::size_t Base64EncodeState::maxStepOutput(std::size_t n) {
    const std::size_t chars = ((n + 2) / 3 + 1) * 4;
    return chars + 2 * (chars / kBase64LineLength + 1);
}

std::size_t Base64EncodeState::step(std::string_view in, char* out) {
    auto p = reinterpret_cast<const unsigned char*>(in.data());
    const auto end = p + in.size();
    char* o = out;
    auto group = [&](unsigned b0, unsigned b1, unsigned b2) {
        o = putGroup(o, b0, b1, b2);
        column += 4;
        if (column == kBase64LineLength) {
            o = putLineEnd(o, crLf);
            column = 0;
        }
    };
    // Complete a group begun by an earlier step.
    if (pendingCount == 1 && p < end) {
        pending[1] = *p++;
        pendingCount = 2;
    }
    if (pendingCount == 2 && p < end) {
        group(pending[0], pending[1], *p++);
        pendingCount = 0;
    }
    // Groups up to the next line start, whole lines, then the tail.
    constexpr std::size_t kLineBytes = kBase64LineLength / 4 * 3;
    while (column != 0 && end - p >= 3) {
        group(p[0], p[1], p[2]);
        p += 3;
    }
    while (static_cast<std::size_t>(end - p) >= kLineBytes) {
        for (std::size_t i = 0; i < kLineBytes; i += 3) {
            o = putGroup(o, p[i], p[i + 1], p[i + 2]);
        }
        o = putLineEnd(o, crLf);
        p += kLineBytes;
    }
    while (end - p >= 3) {
        group(p[0], p[1], p[2]);
        p += 3;
    }
    // Here no group is pending (the first loop ran dry or took all input).
    if (p < end) {
        pending[0] = p[0];
        pending[1] = end - p > 1 ? p[1] : 0;
        pendingCount = static_cast<unsigned>(end - p);
    }
    return static_cast<std::size_t>(o - out);
}

std::size_t Base64EncodeState::finish(char* out) {
    char* o = out;
    if (pendingCount > 0) {
        const unsigned b0 = pending[0];
        const unsigned b1 = pendingCount == 2 ? pending[1] : 0;
        const unsigned v = (b0 << 16) | (b1 << 8);
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = pendingCount == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
        column += 4;
    }
    if (column > 0) {
        o = putLineEnd(o, crLf);
    }
    init(crLf);
    return static_cast<std::size_t>(o - out);
}

void Base64DecodeState::init() {
    *this = Base64DecodeState{};
}

std::size_t Base64DecodeState::step(std::string_view in, char* out) {
    auto p = reinterpret_cast<const unsigned char*>(in.data());
    const auto end = p + in.size();
    char* o = out;
    // The caller's buffer holds maxStepOutput bytes, all of them scratch.
    const std::size_t room = maxStepOutput(in.size());
    const base64::BlockDecoder vector = base64::vectorDecoder();
    for (;;) {
        if (count == 0) {
            // Clean runs in vector blocks; the line end between two runs
            // is white space that the byte loop would skip the same way, so
            // it is skipped here and the next line goes on in blocks.
            while (vector != nullptr) {
                const std::size_t used = vector(p, static_cast<std::size_t>(end - p), o,
                                                room - static_cast<std::size_t>(o - out));
                p += used;
                o += used / 4 * 3;
                if (end - p >= 2 && p[0] == '\r' && p[1] == '\n') {
                    p += 2;
                } else if (p < end && p[0] == '\n') {
                    p += 1;
                } else {
                    break;
                }
            }
            // Whole quanta of alphabet bytes, sixteen characters at a time,
            // one test for all of them. While four more input bytes remain
            // than a round reads, the worst-case buffer has room for a
            // four-byte store after its last quantum.
            while (end - p >= 20) {
                const std::uint32_t q[4] = {quad(p), quad(p + 4), quad(p + 8), quad(p + 12)};
                if (!((q[0] | q[1] | q[2] | q[3]) & kBad)) {
                    putTriple<true>(o, q[0]);
                    putTriple<true>(o + 3, q[1]);
                    putTriple<true>(o + 6, q[2]);
                    putTriple<true>(o + 9, q[3]);
                    o += 12;
                    p += 16;
                    continue;
                }
                // A line end or junk: the quanta before it are whole, the
                // one that holds it goes to the byte loop.
                for (int k = 0; k < 4 && !(q[k] & kBad); ++k) {
                    putTriple<true>(o, q[k]);
                    o += 3;
                    p += 4;
                }
                break;
            }
            if (end - p < 20) {
                while (end - p >= 4) {
                    const std::uint32_t a = quad(p);
                    if (a & kBad) {
                        break;
                    }
                    putTriple<false>(o, a);
                    o += 3;
                    p += 4;
                }
            }
        }
        if (p == end) {
            break;
        }
        // One byte at a time: line ends, junk, padding, or a quantum cut by
        // any of them. Each byte is written once its eight bits are known.
        const unsigned v = kValues[*p++];
        if (v < 64) {
            bits = (bits << 6) | v;
            ++count;
            if (count == 2) {
                *o++ = static_cast<char>(bits >> 4);
            } else if (count == 3) {
                *o++ = static_cast<char>(bits >> 2);
            } else if (count == 4) {
                *o++ = static_cast<char>(bits);
                bits = 0;
                count = 0;
            }
        } else if (v == kPad) {
            // The quantum ends here; what follows starts a new one.
            bits = 0;
            count = 0;
        } else if (v == kSpace) {
            // A line end: skip it whole, back to the fast path.
            while (p < end && kValues[*p] == kSpace) {
                ++p;
            }
        } else {
            skipped = true;
        }
    }
    return static_cast<std::size_t>(o - out);
}

void Base64DecodeState::finish() {
    bits = 0;
    count = 0;
}

String Base64Encoder::encode(std::string_view in) const {
    Base64EncodeState state;
    state.init(m_crLf);
    String out(Base64EncodeState::maxStepOutput(in.size()) + Base64EncodeState::kMaxFinishOutput,
               '\0');
    std::size_t n = state.step(in, out.data());
    n += state.finish(out.data() + n);
    out.resize(n);
    return out;
}

String base64OneLine(std::string_view in) {
    Base64Encoder encoder;
    encoder.setOutputCrLf(false);
    String out = encoder.encode(in);
    out.erase(std::remove(out.begin(), out.end(), '\n'), out.end());
    return out;
}

String Base64Decoder::decode(std::string_view in) {
    Base64DecodeState state;
    state.init();
    String out(Base64DecodeState::maxStepOutput(in.size()), '\0');
    const std::size_t n = state.step(in, out.data());
    state.finish();
    out.resize(n);
    m_error = state.skipped;
    return out;
}

}  // namespace mime
