// Code page conversion with iconv, giving the results MultiByteToWideChar and
// WideCharToMultiByte give with flags 0 on Windows:
// - a byte sequence the code page cannot read becomes the code page's default
//   character ('?' for the Chinese and Korean double-byte pages, U+30FB for
//   932, U+FFFD for UTF-8);
// - the single-byte Windows pages read their few undefined bytes as U+00xx,
//   except those for which Windows has a private-use character (the table
//   of byte runs below, taken from the Windows build's results under wine);
// - a double-byte lead byte takes the next byte with it even when the pair is
//   no character;
// - a character the code page lacks becomes '?' and sets usedDefault. Windows
//   first tries a "best fit" (é to 'e' under 949); iconv has no such tables,
//   so the stand-in writes '?' there too.
#include <iconv.h>

#include <cerrno>
#include <map>
#include <utility>

#include "foundation/Text.h"
#include "platform/Platform.h"
#include "platform/posix/Posix.h"

namespace platform {

using posix::Fail;

namespace {

struct CodePageInfo {
    uint32_t number;
    const char* iconvName;
    bool singleByte;
    char16_t defaultChar;  // what an unreadable byte becomes
};

constexpr CodePageInfo kCodePages[] = {
    {874, "CP874", true, u'?'},
    {932, "CP932", false, u'\x30FB'},
    {936, "CP936", false, u'?'},
    {949, "CP949", false, u'?'},
    {950, "CP950", false, u'?'},
    {1250, "CP1250", true, u'?'},
    {1251, "CP1251", true, u'?'},
    {1252, "CP1252", true, u'?'},
    {1253, "CP1253", true, u'?'},
    {1254, "CP1254", true, u'?'},
    {1255, "CP1255", true, u'?'},
    {1256, "CP1256", true, u'?'},
    {1257, "CP1257", true, u'?'},
    {1258, "CP1258", true, u'?'},
    {20866, "KOI8-R", true, u'?'},
    {20932, "EUC-JP", false, u'\x30FB'},
    {21866, "KOI8-U", true, u'?'},
    {28591, "ISO-8859-1", true, u'?'},
    {28592, "ISO-8859-2", true, u'?'},
    {28595, "ISO-8859-5", true, u'?'},
    {28597, "ISO-8859-7", true, u'?'},
    {28605, "ISO-8859-15", true, u'?'},
    // The other pages that mail names and Windows converts (the conversion
    // library reads them by character-set name).
    {20127, "US-ASCII", true, u'?'},
    {28593, "ISO-8859-3", true, u'?'},
    {28594, "ISO-8859-4", true, u'?'},
    {28596, "ISO-8859-6", true, u'?'},
    {28598, "ISO-8859-8", true, u'?'},
    {28599, "ISO-8859-9", true, u'?'},
    {28603, "ISO-8859-13", true, u'?'},
    {54936, "GB18030", false, u'?'},
    {kCpUtf8, "UTF-8", false, u'\xFFFD'},
};

const CodePageInfo* FindCodePage(uint32_t number) {
    for (const CodePageInfo& info : kCodePages)
        if (info.number == number)
            return &info;
    return nullptr;
}

// One iconv descriptor per code page and direction, kept for the thread's
// life: opening one costs far more than most header texts take to convert.
class IconvCache {
public:
    ~IconvCache() {
        for (auto& entry : m_open) iconv_close(entry.second);
    }
    iconv_t Get(const char* to, const char* from) {
        const auto key = std::make_pair(std::string(to), std::string(from));
        auto it = m_open.find(key);
        if (it == m_open.end()) {
            iconv_t cd = iconv_open(to, from);
            if (cd == reinterpret_cast<iconv_t>(-1))
                return cd;
            it = m_open.emplace(key, cd).first;
        }
        iconv(it->second, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return it->second;
    }

private:
    std::map<std::pair<std::string, std::string>, iconv_t> m_open;
};

iconv_t CachedIconv(const char* to, const char* from) {
    thread_local IconvCache cache;
    return cache.Get(to, from);
}

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

const CodePageInfo* Resolve(uint32_t codePage) {
    return FindCodePage(codePage == kCpAcp ? AnsiCodePage() : codePage);
}

// The Windows code page for a locale name such as "ko_KR.UTF-8".
uint32_t CodePageOfLocale(std::string_view name) {
    const std::string lower = foundation::AsciiLower(name);
    const auto starts = [&](std::string_view prefix) { return lower.rfind(prefix, 0) == 0; };
    if (starts("ko"))
        return 949;
    if (starts("ja"))
        return 932;
    if (starts("zh_tw") || starts("zh_hk") || starts("zh_mo"))
        return 950;
    if (starts("zh"))
        return 936;
    for (const char* cyrillic : {"ru", "uk", "be", "bg", "mk", "sr"})
        if (starts(cyrillic))
            return 1251;
    for (const char* central : {"pl", "cs", "sk", "hu", "sl", "hr", "ro", "sq", "bs"})
        if (starts(central))
            return 1250;
    if (starts("el"))
        return 1253;
    if (starts("tr") || starts("az"))
        return 1254;
    if (starts("he") || starts("iw"))
        return 1255;
    if (starts("ar") || starts("fa") || starts("ur"))
        return 1256;
    if (starts("lt") || starts("lv") || starts("et"))
        return 1257;
    if (starts("vi"))
        return 1258;
    if (starts("th"))
        return 874;
    return 1252;
}

void AppendLittleEndian(std::u16string* out, const char* bytes, size_t count) {
    for (size_t i = 0; i + 1 < count; i += 2)
        out->push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
}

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

// Windows refuses these under kMbErrInvalidChars: they stand for no character.
bool IsPrivateUse(char16_t c) {
    return c >= 0xE000 && c <= 0xF8FF;
}

// The lead bytes of the double-byte pages: a lead byte takes the next byte
// with it, also when the pair means nothing (then both become one default
// character, as on Windows).
bool IsLeadByte(uint32_t codePage, unsigned char c) {
    switch (codePage) {
        case 932:
            return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        case 20932:
            return c == 0x8E || (c >= 0xA1 && c <= 0xFE);
        default:
            return c >= 0x81 && c <= 0xFE;
    }
}

struct SingleByteTable {
    char16_t chars[256];
};

// The whole page read once through iconv; bytes iconv cannot read become
// U+00xx, as the Windows tables have them, unless an exception says more.
const SingleByteTable* SingleByteTableOf(const CodePageInfo& info) {
    thread_local std::map<uint32_t, SingleByteTable> tables;
    auto it = tables.find(info.number);
    if (it != tables.end())
        return &it->second;
    iconv_t cd = CachedIconv("UTF-16LE", info.iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    SingleByteTable table{};
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char* inPointer = &in;
        size_t inLeft = 1;
        char outBytes[8];
        char* outPointer = outBytes;
        size_t outLeft = sizeof outBytes;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        size_t rc = iconv(cd, &inPointer, &inLeft, &outPointer, &outLeft);
        // Pages with combining marks (1255, 1258) hold a base letter back
        // until they see what follows; the flush lets it out.
        if (rc != static_cast<size_t>(-1))
            rc = iconv(cd, nullptr, nullptr, &outPointer, &outLeft);
        if (rc != static_cast<size_t>(-1) && sizeof outBytes - outLeft == 2) {
            table.chars[b] = static_cast<char16_t>(static_cast<unsigned char>(outBytes[0]) |
                                                   (static_cast<unsigned char>(outBytes[1]) << 8));
        } else if (info.number == 20127) {
            table.chars[b] = static_cast<char16_t>(b & 0x7F);  // US-ASCII drops the top bit
        } else {
            table.chars[b] = static_cast<char16_t>(b);
        }
        if (const char16_t ch = ByteException(info.number, static_cast<unsigned char>(b)))
            table.chars[b] = ch;
    }
    return &tables.emplace(info.number, table).first->second;
}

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

// The double-byte pages through iconv, with Windows' reading of what iconv
// cannot read.
uint32_t DecodeMultiByte(const CodePageInfo& info, std::string_view bytes, bool strict,
                         std::u16string* out) {
    iconv_t cd = CachedIconv("UTF-16LE", info.iconvName);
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
        const auto byte = static_cast<unsigned char>(*in);
        size_t skip = 1;
        char16_t ch = info.defaultChar;
        bool invalid = true;
        if (const char16_t exception = ByteException(info.number, byte)) {
            ch = exception;
            invalid = IsPrivateUse(ch);
        } else if (IsLeadByte(info.number, byte) && inLeft >= 2) {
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

uint32_t AnsiCodePage() {
    std::string value;
    if (GetEnvironment("PELLORI_ACP", &value) && !value.empty()) {
        uint32_t number = 0;
        bool digits = value.size() <= 5;
        for (char c : value) {
            if (c < '0' || c > '9')
                digits = false;
            number = number * 10 + static_cast<uint32_t>(c - '0');
        }
        // Only a code page that can be converted counts; anything else would
        // make every default-route conversion fail.
        if (digits && number != kCpAcp && FindCodePage(number))
            return number;
    }
    // As setlocale(LC_CTYPE, "") would choose: LC_ALL, then LC_CTYPE, then LANG.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (GetEnvironment(variable, &value) && !value.empty())
            return CodePageOfLocale(value);
    }
    return 1252;
}

bool IsValidCodePage(uint32_t codePage) {
    return codePage != kCpAcp && FindCodePage(codePage) != nullptr;
}

uint32_t MultiByteToWide(uint32_t codePage, uint32_t flags, std::string_view bytes,
                         std::u16string* out) {
    if (!out)
        return Fail(kErrorInvalidParameter);
    out->clear();
    if ((flags & ~kMbErrInvalidChars) != 0)
        return Fail(kErrorInvalidFlags);
    const CodePageInfo* info = Resolve(codePage);
    if (!info)
        return Fail(kErrorInvalidParameter);
    if (bytes.empty())
        return Fail(kErrorSuccess);
    const bool strict = (flags & kMbErrInvalidChars) != 0;
    std::u16string result;
    uint32_t code = kErrorSuccess;
    if (info->number == kCpUtf8) {
        code = DecodeUtf8(bytes, strict, &result);
    } else if (info->singleByte) {
        const SingleByteTable* table = SingleByteTableOf(*info);
        if (!table)
            return Fail(kErrorInvalidParameter);
        result.reserve(bytes.size());
        for (unsigned char c : bytes) {
            const char16_t ch = table->chars[c];
            if (strict && IsPrivateUse(ch) && c >= 0x80)
                return Fail(kErrorNoUnicodeTranslation);
            result.push_back(ch);
        }
    } else {
        code = DecodeMultiByte(*info, bytes, strict, &result);
    }
    if (code != kErrorSuccess)
        return Fail(code);
    *out = std::move(result);
    return Fail(kErrorSuccess);
}

uint32_t WideToMultiByte(uint32_t codePage, std::u16string_view text, std::string* out,
                         bool* usedDefault) {
    if (usedDefault)
        *usedDefault = false;
    if (!out)
        return Fail(kErrorInvalidParameter);
    out->clear();
    const CodePageInfo* info = Resolve(codePage);
    if (!info)
        return Fail(kErrorInvalidParameter);
    if (text.empty())
        return Fail(kErrorSuccess);
    if (info->number == kCpUtf8) {
        // An unpaired surrogate becomes U+FFFD, as on Windows.
        *out = foundation::Utf16ToUtf8(text);
        return Fail(kErrorSuccess);
    }
    iconv_t cd = CachedIconv(info->iconvName, "UTF-16LE");
    if (cd == kNoIconv)
        return Fail(kErrorInvalidParameter);

    std::string input;
    input.reserve(text.size() * 2);
    for (char16_t c : text) {
        input.push_back(static_cast<char>(c & 0xFF));
        input.push_back(static_cast<char>(c >> 8));
    }
    std::string result;
    result.reserve(text.size());
    char chunk[4096];
    char* in = input.data();
    size_t inLeft = input.size();
    while (inLeft > 0) {
        char* put = chunk;
        size_t putLeft = sizeof chunk;
        const size_t rc = iconv(cd, &in, &inLeft, &put, &putLeft);
        const int error = rc == static_cast<size_t>(-1) ? errno : 0;
        result.append(chunk, sizeof chunk - putLeft);
        if (error == 0 || error == E2BIG)
            continue;
        // A character the code page lacks, or an unpaired surrogate: '?' for
        // each UTF-16 unit, as Windows writes it.
        result.push_back('?');
        if (usedDefault)
            *usedDefault = true;
        const size_t skip = inLeft < 2 ? inLeft : 2;
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Stateful pages end in their initial state.
    char* put = chunk;
    size_t putLeft = sizeof chunk;
    iconv(cd, nullptr, nullptr, &put, &putLeft);
    result.append(chunk, sizeof chunk - putLeft);
    *out = std::move(result);
    return Fail(kErrorSuccess);
}

}  // namespace platform
