// Code page conversion: the results Windows gives with flags 0, in both
// builds, for good text, bytes a code page cannot read and characters it
// lacks.
#include <gtest/gtest.h>

#include <string>

#include "foundation/Text.h"
#include "platform/Platform.h"
#include "platform/TestRegistry.h"

namespace {

using platform::kMbErrInvalidChars;

std::string Hex(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) out += foundation::Format("%02X ", c);
    return out;
}

std::string Hex(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out += foundation::Format("U+%04X ", static_cast<unsigned>(c));
    return out;
}

struct ToWideCase {
    uint32_t codePage;
    uint32_t flags;
    std::string bytes;
    std::u16string want;
    uint32_t wantCode;
};

TEST(CodePage, MultiByteToWideReadsAsWindowsDoes) {
    const ToWideCase cases[] = {
        {1252, 0, "\x80\xE9", u"\u20AC\u00E9", 0},
        // Bytes 1252 leaves undefined read as U+00xx, even when invalid
        // characters are refused.
        {1252, 0, "a\x81z", u"a\u0081z", 0},
        {1252, kMbErrInvalidChars, "\x81\x8D", u"\u0081\u008D", 0},
        {1251, 0, "\xCF\xF0\xE8", u"\u041F\u0440\u0438", 0},
        {1251, 0, "\x98", u"\u0098", 0},
        {949, 0, "\xC7\xD1\xB1\xDB", u"\uD55C\uAE00", 0},
        {949, 0, "\x81\x41", u"\uAC02", 0},  // a UHC extension character
        {949, 0, "A\xC7", u"A?", 0},         // a lead byte alone at the end
        {949, kMbErrInvalidChars, "A\xC7", u"", platform::kErrorNoUnicodeTranslation},
        // A lead byte takes the next byte with it, even when the pair is no
        // character; single bytes the page leaves undefined have their own
        // readings.
        {949, 0, "\x81 x", u"?x", 0},
        {949, 0, "\x80\xFF", u"\u0080\uF8F7", 0},
        {932, 0, "\x81 x", u"\u30FBx", 0},
        {932, 0, "\x80\xA0\xFD", u"\u0080\uF8F0\uF8F1", 0},
        {932, kMbErrInvalidChars, "\x80", u"\u0080", 0},
        {932, kMbErrInvalidChars, "\xA0", u"", platform::kErrorNoUnicodeTranslation},
        {936, 0, "\x81 x\xFF", u"?x\uF8F5", 0},
        {950, 0, "\xA1 x", u"?x", 0},
        // The user-defined areas read as private-use characters.
        {949, 0, "\xC9\xA1\xFE\xFE", u"\uE000\uE0BB", 0},
        {936, 0, "\xAA\xA1\xA1\x40", u"\uE000\uE4C6", 0},
        {950, 0, "\xFA\x40", u"\uE000", 0},
        {932, 0, "\xF0\x40", u"\uE000", 0},
        {949, 0, "\xA2\xE8", u"?", 0},  // a pair iconv takes whole and then refuses
        {1253, 0, "\xAA", u"\uF8F9", 0},
        {1255, 0, "\xE0\xE9", u"\u05D0\u05D9", 0},  // no composition of letters
        {1258, 0, "\xC3\x8C", u"\u0102\u0152", 0},
        {28596, 0, "\xA1\xC1", u"\uF7C8\u0621", 0},  // undefined in ISO-8859-6
        {28596, kMbErrInvalidChars, "\xA1", u"", platform::kErrorNoUnicodeTranslation},
        {20127, 0,
         "\xE9"
         "A",
         u"iA", 0},  // US-ASCII drops the top bit
        {932, 0, "\x93\xFA\x96\x7B", u"\u65E5\u672C", 0},
        {932, 0, "\x93", u"\u30FB", 0},
        {932, kMbErrInvalidChars, "\x93", u"", platform::kErrorNoUnicodeTranslation},
        {936, 0, "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587", 0},
        {936, 0, "\xD6", u"?", 0},
        {950, 0, "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587", 0},
        {950, 0, "\xA4", u"?", 0},
        {65001, 0, "\xED\x95\x9C", u"\uD55C", 0},
        {65001, 0, "\xF0\x9F\x98\x80", u"\U0001F600", 0},
        {65001, 0, "a\xED\x95", u"a\uFFFD", 0},  // cut off at the end
        {65001, 0, "\xFF", u"\uFFFD", 0},
        {65001, kMbErrInvalidChars, "a\xED\x95", u"", platform::kErrorNoUnicodeTranslation},
        // A broken sequence: the bytes read until it turned out wrong make one
        // U+FFFD (a surrogate, an overlong form, beyond U+10FFFF).
        {65001, 0, "\xED\xA0\x80", u"\uFFFD\uFFFD", 0},
        {65001, 0, "\xE0\x80\x80", u"\uFFFD\uFFFD", 0},
        {65001, 0, "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD", 0},
        {65001, 0, "\xC0\x80", u"\uFFFD\uFFFD", 0},
        {65001, 0, "\xE2(\xA1", u"\uFFFD(\uFFFD", 0},
        {65001, 0,
         "\xC2"
         "A",
         u"\uFFFDA", 0},
        {1252, 0, "", u"", 0},
        // No conversion of its own: ISO-2022-JP goes through MLang.
        {50220, 0, "abc", u"", platform::kErrorInvalidParameter},
        {12345, 0, "abc", u"", platform::kErrorInvalidParameter},
    };
    for (const ToWideCase& c : cases) {
        std::u16string got = u"junk";
        const uint32_t code = platform::MultiByteToWide(c.codePage, c.flags, c.bytes, &got);
        EXPECT_EQ(code, c.wantCode)
            << "cp " << c.codePage << " flags " << c.flags << " input " << Hex(c.bytes);
        EXPECT_EQ(Hex(got), Hex(c.want))
            << "cp " << c.codePage << " flags " << c.flags << " input " << Hex(c.bytes);
        if (code != 0) {
            EXPECT_EQ(platform::GetLastError(), code);
        }
    }
}

struct ToBytesCase {
    uint32_t codePage;
    std::u16string text;
    std::string want;
    bool wantUsedDefault;
};

TEST(CodePage, WideToMultiByteWritesAsWindowsDoes) {
    const ToBytesCase cases[] = {
        {1252, u"\u20AC\u00E9", "\x80\xE9", false},
        {1252, u"a\uD55Cb", "a?b", true},   // a character 1252 lacks
        {1252, u"\U0001F600", "??", true},  // one '?' for each half of the pair
        {1252, u"a\xDC00", "a?", true},
        // No likeness: a fullwidth solidus or reverse solidus must not turn
        // into a path separator, an accented letter is not its base letter.
        {1252, u"a\uFF0Fb\uFF3Cc", "a?b?c", true},
        {1252, u"\u0100", "?", true},
        {949, u"caf\u00E9", "caf?", true},
        {949, u"\uE000", "\xC9\xA1", false},  // a user-defined character written back
        {1252, u"\u0081", "\x81", false},
        {1251, u"\u041F\u0440\u0438", "\xCF\xF0\xE8", false},
        {949, u"\uD55C\uAE00", "\xC7\xD1\xB1\xDB", false},
        {949, u"\uAC02", "\x81\x41", false},
        {932, u"\u65E5\u672C", "\x93\xFA\x96\x7B", false},
        {936, u"\u4E2D\u6587", "\xD6\xD0\xCE\xC4", false},
        {950, u"\u4E2D\u6587", "\xA4\xA4\xA4\xE5", false},
        {65001, u"\uD55C\U0001F600", "\xED\x95\x9C\xF0\x9F\x98\x80", false},
        {65001, u"a\xD800z", "a\xEF\xBF\xBDz", false},  // an unpaired surrogate
        {1252, u"", "", false},
    };
    for (const ToBytesCase& c : cases) {
        std::string got = "junk";
        bool usedDefault = !c.wantUsedDefault;
        EXPECT_EQ(platform::WideToMultiByte(c.codePage, c.text, &got, &usedDefault), 0u)
            << "cp " << c.codePage << " input " << Hex(c.text);
        EXPECT_EQ(Hex(got), Hex(c.want)) << "cp " << c.codePage << " input " << Hex(c.text);
        EXPECT_EQ(usedDefault, c.wantUsedDefault)
            << "cp " << c.codePage << " input " << Hex(c.text);
    }
    std::string got;
    EXPECT_EQ(platform::WideToMultiByte(12345, u"abc", &got), platform::kErrorInvalidParameter);
}

TEST(CodePage, NullArgumentsAreRefusedOrEmpty) {
    std::u16string wide = u"junk";
    EXPECT_EQ(platform::MultiByteToWide(1252, 0, std::string_view(), &wide), 0u);
    EXPECT_TRUE(wide.empty());
    EXPECT_EQ(platform::MultiByteToWide(1252, 0, "abc", nullptr), platform::kErrorInvalidParameter);
    EXPECT_EQ(platform::MultiByteToWide(1252, 0x80, "abc", &wide), platform::kErrorInvalidFlags);
    std::string bytes = "junk";
    EXPECT_EQ(platform::WideToMultiByte(1252, std::u16string_view(), &bytes), 0u);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(platform::WideToMultiByte(1252, u"abc", nullptr), platform::kErrorInvalidParameter);
}

TEST(CodePage, ValidCodePagesAreThoseThatConvert) {
    for (uint32_t cp : {932u, 936u, 949u, 950u, 1251u, 1252u, 65001u}) {
        EXPECT_TRUE(platform::IsValidCodePage(cp)) << cp;
    }
    for (uint32_t cp : {0u, 50220u, 12345u}) {
        EXPECT_FALSE(platform::IsValidCodePage(cp)) << cp;
    }
    EXPECT_TRUE(platform::IsValidCodePage(platform::AnsiCodePage()));
}

TEST(CodePage, AnsiCodePageComesFromTheEnvironmentNatively) {
    const uint32_t before = platform::AnsiCodePage();
    if (!platform::testing::SetAnsiCodePage(949))
        GTEST_SKIP() << "the code page of a Windows process is fixed at its start";
    EXPECT_EQ(platform::AnsiCodePage(), 949u);
    std::u16string text;
    EXPECT_EQ(platform::MultiByteToWide(platform::kCpAcp, 0, "\xC7\xD1", &text), 0u);
    EXPECT_EQ(text, u"\uD55C");
    ASSERT_TRUE(platform::testing::SetAnsiCodePage(1252));
    EXPECT_EQ(platform::MultiByteToWide(platform::kCpAcp, 0, "\xC7\xD1", &text), 0u);
    EXPECT_EQ(text, u"\u00C7\u00D1");
    ASSERT_TRUE(platform::testing::SetAnsiCodePage(before));
}

// Run by the test_platform_acp949 entry (LC_ALL for wine, PELLORI_ACP
// natively); skipped by the ordinary run, which has the default code page.
TEST(Acp949, AnsiConversionsUseCodePage949) {
    std::string wanted;
    if (platform::GetEnvironment("PELLORI_TEST_ACP", &wanted)) {
        ASSERT_EQ(platform::AnsiCodePage(), 949u) << "PELLORI_TEST_ACP=" << wanted;
    } else if (platform::AnsiCodePage() != 949) {
        GTEST_SKIP() << "runs under code page 949 only";
    }
    std::u16string text;
    EXPECT_EQ(platform::MultiByteToWide(platform::kCpAcp, 0, "Re: \xC7\xD1\xB1\xDB", &text), 0u);
    EXPECT_EQ(text, u"Re: \uD55C\uAE00");
    EXPECT_EQ(platform::MultiByteToWide(platform::kCpAcp, 0, "\xC7", &text), 0u);
    EXPECT_EQ(text, u"?");
    std::string bytes;
    bool usedDefault = true;
    EXPECT_EQ(
        platform::WideToMultiByte(platform::kCpAcp, u"\uD55C\uAE00.txt", &bytes, &usedDefault), 0u);
    EXPECT_EQ(bytes, "\xC7\xD1\xB1\xDB.txt");
    EXPECT_FALSE(usedDefault);
    // A character that 949 lacks and has no likeness for.
    EXPECT_EQ(platform::WideToMultiByte(platform::kCpAcp, u"\u0E01", &bytes, &usedDefault), 0u);
    EXPECT_EQ(bytes, "?");
    EXPECT_TRUE(usedDefault);
}

}  // namespace
