// ISO-2022-JP to UTF-16: MLang under wine, iconv natively; the same text
// gives the same UTF-16 in both builds.
#include <gtest/gtest.h>

#include "foundation/Text.h"
#include "platform/Platform.h"

namespace {

using platform::Iso2022JpStep;

constexpr int32_t kEFail = static_cast<int32_t>(0x80004005u);

TEST(Iso2022Jp, ConvertsJapaneseText) {
    platform::ComApartment com;
    // S_OK: the test thread enters COM here (every apartment before it was
    // left again); S_FALSE or a failure would mean an earlier one leaked.
    EXPECT_EQ(com.Result(), 0);
    // "Subject: " + 日本語のテキストです。 + " ASCII tail " + 漢字 + " end"
    const std::string bytes =
        "Subject: \x1B$BF|K\\8l$N%F%-%9%H$G$9!#\x1B(B ASCII tail \x1B$B4A;z\x1B(B end";
    std::u16string text;
    Iso2022JpStep reached = Iso2022JpStep::None;
    EXPECT_EQ(platform::ConvertIso2022JpToUtf16(bytes, &text, &reached), 0);
    EXPECT_EQ(text,
              u"Subject: \u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3067\u3059\u3002"
              u" ASCII tail \u6F22\u5B57 end");
    EXPECT_EQ(reached, Iso2022JpStep::Converted);

    // Without the final return to ASCII.
    EXPECT_EQ(platform::ConvertIso2022JpToUtf16("\x1B$BF|K\\", &text, &reached), 0);
    EXPECT_EQ(text, u"\u65E5\u672C");
}

struct BrokenCase {
    const char* what;
    std::string bytes;
    int32_t wantResult;
    std::u16string want;
};

std::string Units(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out += foundation::Format("U+%04X ", static_cast<unsigned>(c));
    return out;
}

// Broken text as the MLang object reads it (under wine), and the posix build
// likewise: an unknown escape shifts or unshifts, shifted bytes go in pairs,
// 8-bit bytes are half-width katakana, and a text that ends inside an escape
// or a pair fails.
TEST(Iso2022Jp, BrokenTextIsReadAsMLangReadsIt) {
    platform::ComApartment com;
    const BrokenCase cases[] = {
        {"pair cut off at the end", "\x1B$BF|K\x1B(Bx", kEFail, u""},
        {"ends inside an escape", "ab\x1B", kEFail, u""},
        {"nothing but an escape", "\x1B$B", kEFail, u""},
        {"unknown escape shifts", "\x1B$Zab\x1B$BF|\x1B(B", 0, u"\u75F0\u65E5"},
        {"8-bit bytes", "\xB1\xB2", 0, u"\uFF71\uFF72"},
        {"kana designation ignored", "\x1B(I12", 0, u"12"},
        {"JIS Roman as ASCII", "\x1B(Jab~\\", 0, u"ab~\\"},
        {"older JIS X 0208 escape", "\x1B$@F|\x1B(B", 0, u"\u65E5"},
        {"NEC row 13", "\x1B$B-!\x1B(B", 0, u"\u2460"},
        {"undefined pair", "\x1B$Bt~\x1B(B", 0, u"\u30FB"},
        {"control bytes pass",
         "a\x0E"
         "b\x0F",
         0,
         u"a\x0E"
         u"b\x0F"},
    };
    for (const BrokenCase& c : cases) {
        std::u16string text = u"junk";
        Iso2022JpStep reached = Iso2022JpStep::None;
        const int32_t hr = platform::ConvertIso2022JpToUtf16(c.bytes, &text, &reached);
        EXPECT_EQ(hr, c.wantResult) << c.what;
        EXPECT_EQ(Units(text), Units(c.want)) << c.what;
        if (c.wantResult != 0) {
            EXPECT_EQ(reached, Iso2022JpStep::Initialized) << c.what;
        } else {
            EXPECT_EQ(reached, Iso2022JpStep::Converted) << c.what;
        }
    }
}

TEST(Iso2022Jp, EmptyTextHasNoText) {
    platform::ComApartment com;
    std::u16string text = u"junk";
    Iso2022JpStep reached = Iso2022JpStep::None;
    EXPECT_EQ(platform::ConvertIso2022JpToUtf16("", &text, &reached), 0);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(reached, Iso2022JpStep::Sized);
    // NUL bytes are characters like any other.
    EXPECT_EQ(platform::ConvertIso2022JpToUtf16(std::string("a\0b", 3), &text, &reached), 0);
    EXPECT_EQ(text, std::u16string(u"a\0b", 3));
    EXPECT_LT(platform::ConvertIso2022JpToUtf16("abc", nullptr), 0);
}

}  // namespace
