// Line scanning and the lexical pieces of RFC 5322 shared by the parsers.
//
// Lenient on purpose: an unterminated comment or quoted string is not an
// error here; the callers take the opening character as text, because a
// reader that meets such a field still shows what follows it.
#include "mime/ParseSupport.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#define PELLORI_LINE_SSE2 1
#include <emmintrin.h>
#endif

namespace mime::parse {

namespace {

// The first CR or LF at or after pos, or n. Lines of mail are short: one
// pass that looks for both, 16 bytes at a time, costs less than a search
// for each.
size_t FirstLineBreak(const char* data, size_t pos, size_t n) {
#ifdef PELLORI_LINE_SSE2
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (n - pos >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf))));
        if (mask != 0) {
            return pos + static_cast<size_t>(std::countr_zero(mask));
        }
        pos += 16;
    }
#endif
    while (pos < n && data[pos] != '\r' && data[pos] != '\n') {
        ++pos;
    }
    return pos;
}

}  // namespace

// A line ends at LF, at CR LF or at a bare CR (old Mac mail): readers that
// take mail as text lines read all three, also mixed in one mail.
size_t LineEnd(std::string_view text, size_t pos) {
    const size_t n = text.size();
    if (pos >= n) {
        return n;
    }
    const char* data = text.data();
    const size_t at = FirstLineBreak(data, pos, n);
    if (at == n) {
        return n;
    }
    if (data[at] == '\r') {
        return at + 1 < n && data[at + 1] == '\n' ? at + 2 : at + 1;
    }
    return at + 1;
}

size_t ContentLength(std::string_view text, size_t lineStart, size_t lineEnd) {
    size_t end = lineEnd;
    if (end > lineStart && text[end - 1] == '\n') {
        --end;
    }
    if (end > lineStart && text[end - 1] == '\r') {
        --end;
    }
    return end - lineStart;
}

// field = field-name ":" ...; field-name = 1*ftext (printable but ':').
// Bytes above 0x7E are taken as name bytes, so 8-bit names do not end the
// header block; white space before the colon is allowed (obs-optional).
namespace {

// The bytes that end a field name: ':', controls, space and DEL.
constexpr std::array<bool, 256> makeNameEnds() {
    std::array<bool, 256> ends{};
    for (unsigned c = 0; c <= ' '; ++c) {
        ends[c] = true;
    }
    ends[':'] = true;
    ends[0x7F] = true;
    return ends;
}
constexpr std::array<bool, 256> kNameEnds = makeNameEnds();

}  // namespace

bool IsFieldLine(std::string_view text, size_t pos) {
    size_t i = pos;
    const size_t n = text.size();
    const char* data = text.data();
    while (i < n && !kNameEnds[static_cast<unsigned char>(data[i])]) {
        ++i;
    }
    if (i == pos) {
        return false;
    }
    while (i < text.size() && IsWsp(text[i])) {
        ++i;
    }
    return i < text.size() && text[i] == ':';
}

size_t CommentEnd(std::string_view text, size_t pos) {
    int depth = 0;
    for (size_t i = pos; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            ++i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) {
                return i + 1;
            }
        }
    }
    return std::string_view::npos;
}

size_t QuotedEnd(std::string_view text, size_t pos) {
    for (size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

size_t TokenEnd(std::string_view text, size_t pos, bool stopAtSlash) {
    while (pos < text.size()) {
        char c = text[pos];
        if (IsSpace(c) || c == '(' || c == ';' || (stopAtSlash && c == '/')) {
            break;
        }
        ++pos;
    }
    return pos;
}

size_t SkipCfws(std::string_view text, size_t pos) {
    while (pos < text.size()) {
        char c = text[pos];
        if (IsSpace(c)) {
            ++pos;
        } else if (c == '(') {
            size_t end = CommentEnd(text, pos);
            if (end == std::string_view::npos) {
                return pos;
            }
            pos = end;
        } else {
            break;
        }
    }
    return pos;
}

String Unquote(std::string_view quoted, bool keepLineBreaks) {
    String out;
    size_t begin = (!quoted.empty() && quoted.front() == '"') ? 1 : 0;
    size_t end = quoted.size();
    if (end > begin && quoted.back() == '"') {
        --end;
    }
    out.reserve(end - begin);
    for (size_t i = begin; i < end; ++i) {
        char c = quoted[i];
        if (c == '\\' && i + 1 < end) {
            out.push_back(quoted[++i]);
        } else if (keepLineBreaks || (c != '\r' && c != '\n')) {
            out.push_back(c);
        }
    }
    return out;
}

bool UnquotedInPlace(std::string_view quoted, std::string_view* out) {
    size_t begin = (!quoted.empty() && quoted.front() == '"') ? 1 : 0;
    size_t end = quoted.size();
    if (end > begin && quoted.back() == '"') {
        --end;
    }
    // A backslash before the last byte escapes the byte after it; one at the
    // end stays as it is.
    std::string_view inner = quoted.substr(begin, end - begin);
    size_t slash = inner.find('\\');
    if (slash != std::string_view::npos && slash + 1 < inner.size()) {
        return false;
    }
    *out = inner;
    return true;
}

String Unfold(std::string_view text) {
    String out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\r' && c != '\n') {
            out.push_back(c);
        }
    }
    return out;
}

std::string_view Trim(std::string_view text) {
    size_t b = 0;
    size_t e = text.size();
    while (b < e && IsSpace(text[b])) {
        ++b;
    }
    while (e > b && IsSpace(text[e - 1])) {
        --e;
    }
    return text.substr(b, e - b);
}

}  // namespace mime::parse
