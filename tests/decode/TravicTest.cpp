// The conversion library as its callers reach it: loaded through the
// install path in the registry, converting by character-set name.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "DecodeTest.h"
#include "decode/CharsetConverter.h"
#include "decode/InstallPath.h"
#include "platform/Platform.h"
#include "travic/Travic.h"

using decodetest::Hex;

namespace {

// The caller's view of the entry points is the library's.
static_assert(std::is_same_v<decltype(&QelMultiByteToWideChar), PFN_QelMultiByteToWideChar>);
// The tests make these pointers with reinterpret_cast from Symbol(), which checks no signature. A
// mismatch would otherwise show up as a bad call at run time; here it stops the build.
static_assert(std::is_same_v<decltype(&QelWideCharToMultiByte), PFN_QelWideCharToMultiByte>);
static_assert(std::is_same_v<decltype(&QelGetCurrentCharset), PFN_QelGetCurrentCharset>);

// The member sets InstallPath while the fixture is constructed, so the path is in place before a
// test body creates its converter or loads the library.
class Travic : public testing::Test {
protected:
    decodetest::ScopedInstallPath m_installPath{decodetest::TravicFolder()};
};

// Two passes, as every caller converts: the size, then the text.
std::u16string ToWide(const CCharsetConverter& converter, const char* charset,
                      const std::string& bytes) {
    const auto n = static_cast<uint32_t>(bytes.size());
    // A null destination with capacity 0 asks for the size alone. For the four bytes ED 95 9C 21
    // as UTF-8 the answer is 2 UTF-16 units.
    const int needed = converter.ToWideChar(charset, bytes.data(), n, nullptr, 0);
    // Failures come back as marker texts that no row expects, so the caller's comparison fails and
    // its message names the character set.
    if (needed <= 0)
        return u"<failed>";
    std::u16string text(static_cast<size_t>(needed), u'\0');
    const int written =
        converter.ToWideChar(charset, bytes.data(), n, text.data(), static_cast<uint32_t>(needed));
    // The text has exactly the room that the first pass asked for, so both passes must agree on
    // the count.
    if (written != needed)
        return u"<second pass differs>";
    return text;
}

// One conversion: the name as a mail might spell it, the source bytes, and the UTF-16 text they
// stand for.
struct Row {
    const char* charset;
    std::string bytes;
    std::u16string want;
};

// The names mix case, aliases and suffixes, as in "utf8", "latin1" and "ISO_8859-15:1998". Many
// bytes are chosen to tell related sets apart: A1 is U+0126 in ISO-8859-3 but U+0104 in
// ISO-8859-4. The CP949 and GBK rows use lead byte 81, which lies outside the ranges of EUC-KR and
// GB2312, so a converter that knew just the smaller sets would fail them.
TEST_F(Travic, ConvertsTheCharacterSetsThatMailNames) {
    const std::vector<Row> rows = {
        {"UTF-8", "\xED\x95\x9C!", u"\uD55C!"},
        {"utf8", "a", u"a"},
        {"US-ASCII", "plain", u"plain"},
        {"ISO-8859-1", "caf\xE9", u"caf\u00E9"},
        {"latin1", "\xE9", u"\u00E9"},
        {"iso-8859-2", "\xB1", u"\u0105"},
        {"ISO-8859-3", "\xA1", u"\u0126"},
        {"ISO-8859-4", "\xA1", u"\u0104"},
        {"ISO8859-5", "\xBF", u"\u041F"},
        {"ISO-8859-6", "\xC7", u"\u0627"},
        {"ISO-8859-7", "\xC1", u"\u0391"},
        {"ISO-8859-8-I", "\xE0", u"\u05D0"},
        {"ISO-8859-9", "\xD0", u"\u011E"},
        {"ISO-8859-10", "\xA1\xFF", u"\u0104\u0138"},
        {"ISO-8859-13", "\xC0", u"\u0104"},
        {"ISO-8859-14", "\xA1", u"\u1E02"},
        {"ISO_8859-15:1998", "\xA4", u"\u20AC"},
        {"ISO-8859-16", "\xA4\xAA", u"\u20AC\u0218"},
        {"windows-1250", "\x8A", u"\u0160"},
        {"windows-1251", "\xCF", u"\u041F"},
        {"cp1252", "\x80", u"\u20AC"},
        {"Windows-1253", "\xC1", u"\u0391"},
        {"windows-1254", "\xD0", u"\u011E"},
        {"windows-1255", "\xE0", u"\u05D0"},
        {"windows-1256", "\xC7", u"\u0627"},
        {"windows-1257", "\xC0", u"\u0104"},
        {"windows-1258", "\xC3", u"\u0102"},
        {"TIS-620", "\xA1", u"\u0E01"},
        {"KOI8-R", "\xF0", u"\u041F"},
        {"koi8-u", "\xA4", u"\u0454"},
        {"Shift_JIS", "\x93\xFA\x96\x7B", u"\u65E5\u672C"},
        {"EUC-JP", "\xC6\xFC\xCB\xDC", u"\u65E5\u672C"},
        {"ISO-2022-JP", "\x1B$BF|K\\\x1B(B ok", u"\u65E5\u672C ok"},
        {"EUC-KR", "\xC7\xD1", u"\uD55C"},
        {"KS_C_5601-1987", "\xC7\xD1", u"\uD55C"},
        {"CP949", "\x81\x41", u"\uAC02"},
        {"GB2312", "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"},
        {"GBK", "\x81\x40", u"\u4E02"},
        {"GB18030", "\xD6\xD0", u"\u4E2D"},
        {"Big5", "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587"},
    };
    const CCharsetConverter converter;
    for (const Row& row : rows) {
        const std::u16string got = ToWide(converter, row.charset, row.bytes);
        EXPECT_EQ(got, row.want) << row.charset << " " << Hex(row.bytes) << ": got " << Hex(got)
                                 << ", want " << Hex(row.want);
    }
}

// Each refused call departs from the working call at the end, and 0 is the one sign of failure.
TEST_F(Travic, RefusesUnknownNamesAndBrokenCalls) {
    const CCharsetConverter converter;
    char16_t buffer[8] = {};
    EXPECT_EQ(converter.ToWideChar("x-unknown", "abc", 3, buffer, 8), 0);
    EXPECT_EQ(converter.ToWideChar("", "abc", 3, buffer, 8), 0);
    EXPECT_EQ(converter.ToWideChar(nullptr, "abc", 3, buffer, 8), 0);
    EXPECT_EQ(converter.ToWideChar("UTF-8", nullptr, 3, buffer, 8), 0);
    EXPECT_EQ(converter.ToWideChar("UTF-8", "abc", 3, nullptr, 8),
              0);  // no destination, a capacity
    // This length is one more than an int can hold, and the library's entry points take int
    // lengths; it has to be refused, not passed on as a negative number.
    EXPECT_EQ(converter.ToWideChar("UTF-8", "abc", 0x80000000u, buffer, 8), 0);
    // A destination one short gets nothing written.
    EXPECT_EQ(converter.ToWideChar("UTF-8", "abc", 3, buffer, 2), 0);
    // The buffer is shared by the calls above, so a zero here shows that none of them left a first
    // character behind.
    EXPECT_EQ(buffer[0], u'\0');
    // Exactly enough room succeeds; no terminator is added or counted.
    EXPECT_EQ(converter.ToWideChar("UTF-8", "abc", 3, buffer, 3), 3);
}

TEST_F(Travic, WritesByCharacterSetName) {
    const CCharsetConverter converter;
    const std::u16string text = u"\uD55C\u00E9";
    const auto n = static_cast<uint32_t>(text.size());
    // U+D55C takes three bytes in UTF-8 and U+00E9 two, hence 5. The capacity of 4 further down is
    // one short and gives 0.
    EXPECT_EQ(converter.ToMultiByte("UTF-8", text.data(), n, nullptr, 0), 5);
    char buffer[8] = {};
    ASSERT_EQ(converter.ToMultiByte("utf-8", text.data(), n, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "\xED\x95\x9C\xC3\xA9");
    EXPECT_EQ(converter.ToMultiByte("UTF-8", text.data(), n, buffer, 4), 0);
    // The count is in bytes, not characters: one Hangul syllable gives two.
    ASSERT_EQ(converter.ToMultiByte("ks_c_5601-1987", u"\uD55C", 1, buffer, sizeof buffer), 2);
    EXPECT_EQ(std::string(buffer, 2), "\xC7\xD1");
    ASSERT_EQ(converter.ToMultiByte("ISO-8859-16", u"\u0218", 1, buffer, sizeof buffer), 1);
    EXPECT_EQ(buffer[0], '\xAA');
    EXPECT_EQ(converter.ToMultiByte("x-unknown", text.data(), n, buffer, sizeof buffer), 0);
}

TEST_F(Travic, WritesISO2022JP) {
    // ESC $ B switches to two-byte JIS X 0208 and ESC ( B back to ASCII, so U+65E5 U+672C becomes
    // "F|K\" between the two. Text that is ASCII throughout gets no escapes. In the katakana row
    // five units become four characters, because FF76 and the sound mark FF9E join into one: 3 + 8
    // + 3 = 14 bytes.
    const struct {
        std::u16string text;
        std::string want;
    } cases[] = {
        {u"\u65E5\u672C ok", "\x1B$BF|K\\\x1B(B ok"},
        {u"plain", "plain"},
        {u"\u00D7\u00F7\u3000", "\x1B$B!_!`!!\x1B(B"},
        // Half-width katakana in full width, the sound marks joined: ガッコウ, パ.
        {u"\uFF76\uFF9E\uFF6F\uFF7A\uFF73", "\x1B$B%,%C%3%&\x1B(B"},
        {u"\uFF8A\uFF9F", "\x1B$B%Q\x1B(B"},
        {u"\uFF9E", "\x1B$B!+\x1B(B"},  // a mark with no letter stands alone
        {u"a\uD55Cb", "a?b"},           // no Hangul in JIS X 0208
    };
    const CCharsetConverter converter;
    for (const auto& c : cases) {
        const auto n = static_cast<uint32_t>(c.text.size());
        const int needed = converter.ToMultiByte("iso-2022-jp", c.text.data(), n, nullptr, 0);
        // A failed sizing call gives an empty string here; a negative count cast to size_t would
        // ask for a huge one.
        std::string got(static_cast<size_t>(needed > 0 ? needed : 0), '\0');
        const int written = converter.ToMultiByte("ISO-2022-JP", c.text.data(), n, got.data(),
                                                  static_cast<uint32_t>(got.size()));
        EXPECT_EQ(written, needed);
        EXPECT_EQ(got, c.want) << Hex(c.text) << ": got " << Hex(got) << ", want " << Hex(c.want);
    }
    // What is written reads back.
    const std::u16string text = u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 and ASCII";
    // Eight two-byte characters, two escapes of three bytes and ten ASCII bytes need 32 of these
    // 64.
    char bytes[64] = {};
    const int written = converter.ToMultiByte("ISO-2022-JP", text.data(),
                                              static_cast<uint32_t>(text.size()), bytes, 64);
    // The count becomes a string length next, so a failure must stop the test first.
    ASSERT_GT(written, 0);
    EXPECT_EQ(ToWide(converter, "ISO-2022-JP", std::string(bytes, static_cast<size_t>(written))),
              text);
}

TEST_F(Travic, EntryPointsFollowTheContract) {
    // The entry points are called directly here, with signed lengths such as -1. The library
    // handle stays in scope for as long as the three pointers into it are used.
    const auto library = LoadLibraryFromInstallPath(kCharsetLibraryName);
    ASSERT_NE(library, nullptr);
    const auto toWide =
        reinterpret_cast<PFN_QelMultiByteToWideChar>(library->Symbol("QelMultiByteToWideChar"));
    const auto toMulti =
        reinterpret_cast<PFN_QelWideCharToMultiByte>(library->Symbol("QelWideCharToMultiByte"));
    const auto current =
        reinterpret_cast<PFN_QelGetCurrentCharset>(library->Symbol("QelGetCurrentCharset"));
    ASSERT_TRUE(toWide && toMulti && current);

    // A length of -1: zero-terminated, the terminator converted too.
    char16_t wide[8] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(toWide("utf-8", "ab", -1, nullptr, 0), 3);
    EXPECT_EQ(toWide("utf-8", "ab", -1, wide, 8), 3);
    // The array was filled with 'x', so a zero in the third place was written by the call. The
    // explicit length 3 keeps that zero in both strings.
    EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"ab\0", 3));
    // Of the negative lengths, -1 has a meaning and -2 is refused, as is a negative capacity. An
    // explicit length of 0 gives 0 too.
    EXPECT_EQ(toWide("utf-8", "ab", -2, wide, 8), 0);
    EXPECT_EQ(toWide("utf-8", "ab", 2, wide, -1), 0);
    EXPECT_EQ(toWide("utf-8", "ab", 0, wide, 8), 0);
    char bytes[8] = {};
    EXPECT_EQ(toMulti("utf-8", u"ab", -1, bytes, 8), 3);
    // A null destination asks for the size when the capacity is 0; with a capacity of 4 it is an
    // error.
    EXPECT_EQ(toMulti("utf-8", u"ab", 2, nullptr, 4), 0);

    // The name of the ANSI code page's character set.
    const char* name = current();
    ASSERT_NE(name, nullptr);
    const std::string want = platform::AnsiCodePage() == 949 ? "KS_C_5601-1987" : "windows-1252";
    EXPECT_EQ(name, want);
}

}  // namespace
