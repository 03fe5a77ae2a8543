// The byte tables of the posix code pages. iconv reads most bytes as Windows
// does; where it does not, Windows' reading wins:
// - bytes a single-byte page leaves undefined read as U+00xx, or as the
//   private-use character Windows gives them (the byte runs below);
// - a double-byte lead byte takes the next byte with it even when the pair
//   is no character, and both become one default character;
// - the user-defined areas of the double-byte pages read as the private-use
//   characters Windows maps them to.
// The tables are made once per process from iconv, under a lock, and never
// change afterwards. The corrections were taken from the Windows build's
// results under wine, byte by byte and pair by pair.
#include "platform/posix/ByteTables.h"

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Platform.h"

namespace platform::posix {

namespace {

// Bytes that Windows reads otherwise than iconv: the private-use characters
// it gives bytes a code page leaves undefined, and a few bytes whose
// meaning changed between editions of a standard.
struct ByteRun {
    uint32_t codePage;
    unsigned char first;
    unsigned char last;
    char16_t ch;  // what `first` reads as; the next bytes read as the next characters
};

constexpr ByteRun kByteRuns[] = {
    {874, 0xDB, 0xDE, 0xF8C1},   {874, 0xFC, 0xFF, 0xF8C5},   {932, 0x80, 0x80, 0x0080},
    {932, 0xA0, 0xA0, 0xF8F0},   {932, 0xFD, 0xFF, 0xF8F1},   {936, 0xFF, 0xFF, 0xF8F5},
    {949, 0x80, 0x80, 0x0080},   {949, 0xFF, 0xFF, 0xF8F7},   {950, 0xFF, 0xFF, 0xF8F8},
    {1253, 0xAA, 0xAA, 0xF8F9},  {1253, 0xD2, 0xD2, 0xF8FA},  {1253, 0xFF, 0xFF, 0xF8FB},
    {1255, 0xCA, 0xCA, 0x05BA},  {1255, 0xD9, 0xDF, 0xF88D},  {1255, 0xFB, 0xFC, 0xF894},
    {1255, 0xFF, 0xFF, 0xF896},  {1257, 0xA1, 0xA1, 0xF8FC},  {1257, 0xA5, 0xA5, 0xF8FD},
    {20932, 0x8F, 0x8F, 0x008F}, {20932, 0xA0, 0xA0, 0xF8F0}, {20932, 0xFF, 0xFF, 0xF8F3},
    {21866, 0xAE, 0xAE, 0x045E}, {21866, 0xBE, 0xBE, 0x040E}, {28593, 0xA5, 0xA5, 0xF7F5},
    {28593, 0xAE, 0xAE, 0xF7F6}, {28593, 0xBE, 0xBE, 0xF7F7}, {28593, 0xC3, 0xC3, 0xF7F8},
    {28593, 0xD0, 0xD0, 0xF7F9}, {28593, 0xE3, 0xE3, 0xF7FA}, {28593, 0xF0, 0xF0, 0xF7FB},
    {28596, 0xA1, 0xA3, 0xF7C8}, {28596, 0xA5, 0xAB, 0xF7CB}, {28596, 0xAE, 0xBA, 0xF7D2},
    {28596, 0xBC, 0xBE, 0xF7DF}, {28596, 0xC0, 0xC0, 0xF7E2}, {28596, 0xDB, 0xDF, 0xF7E3},
    {28596, 0xF3, 0xFF, 0xF7E8}, {28597, 0xA1, 0xA1, 0x02BD}, {28597, 0xA2, 0xA2, 0x02BC},
    {28597, 0xA4, 0xA5, 0xF7C2}, {28597, 0xAA, 0xAA, 0xF7C4}, {28597, 0xAE, 0xAE, 0xF7C5},
    {28597, 0xD2, 0xD2, 0xF7C6}, {28597, 0xFF, 0xFF, 0xF7C7}, {28598, 0xA1, 0xA1, 0xF79C},
    {28598, 0xAF, 0xAF, 0x203E}, {28598, 0xBF, 0xDE, 0xF79D}, {28598, 0xFB, 0xFF, 0xF7BD},
};

// The character Windows reads for the byte where it differs from iconv, or 0.
char16_t ByteException(uint32_t codePage, unsigned char byte) {
    for (const ByteRun& run : kByteRuns)
        if (run.codePage == codePage && byte >= run.first && byte <= run.last)
            return static_cast<char16_t>(run.ch + (byte - run.first));
    return 0;
}

// A run of pairs that Windows reads otherwise than iconv (the user-defined
// areas): lead byte, first and last trail byte, and what the first reads as.
struct PairRun {
    uint32_t codePage;
    unsigned char lead;
    unsigned char first;
    unsigned char last;
    char16_t ch;
};

constexpr PairRun kPairRuns[] = {
#include "platform/posix/PairRuns.inc"
};

// Windows refuses these under kMbErrInvalidChars: they stand for no character.
bool IsPrivateUse(char16_t c) {
    return c >= 0xE000 && c <= 0xF8FF;
}

// The lead bytes of the double-byte pages.
bool IsLeadByte(uint32_t codePage, unsigned char c) {
    if (codePage == 932)
        return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    return c >= 0x81 && c <= 0xFE;
}

// The pages whose characters are one or two bytes, read from tables. Others
// with longer characters (EUC-JP, GB18030) go through iconv directly.
bool HasPairTable(uint32_t codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

struct PageTables {
    char16_t single[256] = {};    // 0: no character (for a double-byte page)
    std::vector<char16_t> pairs;  // lead * 256 + trail; 0: no character
    // The bytes of each UTF-16 unit: a byte, or lead * 256 + trail; 0: none
    // (U+0000 is written as the byte 0 without the table).
    std::vector<uint16_t> bytesOf;
};

// Where the Big5 page has a character twice, Windows writes it as the second.
struct WideOverride {
    uint32_t codePage;
    char16_t ch;
    uint16_t bytes;
};

constexpr WideOverride kWideOverrides[] = {
    {950, 0x2550, 0xF9F9},
    {950, 0x255E, 0xF9E9},
    {950, 0x2561, 0xF9EB},
    {950, 0x256A, 0xF9EA},
};

// iconv's conversion of all `count` bytes of `input` from its first state,
// flushed: pages with combining marks (1255, 1258) hold a base letter back
// until they see what follows, and the flush lets it out. The number of bytes
// written to `output`, or -1 when iconv fails or leaves input behind.
long ConvertWhole(iconv_t cd, char* input, size_t count, char* output, size_t size) {
    char* in = input;
    size_t inLeft = count;
    char* put = output;
    size_t putLeft = size;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t rc = iconv(cd, &in, &inLeft, &put, &putLeft);
    if (rc != static_cast<size_t>(-1))
        rc = iconv(cd, nullptr, nullptr, &put, &putLeft);
    if (rc == static_cast<size_t>(-1) || inLeft != 0)
        return -1;
    return static_cast<long>(size - putLeft);
}

// iconv's bytes for one UTF-16 unit (1 or 2 of them), or 0.
uint16_t WriteOne(iconv_t cd, char16_t ch) {
    char input[2] = {static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8)};
    char output[8];
    const long count = ConvertWhole(cd, input, sizeof input, output, sizeof output);
    if (count < 1 || count > 2)
        return 0;
    const auto first = static_cast<unsigned char>(output[0]);
    return count == 1 ? first
                      : static_cast<uint16_t>(first * 256 + static_cast<unsigned char>(output[1]));
}

// The reverse of the reading tables: iconv's bytes for a character where
// they read back as that character, else the first bytes that read as it.
// Windows writes exactly these (before it tries a likeness, which the
// stand-in does not).
void MakeReverse(PageTables* tables, uint32_t codePage, const char* iconvName, bool doubleByte) {
    tables->bytesOf.assign(65536, 0);
    const auto reads = [&](uint16_t bytes) -> char16_t {
        if (bytes < 0x100)
            return (doubleByte && IsLeadByte(codePage, static_cast<unsigned char>(bytes)))
                       ? 0
                       : tables->single[bytes];
        return doubleByte ? tables->pairs[bytes] : 0;
    };
    // Only a character that several byte sequences read as needs iconv's
    // choice: one with a single reading gets that reading either way, and
    // one with none gets no bytes. Asking iconv about all 65,535 units cost
    // milliseconds per page at the first conversion of a process.
    std::vector<uint8_t> readings(65536, 0);  // 0, 1, or 2 for "two or more"
    const auto note = [&](uint16_t bytes) {
        const char16_t ch = reads(bytes);
        if (ch != 0 && readings[ch] < 2)
            ++readings[ch];
    };
    for (int b = 1; b < 256; ++b)
        note(static_cast<uint16_t>(b));
    if (doubleByte)
        for (int pair = 0x8100; pair < 65536; ++pair)
            note(static_cast<uint16_t>(pair));
    iconv_t cd = iconv_open(iconvName, "UTF-16LE");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        for (int c = 1; c < 65536; ++c) {
            if ((c >= 0xD800 && c <= 0xDFFF) || readings[c] < 2)
                continue;
            const uint16_t bytes = WriteOne(cd, static_cast<char16_t>(c));
            if (bytes != 0 && reads(bytes) == c)
                tables->bytesOf[c] = bytes;
        }
        iconv_close(cd);
    }
    for (int b = 1; b < 256; ++b) {
        const char16_t ch = reads(static_cast<uint16_t>(b));
        if (ch != 0 && tables->bytesOf[ch] == 0)
            tables->bytesOf[ch] = static_cast<uint16_t>(b);
    }
    if (doubleByte) {
        for (int pair = 0x8100; pair < 65536; ++pair) {
            const char16_t ch = tables->pairs[pair];
            if (ch != 0 && tables->bytesOf[ch] == 0)
                tables->bytesOf[ch] = static_cast<uint16_t>(pair);
        }
    }
    for (const WideOverride& o : kWideOverrides)
        if (o.codePage == codePage)
            tables->bytesOf[o.ch] = o.bytes;
}

// iconv's reading of a whole character, or 0 when it gives not exactly one
// UTF-16 unit for all of `bytes`.
char16_t ReadOne(iconv_t cd, const char* bytes, size_t count) {
    char input[4];
    for (size_t i = 0; i < count; ++i) input[i] = bytes[i];
    char output[16];
    if (ConvertWhole(cd, input, count, output, sizeof output) != 2)
        return 0;
    return static_cast<char16_t>(static_cast<unsigned char>(output[0]) |
                                 (static_cast<unsigned char>(output[1]) << 8));
}

std::unique_ptr<PageTables> MakeTables(uint32_t codePage, const char* iconvName, bool doubleByte) {
    iconv_t cd = iconv_open("UTF-16LE", iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    auto tables = std::make_unique<PageTables>();
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        char16_t ch = ReadOne(cd, &byte, 1);
        if (ch == 0 && !doubleByte)
            ch = codePage == 20127 ? static_cast<char16_t>(b & 0x7F)  // US-ASCII drops the top bit
                                   : static_cast<char16_t>(b);
        if (const char16_t exception = ByteException(codePage, static_cast<unsigned char>(b)))
            ch = exception;
        tables->single[b] = ch;
    }
    if (doubleByte) {
        tables->pairs.assign(256 * 256, 0);
        for (int lead = 0; lead < 256; ++lead) {
            if (!IsLeadByte(codePage, static_cast<unsigned char>(lead)))
                continue;
            for (int trail = 0; trail < 256; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                tables->pairs[lead * 256 + trail] = ReadOne(cd, pair, 2);
            }
        }
        for (const PairRun& run : kPairRuns) {
            if (run.codePage != codePage)
                continue;
            for (int trail = run.first; trail <= run.last; ++trail)
                tables->pairs[run.lead * 256 + trail] =
                    static_cast<char16_t>(run.ch + (trail - run.first));
        }
    }
    iconv_close(cd);
    MakeReverse(tables.get(), codePage, iconvName, doubleByte);
    return tables;
}

const PageTables* TablesOf(uint32_t codePage, const char* iconvName, bool doubleByte) {
    // The page asked for last on this thread, without the lock: tables are
    // never freed, and a mail's texts mostly come in one page.
    thread_local uint32_t t_lastPage = 0;
    thread_local const PageTables* t_lastTables = nullptr;
    if (t_lastTables != nullptr && t_lastPage == codePage)
        return t_lastTables;
    static std::mutex mutex;
    static std::map<uint32_t, std::unique_ptr<PageTables>> made;
    const std::lock_guard<std::mutex> lock(mutex);
    auto it = made.find(codePage);
    if (it == made.end())
        it = made.emplace(codePage, MakeTables(codePage, iconvName, doubleByte)).first;
    t_lastPage = codePage;
    t_lastTables = it->second.get();
    return t_lastTables;
}

void AppendLittleEndian(std::u16string* out, const char* bytes, size_t count) {
    for (size_t i = 0; i + 1 < count; i += 2)
        out->push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
}

// EUC-JP and GB18030, whose characters may be longer than two bytes, through
// iconv, with the same readings of what it cannot read.
uint32_t DecodeByIconv(uint32_t codePage, const char* iconvName, char16_t defaultChar,
                       std::string_view bytes, bool strict, std::u16string* out) {
    iconv_t cd = CachedIconv("UTF-16LE", iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return kErrorInvalidParameter;
    out->reserve(bytes.size());
    char chunk[4096];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* put = chunk;
        size_t putLeft = sizeof chunk;
        const size_t rc = iconv(cd, &in, &inLeft, &put, &putLeft);
        const int error = rc == static_cast<size_t>(-1) ? errno : 0;
        AppendLittleEndian(out, chunk, sizeof chunk - putLeft);
        if (error == 0 || error == E2BIG)
            continue;
        char16_t ch = defaultChar;
        bool invalid = true;
        size_t skip = 1;
        if (inLeft == 0) {
            // iconv took the bad character whole before it failed.
            skip = 0;
        } else if (const char16_t exception =
                       ByteException(codePage, static_cast<unsigned char>(*in))) {
            ch = exception;
            invalid = IsPrivateUse(ch);
        } else if (inLeft >= 2 &&
                   (codePage == 20932 ? (static_cast<unsigned char>(*in) == 0x8E ||
                                         static_cast<unsigned char>(*in) >= 0xA1)
                                      : IsLeadByte(codePage, static_cast<unsigned char>(*in)))) {
            skip = 2;
        }
        if (strict && invalid)
            return kErrorNoUnicodeTranslation;
        out->push_back(ch);
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return kErrorSuccess;
}

}  // namespace

// UTF-8 as Windows reads it with flags 0: a sequence is taken byte by byte,
// and the bytes taken when it turns out wrong (a missing continuation byte,
// an overlong form, a surrogate, a value beyond U+10FFFF) become one U+FFFD.
// A sequence cut off by the end of the text is one U+FFFD.
uint32_t DecodeUtf8(std::string_view bytes, bool strict, std::u16string* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    out->reserve(n);
    size_t i = 0;
    const auto isContinuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            out->push_back(lead);
            ++i;
            continue;
        }
        const size_t length = (lead >= 0xC2 && lead <= 0xDF)   ? 1
                              : (lead >= 0xE0 && lead <= 0xEF) ? 2
                              : (lead >= 0xF0 && lead <= 0xF4) ? 3
                                                               : 0;
        size_t taken = 1;
        bool valid = false;
        char32_t value = lead & (length == 1 ? 0x1F : length == 2 ? 0x0F : 0x07);
        if (length > 0 && i + length >= n) {
            // Cut off by the end: one U+FFFD for what is left, when it is all
            // continuation bytes (Windows takes the rest even when it is not;
            // here a character after a broken lead byte is kept).
            bool allContinuation = true;
            for (size_t k = i + 1; k < n; ++k)
                allContinuation = allContinuation && isContinuation(p[k]);
            if (allContinuation)
                taken = n - i;
        }
        if (length > 0 && taken == 1) {
            for (size_t k = 1; k <= length; ++k) {
                if (i + k >= n || !isContinuation(p[i + k]))
                    break;
                value = (value << 6) | (p[i + k] & 0x3F);
                taken = k + 1;
                if (k == 1 && length == 3 && (value < 0x10 || value >= 0x110))
                    break;
                if (k == 1 && length == 2 && (value < 0x20 || (value >= 0x360 && value < 0x380)))
                    break;
                if (k == length)
                    valid = true;
            }
        }
        if (!valid) {
            if (strict)
                return kErrorNoUnicodeTranslation;
            out->push_back(0xFFFD);
        } else if (value < 0x10000) {
            out->push_back(static_cast<char16_t>(value));
        } else {
            value -= 0x10000;
            out->push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        }
        i += taken;
    }
    return kErrorSuccess;
}

uint32_t DecodeSingleByte(uint32_t codePage, const char* iconvName, std::string_view bytes,
                          bool strict, std::u16string* out) {
    const PageTables* tables = TablesOf(codePage, iconvName, false);
    if (!tables)
        return kErrorInvalidParameter;
    // Written in place: one character for every byte.
    const size_t start = out->size();
    out->resize(start + bytes.size());
    char16_t* put = out->data() + start;
    for (unsigned char c : bytes) {
        const char16_t ch = tables->single[c];
        if (strict && c >= 0x80 && IsPrivateUse(ch)) {
            out->resize(static_cast<size_t>(put - out->data()));
            return kErrorNoUnicodeTranslation;
        }
        *put++ = ch;
    }
    return kErrorSuccess;
}

uint32_t DecodeDoubleByte(uint32_t codePage, const char* iconvName, char16_t defaultChar,
                          std::string_view bytes, bool strict, std::u16string* out) {
    if (!HasPairTable(codePage))
        return DecodeByIconv(codePage, iconvName, defaultChar, bytes, strict, out);
    const PageTables* tables = TablesOf(codePage, iconvName, true);
    if (!tables)
        return kErrorInvalidParameter;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    out->reserve(n);
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        char16_t ch;
        bool invalid;
        if (IsLeadByte(codePage, c)) {
            ch = i + 1 < n ? tables->pairs[c * 256 + p[i + 1]] : 0;
            invalid = ch == 0;
            i += i + 1 < n ? 2 : 1;
        } else {
            ch = tables->single[c];
            invalid = (ch == 0 && c != 0) || IsPrivateUse(ch);
            ++i;
        }
        if (ch == 0 && invalid)
            ch = defaultChar;
        if (strict && invalid)
            return kErrorNoUnicodeTranslation;
        out->push_back(ch);
    }
    return kErrorSuccess;
}

bool EncodeByTables(uint32_t codePage, const char* iconvName, bool doubleByte,
                    std::u16string_view text, std::string* out, bool* usedDefault) {
    if (doubleByte && !HasPairTable(codePage))
        return false;
    const PageTables* tables = TablesOf(codePage, iconvName, doubleByte);
    if (!tables)
        return false;
    out->reserve(text.size());
    for (char16_t c : text) {
        const uint16_t bytes = c == 0 ? 0 : tables->bytesOf[c];
        if (c == 0) {
            out->push_back('\0');
        } else if (bytes == 0) {
            // A character the page lacks, or half of a surrogate pair: '?'.
            out->push_back('?');
            if (usedDefault)
                *usedDefault = true;
        } else if (bytes < 0x100) {
            out->push_back(static_cast<char>(bytes));
        } else {
            out->push_back(static_cast<char>(bytes >> 8));
            out->push_back(static_cast<char>(bytes & 0xFF));
        }
    }
    return true;
}

}  // namespace platform::posix
