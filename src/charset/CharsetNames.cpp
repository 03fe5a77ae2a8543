// The name table. Mail programs write the same character set in many ways
// ("ISO-8859-1", "iso8859-1", "ISO_8859-1:1987", "latin1"); every form that
// common readers accept is accepted here, since a name the library does not
// know leaves a header undecoded. The ISO-8859 and Windows families are
// parsed by pattern; the rest are listed. Where a label names a page that a
// superset replaces in every mail reader (ISO-8859-1 and US-ASCII by
// windows-1252, GB2312 by GBK, EUC-KR by 949), the superset is given: mail
// labelled with the subset is written with the superset's characters.
#include "charset/CharsetNames.h"

#include "foundation/Text.h"

namespace charset {

namespace {

struct CharsetName {
    const char* name;
    uint32_t codePage;
};

// The first name of each code page is its preferred MIME name.
constexpr CharsetName kNames[] = {
    {"UTF-8", 65001},
    {"UTF8", 65001},
    {"UNICODE-1-1-UTF-8", 65001},
    {"UTF-7", kCpUtf7},
    {"UTF7", kCpUtf7},
    {"UNICODE-1-1-UTF-7", kCpUtf7},
    {"CSUNICODE11UTF7", kCpUtf7},
    {"UTF-16", kCpUtf16Le},
    {"UTF-16LE", kCpUtf16Le},
    {"UTF16", kCpUtf16Le},
    {"UNICODE", kCpUtf16Le},
    {"UCS-2", kCpUtf16Le},
    {"CSUNICODE", kCpUtf16Le},
    {"UTF-16BE", kCpUtf16Be},
    {"UNICODEFFFE", kCpUtf16Be},
    {"US-ASCII", 1252},
    {"ASCII", 1252},
    {"ANSI_X3.4-1968", 1252},
    {"ANSI_X3.4-1986", 1252},
    {"ISO646-US", 1252},
    {"US", 1252},
    {"IBM367", 1252},
    {"CP367", 1252},
    {"CSASCII", 1252},
    {"LATIN1", 1252},
    {"L1", 1252},
    {"IBM819", 1252},
    {"CP819", 1252},
    {"CSISOLATIN1", 1252},
    {"LATIN2", 28592},
    {"L2", 28592},
    {"CSISOLATIN2", 28592},
    {"LATIN3", 28593},
    {"L3", 28593},
    {"LATIN4", 28594},
    {"L4", 28594},
    {"CYRILLIC", 28595},
    {"ARABIC", 28596},
    {"GREEK", 28597},
    {"HEBREW", 28598},
    {"LATIN5", 1254},
    {"L5", 1254},
    {"LATIN6", kCpIso8859_10},
    {"L6", kCpIso8859_10},
    {"LATIN7", 28603},
    {"L7", 28603},
    {"LATIN8", kCpIso8859_14},
    {"L8", kCpIso8859_14},
    {"LATIN-9", 28605},
    {"LATIN9", 28605},
    {"L9", 28605},
    {"LATIN10", kCpIso8859_16},
    {"L10", kCpIso8859_16},
    {"TIS-620", 874},
    {"WINDOWS-874", 874},
    {"CP874", 874},
    {"X-CP874", 874},
    {"KOI8-R", 20866},
    {"CSKOI8R", 20866},
    {"KOI8-U", 21866},
    {"KOI8-RU", 21866},
    {"ISO-2022-JP", 50220},
    {"CSISO2022JP", 50220},
    {"Shift_JIS", 932},
    {"SHIFT-JIS", 932},
    {"SJIS", 932},
    {"X-SJIS", 932},
    {"MS_KANJI", 932},
    {"CSSHIFTJIS", 932},
    {"WINDOWS-31J", 932},
    {"CP932", 932},
    {"MS932", 932},
    {"EUC-JP", 20932},
    {"X-EUC-JP", 20932},
    {"EUCJP", 20932},
    {"CSEUCPKDFMTJAPANESE", 20932},
    // Korean mail names the Windows code page 949 in several ways; EUC-KR
    // is read as 949 too, its superset, as Windows mail readers do.
    {"KS_C_5601-1987", 949},
    {"KS_C_5601-1989", 949},
    {"KS_C_5601", 949},
    {"KSC_5601", 949},
    {"KSC5601", 949},
    {"CSKSC56011987", 949},
    {"KOREAN", 949},
    {"EUC-KR", 949},
    {"EUCKR", 949},
    {"CSEUCKR", 949},
    {"CP949", 949},
    {"UHC", 949},
    {"WINDOWS-949", 949},
    {"X-WINDOWS-949", 949},
    {"MS949", 949},
    {"GB2312", 936},
    {"CSGB2312", 936},
    {"EUC-CN", 936},
    {"EUCCN", 936},
    {"X-EUC-CN", 936},
    {"GB_2312-80", 936},
    {"CHINESE", 936},
    {"GBK", 936},
    {"X-GBK", 936},
    {"CP936", 936},
    {"MS936", 936},
    {"WINDOWS-936", 936},
    {"GB18030", kCpGb18030},
    {"Big5", 950},
    {"BIG-5", 950},
    {"CSBIG5", 950},
    {"X-X-BIG5", 950},
    {"CN-BIG5", 950},
    {"BIG5-HKSCS", 950},
    {"CP950", 950},
    {"WINDOWS-950", 950},
};

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Reads a decimal number of one to five digits that makes the whole text.
bool ReadNumber(std::string_view text, uint32_t* number) {
    if (text.empty() || text.size() > 5)
        return false;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    *number = value;
    return true;
}

// "ISO-8859-N", "ISO8859-N", "ISO_8859-N", "ISO-8859-N:1987", and the
// Hebrew forms "ISO-8859-8-I" / "-E" (logical and explicit ordering: the
// same bytes).
uint32_t Iso8859CodePage(std::string_view upper) {
    for (std::string_view prefix :
         {"ISO-8859-", "ISO8859-", "ISO_8859-", "ISO8859_", "ISO-8859_"}) {
        if (!StartsWith(upper, prefix))
            continue;
        std::string_view part = upper.substr(prefix.size());
        const size_t colon = part.find(':');
        if (colon != std::string_view::npos)
            part = part.substr(0, colon);
        if (part == "8-I" || part == "8-E")
            part = "8";
        uint32_t n = 0;
        if (!ReadNumber(part, &n))
            return 0;
        if (n == 1)
            return 1252;
        if (n == 9)
            return 1254;
        if (n >= 2 && n <= 8)
            return 28590 + n;
        if (n == 10)
            return kCpIso8859_10;
        if (n == 11)
            return 874;  // TIS-620 with the Windows additions
        if (n == 13)
            return 28603;
        if (n == 14)
            return kCpIso8859_14;
        if (n == 15)
            return 28605;
        if (n == 16)
            return kCpIso8859_16;
        return 0;
    }
    return 0;
}

// "WINDOWS-125N", "CP125N", "X-CP125N", "MS-125N"... for 1250 to 1258.
uint32_t WindowsCodePage(std::string_view upper) {
    for (std::string_view prefix : {"WINDOWS-", "X-CP", "CP", "MS-", "WIN-"}) {
        if (!StartsWith(upper, prefix))
            continue;
        uint32_t n = 0;
        if (ReadNumber(upper.substr(prefix.size()), &n) && n >= 1250 && n <= 1258)
            return n;
    }
    return 0;
}

}  // namespace

uint32_t CodePageOfCharset(std::string_view name) {
    const std::string upper = foundation::AsciiUpper(name);
    if (upper.empty())
        return 0;
    if (const uint32_t cp = Iso8859CodePage(upper))
        return cp;
    if (const uint32_t cp = WindowsCodePage(upper))
        return cp;
    for (const CharsetName& entry : kNames)
        if (foundation::EqualsIgnoreCase(upper, entry.name))
            return entry.codePage;
    return 0;
}

const char* CharsetOfCodePage(uint32_t codePage) {
    switch (codePage) {
        case 20127:
            return "US-ASCII";
        case 28591:
            return "ISO-8859-1";
        case 28592:
            return "ISO-8859-2";
        case 28593:
            return "ISO-8859-3";
        case 28594:
            return "ISO-8859-4";
        case 28595:
            return "ISO-8859-5";
        case 28596:
            return "ISO-8859-6";
        case 28597:
            return "ISO-8859-7";
        case 28598:
            return "ISO-8859-8";
        case 28599:
            return "ISO-8859-9";
        case 28603:
            return "ISO-8859-13";
        case 28605:
            return "ISO-8859-15";
        case kCpIso8859_10:
            return "ISO-8859-10";
        case kCpIso8859_14:
            return "ISO-8859-14";
        case kCpIso8859_16:
            return "ISO-8859-16";
        case 1250:
            return "windows-1250";
        case 1251:
            return "windows-1251";
        case 1252:
            return "windows-1252";
        case 1253:
            return "windows-1253";
        case 1254:
            return "windows-1254";
        case 1255:
            return "windows-1255";
        case 1256:
            return "windows-1256";
        case 1257:
            return "windows-1257";
        case 1258:
            return "windows-1258";
        default:
            break;
    }
    for (const CharsetName& entry : kNames)
        if (entry.codePage == codePage)
            return entry.name;
    return nullptr;
}

}  // namespace charset
