#include "mime/Uuencode.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace mime {
namespace {

// Both "`" and space stand for zero; every byte maps to six bits, so a
// stray byte in a data line costs only its own bits.
constexpr std::array<unsigned char, 256> makeValues() {
    std::array<unsigned char, 256> values{};
    for (unsigned c = 0; c < 256; ++c) {
        // The mask folds "`" (96 - 32 = 64) onto 0, the same as space. Bytes below 32 wrap around
        // as unsigned, which is well defined, and the mask still leaves 0 to 63.
        values[c] = static_cast<unsigned char>((c - 32) & 63);
    }
    return values;
}
constexpr std::array<unsigned char, 256> kValues = makeValues();

inline char uuChar(unsigned v) {
    return v == 0 ? '`' : static_cast<char>(v + 32);
}

inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

void putLineEnd(String& out, bool crLf) {
    if (crLf) {
        out += '\r';
    }
    out += '\n';
}

// One data line: the length character, then four characters per three bytes;
// characters missing at the end of a short line count as zero.
void decodeDataLine(const unsigned char* s, std::size_t len, String& out) {
    // Needs len of at least 1. The caller has already ended the data on a zero length, so n is 1
    // to 63 here.
    const std::size_t n = kValues[s[0]];
    const std::size_t groups = (n + 2) / 3;
    const std::size_t old = out.size();
    // Room is made for whole groups so that the loops can store three bytes each time; the last
    // resize cuts the surplus. A length of 4 gives 2 groups, 6 bytes written and 4 kept.
    out.resize(old + groups * 3);
    char* o = out.data() + old;
    const unsigned char* d = s + 1;
    const std::size_t avail = len - 1;
    // Groups with all four characters present take this loop without a bounds check per character;
    // the next loop handles those the line cuts short.
    const std::size_t whole = std::min(groups, avail / 4);
    for (std::size_t g = 0; g < whole; ++g, d += 4) {
        // For example "0V%T" has the values 16, 54, 5 and 52, which join to 0x436174, the bytes of
        // "Cat".
        const unsigned v = (unsigned(kValues[d[0]]) << 18) | (unsigned(kValues[d[1]]) << 12) |
                           (unsigned(kValues[d[2]]) << 6) | kValues[d[3]];
        o[0] = static_cast<char>(v >> 16);
        o[1] = static_cast<char>(v >> 8);
        o[2] = static_cast<char>(v);
        o += 3;
    }
    for (std::size_t g = whole; g < groups; ++g) {
        unsigned v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t at = 4 * g + k;
            v = (v << 6) | (at < avail ? kValues[s[1 + at]] : 0u);
        }
        o[0] = static_cast<char>(v >> 16);
        o[1] = static_cast<char>(v >> 8);
        o[2] = static_cast<char>(v);
        o += 3;
    }
    out.resize(old + n);
}

}  // namespace

void UudecodeState::init() {
    *this = UudecodeState{};
}

bool readUuBeginLine(std::string_view line, UuBeginLine* out) {
    const char* const s = line.data();
    const std::size_t len = line.size();
    if (len < 6 || std::memcmp(s, "begin", 5) != 0 || !isBlank(s[5])) {
        return false;
    }
    std::size_t i = 5;
    while (i < len && isBlank(s[i])) {
        ++i;
    }
    const std::size_t digits = i;
    unsigned value = 0;
    while (i < len && s[i] >= '0' && s[i] <= '9') {
        value = (value * 8 + unsigned(s[i] - '0')) & 07777;
        ++i;
    }
    if (i == digits || (i < len && !isBlank(s[i]))) {
        return false;
    }
    const bool written = s[5] == ' ' && digits == 6 && i == 9 && len > 10 && s[9] == ' ' &&
                         static_cast<unsigned char>(s[10]) >= 0x21 &&
                         static_cast<unsigned char>(s[10]) <= 0x7E;
    while (i < len && isBlank(s[i])) {
        ++i;
    }
    out->mode = value;
    out->name = line.substr(i);
    out->written = written;
    return true;
}

namespace {

void processUuLine(UudecodeState& st, const char* s, std::size_t len, String& out) {
    len = std::min(len, kUuMaxLine);
    if (len > 0 && s[len - 1] == '\r') {
        --len;
    }
    switch (st.phase) {
        case UudecodeState::Phase::SeekBegin: {
            UuBeginLine begin;
            if (readUuBeginLine(std::string_view(s, len), &begin)) {
                st.mode = begin.mode;
                st.fileName.assign(begin.name);
                st.phase = UudecodeState::Phase::Data;
            }
            break;
        }
        case UudecodeState::Phase::Data:
            if (len == 0) {
                break;  // an empty line: a stripped zero-length line, or noise
            }
            if (len >= 3 && std::memcmp(s, "end", 3) == 0) {
                st.phase = UudecodeState::Phase::Done;
                break;
            }
            if (kValues[static_cast<unsigned char>(s[0])] == 0) {
                st.phase = UudecodeState::Phase::Done;
                break;
            }
            decodeDataLine(reinterpret_cast<const unsigned char*>(s), len, out);
            break;
        case UudecodeState::Phase::Done:
            break;
    }
}

// The first line end (LF, or a CR: a bare CR ends a line too, and the LF of
// a CR LF then ends an empty line, which the decoder passes over).
const char* findLineEnd(const char* p, std::size_t n) {
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', n));
    const std::size_t before = lf ? static_cast<std::size_t>(lf - p) : n;
    const auto* cr = static_cast<const char*>(std::memchr(p, '\r', before));
    return cr ? cr : lf;
}

}  // namespace

void UudecodeState::step(std::string_view in, String& out) {
    const char* p = in.data();
    const char* const end = p + in.size();
    if (lineOpen) {
        const char* lf = findLineEnd(p, in.size());
        const char* stop = lf ? lf : end;
        const std::size_t room = kUuMaxLine - std::min(line.size(), kUuMaxLine);
        line.append(p, std::min(static_cast<std::size_t>(stop - p), room));
        if (!lf) {
            return;
        }
        processUuLine(*this, line.data(), line.size(), out);
        line.clear();
        lineOpen = false;
        p = lf + 1;
    }
    while (p < end && phase != Phase::Done) {
        const char* lf = findLineEnd(p, static_cast<std::size_t>(end - p));
        if (!lf) {
            line.assign(p, std::min(static_cast<std::size_t>(end - p), kUuMaxLine));
            lineOpen = true;
            break;
        }
        processUuLine(*this, p, static_cast<std::size_t>(lf - p), out);
        p = lf + 1;
    }
}

// Handles a last line that has no LF; without this call its bytes would be lost.
void UudecodeState::finish(String& out) {
    if (lineOpen) {
        processUuLine(*this, line.data(), line.size(), out);
        line.clear();
        lineOpen = false;
    }
}

// ---- encoder ----

namespace {

// Takes 1 to 45 bytes. A last group of one or two bytes is filled with zeros and still written as
// four characters; the length character tells the decoder how many bytes count. A full line starts
// with "M" (45 + 32 = 77).
void encodeLine(const unsigned char* b, std::size_t n, bool crLf, String& out) {
    out += uuChar(static_cast<unsigned>(n));
    for (std::size_t i = 0; i < n; i += 3) {
        const unsigned b0 = b[i];
        const unsigned b1 = i + 1 < n ? b[i + 1] : 0;
        const unsigned b2 = i + 2 < n ? b[i + 2] : 0;
        const unsigned v = (b0 << 16) | (b1 << 8) | b2;
        out += uuChar(v >> 18);
        out += uuChar((v >> 12) & 63);
        out += uuChar((v >> 6) & 63);
        out += uuChar(v & 63);
    }
    putLineEnd(out, crLf);
}

}  // namespace

void UuencodeState::init(bool outputCrLf, unsigned mode, std::string_view fileName, String& out) {
    *this = UuencodeState{};
    crLf = outputCrLf;
    char digits[8];
    int k = 0;
    // At most three octal digits remain, so the digit buffer cannot overflow; 04755 goes out as
    // 755.
    mode &= 0777;
    do {
        digits[k++] = static_cast<char>('0' + (mode & 7));
        mode >>= 3;
    } while (mode != 0);
    // Digits are stored lowest first and written in reverse, so zeros added here come out in
    // front: mode 5 becomes "005".
    while (k < 3) {
        digits[k++] = '0';
    }
    out += "begin ";
    while (k > 0) {
        out += digits[--k];
    }
    out += ' ';
    // A line end inside the name would end the begin line early.
    for (char c : fileName) {
        out += (c == '\r' || c == '\n') ? '_' : c;
    }
    putLineEnd(out, crLf);
}

std::size_t UuencodeState::maxOutput(std::size_t n) {
    // Each line has a length character, 60 data characters and up to two for the line end. For 100
    // bytes this gives 3 * 63 = 189.
    return (n / 45 + 1) * (1 + 60 + 2);
}

void UuencodeState::step(std::string_view in, String& out) {
    auto p = reinterpret_cast<const unsigned char*>(in.data());
    const auto end = p + in.size();
    while (p < end) {
        // Full lines are encoded straight from the input, but only when nothing is pending, or
        // bytes would come out of order. With 40 pending and 50 new bytes, 5 complete the held
        // line and the other 45 go directly.
        if (pendingCount == 0 && end - p >= 45) {
            encodeLine(p, 45, crLf, out);
            p += 45;
            continue;
        }
        const std::size_t take = std::min<std::size_t>(45 - pendingCount, end - p);
        std::memcpy(pending + pendingCount, p, take);
        pendingCount += take;
        p += take;
        if (pendingCount == 45) {
            encodeLine(pending, 45, crLf, out);
            pendingCount = 0;
        }
    }
}

void UuencodeState::finish(String& out) {
    // Empty input, or a multiple of 45 bytes, leaves nothing pending and gets no short line.
    if (pendingCount > 0) {
        encodeLine(pending, pendingCount, crLf, out);
        pendingCount = 0;
    }
    out += '`';
    putLineEnd(out, crLf);
    out += "end";
    putLineEnd(out, crLf);
}

// ---- one-shot ----

int Uuencode::decode() {
    UudecodeState state;
    state.init();
    String out;
    out.reserve(m_ascii.size() / 4 * 3 + 64);
    state.step(m_ascii, out);
    state.finish(out);
    // Checked after finish, since the begin line may itself be the last line without an LF. On
    // failure m_mode keeps its earlier value.
    if (!state.foundBegin()) {
        m_binary.clear();
        m_fileName.clear();
        return -1;
    }
    m_binary = std::move(out);
    m_fileName = std::move(state.fileName);
    m_mode = state.mode;
    return 0;
}

int Uuencode::encode() {
    UuencodeState state;
    String out;
    // The extra 32 covers the fixed text of the begin line, the zero-length line and "end", 20
    // characters with CR LF.
    out.reserve(UuencodeState::maxOutput(m_binary.size()) + m_fileName.size() + 32);
    state.init(m_crLf, m_mode, m_fileName, out);
    state.step(m_binary, out);
    state.finish(out);
    m_ascii = std::move(out);
    return 0;
}

}  // namespace mime
