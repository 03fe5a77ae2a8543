#include "mime/EncodedWord.h"

#include <algorithm>

#include "mime/Base64.h"
#include "mime/HexDigits.h"

namespace mime {
namespace {

// RFC 2047 section 5 (3): the characters that may stand unencoded in a Q
// word wherever it is placed (phrase, comment or unstructured text).
bool isQSafe(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' ||
           c == '*' || c == '+' || c == '-' || c == '/';
}

// The number of characters appendQ writes for this byte. The two must agree, since assemble fills
// words by this width.
std::size_t qWidth(unsigned char c) {
    return (c == ' ' || isQSafe(c)) ? 1 : 3;
}

void appendQ(unsigned char c, String& out) {
    if (c == ' ') {
        out += '_';
    } else if (isQSafe(c)) {
        out += static_cast<char>(c);
    } else {
        out += '=';
        out += kUpperHexDigits[c >> 4];
        out += kUpperHexDigits[c & 15];
    }
}

bool isCharsetByte(unsigned char c) {
    return c > 32 && c != 127;
}

bool isUtf8Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the character that starts at `at`: for UTF-8 its lead byte and
// the continuation bytes that the lead byte announces and that are there
// (so broken UTF-8 never makes a character longer than four bytes); for
// other charsets one byte.
std::size_t charLength(const String& text, std::size_t at, bool utf8) {
    if (!utf8) {
        return 1;
    }
    const auto lead = static_cast<unsigned char>(text[at]);
    // A stray continuation byte, or any other byte that is no lead byte, counts as a character of
    // its own.
    const std::size_t want = lead >= 0xF0 && lead <= 0xF7   ? 4
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xC0 && lead <= 0xDF ? 2
                                                            : 1;
    std::size_t n = 1;
    while (n < want && at + n < text.size() &&
           isUtf8Continuation(static_cast<unsigned char>(text[at + n]))) {
        ++n;
    }
    return n;
}

}  // namespace

bool readEncodedWordHead(std::string_view text, std::size_t start, EncodedWordHead* head) {
    if (text.compare(start, 2, "=?") != 0) {
        return false;
    }
    const std::size_t nameBegin = start + 2;
    std::size_t q1 = nameBegin;
    while (q1 < text.size() && text[q1] != '?') {
        if (!isCharsetByte(static_cast<unsigned char>(text[q1]))) {
            return false;
        }
        ++q1;
    }
    if (q1 + 2 >= text.size() || text[q1 + 2] != '?') {
        return false;
    }
    const std::string_view name = text.substr(nameBegin, q1 - nameBegin);
    const std::size_t star = name.find('*');
    const char type = toUpperAscii(text[q1 + 1]);
    if (star == 0 || name.empty() || (type != 'B' && type != 'Q')) {
        return false;
    }
    head->charset = name.substr(0, star);
    head->language = star == std::string_view::npos ? std::string_view() : name.substr(star + 1);
    head->type = type;
    head->textBegin = q1 + 3;
    return true;
}

// encoded-word = "=?" charset ["*" language] "?" encoding "?" encoded-text "?="
void EncodedWord::parse() {
    m_charset.clear();
    m_language.clear();
    m_type = 0;
    m_begin = 0;
    m_end = 0;
    const String& t = m_string;
    for (std::size_t start = t.find("=?"); start != npos; start = t.find("=?", start + 2)) {
        EncodedWordHead head;
        if (!readEncodedWordHead(t, start, &head)) {
            continue;
        }
        const std::size_t textBegin = head.textBegin;
        const std::size_t close = t.find("?=", textBegin);
        std::size_t textEnd = close == npos ? t.size() : close;
        if (close == npos && textEnd > textBegin && t[textEnd - 1] == '?') {
            --textEnd;  // "?" of a close cut short
        }
        const std::string_view encoded(t.data() + textBegin, textEnd - textBegin);

        m_charset = String(head.charset);
        m_language = String(head.language);
        m_type = head.type;
        m_begin = start;
        m_end = close == npos ? t.size() : close + 2;
        if (m_type == 'B') {
            Base64Decoder decoder;
            m_decoded = decoder.decode(encoded);
        } else {
            qDecode(encoded, m_decoded);
        }
        return;
    }
    m_decoded = t;
}

void EncodedWord::assemble() {
    m_string.clear();
    if (m_decoded.empty()) {
        return;
    }
    const String charset = m_charset.empty() ? String("us-ascii") : m_charset;
    const bool utf8 = EqualsNoCase(charset, "utf-8") || EqualsNoCase(charset, "utf8");
    const bool base64 = m_type == 'B' || m_type == 'b';
    m_type = base64 ? 'B' : 'Q';

    String prefix = "=?" + charset;
    if (!m_language.empty()) {
        prefix += '*';
        prefix += m_language;
    }
    prefix += '?';
    prefix += m_type;
    prefix += '?';
    // RFC 2047: an encoded word is at most 75 characters long.
    constexpr std::size_t kMaxWord = 75;
    const std::size_t overhead = prefix.size() + 2;
    const std::size_t room = kMaxWord > overhead ? kMaxWord - overhead : 0;

    std::size_t pos = 0;
    while (pos < m_decoded.size()) {
        // The bytes of this word: whole characters that fit in its room,
        // and at least one character when even one does not fit.
        std::size_t take = 0;
        std::size_t width = 0;
        while (pos + take < m_decoded.size()) {
            const std::size_t len = charLength(m_decoded, pos + take, utf8);
            std::size_t w = 0;
            if (base64) {
                w = (take + len + 2) / 3 * 4 - width;
            } else {
                for (std::size_t k = 0; k < len; ++k) {
                    w += qWidth(static_cast<unsigned char>(m_decoded[pos + take + k]));
                }
            }
            if (take > 0 && width + w > room) {
                break;
            }
            take += len;
            width += w;
        }
        if (!m_string.empty()) {
            m_string += ' ';
        }
        m_string += prefix;
        const std::string_view piece(m_decoded.data() + pos, take);
        if (base64) {
            m_string += base64OneLine(piece);
        } else {
            for (char c : piece) {
                appendQ(static_cast<unsigned char>(c), m_string);
            }
        }
        m_string += "?=";
        pos += take;
    }
}

// Encodes without splitting or a length limit, and returns 0 for any input. `out` is cleared
// first, so `in` must not be a view of it.
int EncodedWord::qEncode(std::string_view in, String& out) {
    out.clear();
    out.reserve(in.size());
    for (char c : in) {
        appendQ(static_cast<unsigned char>(c), out);
    }
    return 0;
}

int EncodedWord::qDecode(std::string_view in, String& out) {
    out.clear();
    out.reserve(in.size());
    int result = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '_') {
            out += ' ';
        } else if (c == '=') {
            const int hi =
                i + 1 < in.size() ? hexDigitValue(static_cast<unsigned char>(in[i + 1])) : -1;
            const int lo =
                i + 2 < in.size() ? hexDigitValue(static_cast<unsigned char>(in[i + 2])) : -1;
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>((hi << 4) | lo);
                i += 2;
            } else {
                out += '=';
                result = 1;
            }
        } else {
            out += c;
        }
    }
    return result;
}

}  // namespace mime
