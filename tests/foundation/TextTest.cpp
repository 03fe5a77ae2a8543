#include <gtest/gtest.h>

#include <string>

#include "foundation/Text.h"

namespace {

using foundation::Utf16ToUtf8;
using foundation::Utf8ToUtf16;

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// Valid sequences of every length, and the broken forms that must turn into
// U+FFFD one byte at a time rather than swallow the bytes that follow.
TEST(FoundationText, Utf8ToUtf16Table) {
    // Each bad byte gives its own U+FFFD: the cut-off E3 81 gives two, the encoded surrogate ED A0
    // 80 three. The row with a NUL passes explicit lengths, since a plain literal would end at the
    // zero.
    const Utf8Case cases[] = {
        {"ascii", "abc", u"abc"},
        {"two-byte", "\xC3\xA9", u"\u00E9"},
        {"three-byte", "\xED\x95\x9C", u"\uD55C"},
        {"four-byte", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"lone continuation", "a\x80" "b", u"a\uFFFDb"},
        {"truncated at end", "a\xE3\x81", u"a\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"surrogate encoded", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.name;
    }
}

TEST(FoundationText, Utf16ToUtf8RoundTripsAndRepairsLoneSurrogates) {
    const std::u16string text = u"Pr\u00FCfung \uD55C\uAE00 \U0001F600";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(u"x\xDC00y"), "x\xEF\xBF\xBDy");
}

TEST(FoundationText, FormatHandlesLongOutputAndNull) {
    EXPECT_EQ(foundation::Format("%s=[%05u]", "PID", 42u), "PID=[00042]");
    const std::string longText(5000, 'x');
    // The '!' comes after 5000 characters, so output cut to a smaller buffer would lose it.
    EXPECT_EQ(foundation::Format("%s!", longText.c_str()), longText + "!");
    EXPECT_EQ(foundation::Format(nullptr), "");
}

TEST(FoundationText, AsciiCaseHelpersLeaveOtherBytesAlone) {
    EXPECT_EQ(foundation::AsciiUpper(std::string_view("abc\xE9z")), "ABC\xE9Z");
    EXPECT_EQ(foundation::AsciiLower(std::string_view("ABC\xC9Z")), "abc\xC9z");
    EXPECT_TRUE(foundation::EqualsIgnoreCase(std::string_view("Content-Type"),
                                             std::string_view("content-TYPE")));
    EXPECT_FALSE(foundation::EqualsIgnoreCase(std::string_view("a"), std::string_view("ab")));
    EXPECT_TRUE(foundation::EqualsIgnoreCase(std::u16string_view(u"Subject"),
                                             std::u16string_view(u"SUBJECT")));
    EXPECT_EQ(foundation::WideLength(nullptr), 0u);
    EXPECT_EQ(foundation::WideLength(u"abc"), 3u);
    // ASCII ends at 0x7F; a zero byte is ASCII, and so is no text.
    EXPECT_TRUE(foundation::IsAscii(std::string_view("a\0\x7F", 3)));
    EXPECT_TRUE(foundation::IsAscii(""));
    EXPECT_FALSE(foundation::IsAscii("abc\x80"));
}

}  // namespace
