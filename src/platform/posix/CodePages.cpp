// Code page conversion for the posix build, giving the results that
// MultiByteToWideChar and WideCharToMultiByte give with flags 0 on Windows:
// - reading, a byte sequence the code page cannot read becomes the code
//   page's default character ('?' for the Chinese and Korean double-byte
//   pages, U+30FB for 932, U+FFFD for UTF-8); ByteTables.cpp has the
//   readings byte by byte;
// - writing, a character the code page lacks becomes '?' and sets
//   usedDefault, with no "best fit" in either build (see Platform.h).
#include <iconv.h>
#include <unistd.h>  // environ

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "foundation/Text.h"
#include "platform/Platform.h"
#include "platform/posix/ByteTables.h"
#include "platform/posix/Posix.h"

namespace platform {

namespace posix {

namespace {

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

}  // namespace

iconv_t CachedIconv(const char* to, const char* from) {
    thread_local IconvCache cache;
    return cache.Get(to, from);
}

}  // namespace posix

using posix::CachedIconv;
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

}  // namespace

namespace {

uint32_t AnsiCodePageOf(const char* acp, const char* const* locale) {
    if (acp != nullptr && *acp != 0) {
        const std::string_view value(acp);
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
    for (int i = 0; i < 3; ++i)
        if (locale[i] != nullptr && *locale[i] != 0)
            return CodePageOfLocale(locale[i]);
    return 1252;
}

}  // namespace

namespace {

// The page a scope holds on this thread; 0 (never a page) while none does.
thread_local uint32_t t_heldCodePage = 0;

}  // namespace

AnsiCodePageScope::AnsiCodePageScope() {
    if (t_heldCodePage == 0) {
        t_heldCodePage = AnsiCodePage();
        m_outermost = true;
    }
}

AnsiCodePageScope::~AnsiCodePageScope() {
    if (m_outermost)
        t_heldCodePage = 0;
}

uint32_t AnsiCodePage() {
    if (t_heldCodePage != 0)
        return t_heldCodePage;
    // Asked for at every conversion of a header text: the answer is kept
    // with the values it came from and worked out again only when one of
    // them changed (tests change PELLORI_ACP while running). The environment
    // is taken as unchanged while its table holds the same entries (setenv,
    // putenv and unsetenv each change an entry or the count) and the four
    // values read the same; otherwise the four variables are found again in
    // one pass, as getenv would find each (the first entry of a name counts).
    static constexpr std::string_view kNames[4] = {"PELLORI_ACP", "LC_ALL", "LC_CTYPE", "LANG"};
    struct Cache {
        bool valid = false;
        std::vector<char*> entries;  // the environment's table as it was read
        const char* found[4] = {};   // where each value stood in it, or none
        std::string values[4];
        uint32_t codePage = 1252;
    };
    thread_local Cache cache;
    size_t count = 0;
    if (environ != nullptr)
        while (environ[count] != nullptr)
            ++count;
    if (cache.valid && count == cache.entries.size() &&
        (count == 0 || std::memcmp(environ, cache.entries.data(), count * sizeof(char*)) == 0)) {
        bool same = true;
        for (int i = 0; i < 4 && same; ++i)
            same = cache.found[i] == nullptr || cache.values[i] == cache.found[i];
        if (same)
            return cache.codePage;
    }
    const char* now[4] = {};
    for (size_t e = 0; e < count; ++e) {
        const char* text = environ[e];
        if (text[0] != 'P' && text[0] != 'L')
            continue;
        for (int i = 0; i < 4; ++i) {
            const size_t n = kNames[i].size();
            if (now[i] == nullptr && std::strncmp(text, kNames[i].data(), n) == 0 &&
                text[n] == '=') {
                now[i] = text + n + 1;
                break;
            }
        }
    }
    cache.codePage = AnsiCodePageOf(now[0], now + 1);
    cache.entries.assign(environ, environ + count);
    for (int i = 0; i < 4; ++i) {
        cache.found[i] = now[i];
        cache.values[i] = now[i] != nullptr ? now[i] : "";
    }
    cache.valid = true;
    return cache.codePage;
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
        code = posix::DecodeUtf8(bytes, strict, &result);
    } else if (info->singleByte) {
        code = posix::DecodeSingleByte(info->number, info->iconvName, bytes, strict, &result);
    } else {
        code = posix::DecodeDoubleByte(info->number, info->iconvName, info->defaultChar, bytes,
                                       strict, &result);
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
    std::string result;
    if (posix::EncodeByTables(info->number, info->iconvName, !info->singleByte, text, &result,
                              usedDefault)) {
        *out = std::move(result);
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
