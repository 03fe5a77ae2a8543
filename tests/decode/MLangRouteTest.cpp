// ISO-2022-JP subject words by the system's conversion object.
#include <gtest/gtest.h>

#include <string>

#include "decode/MLangRoute.h"

namespace {

TEST(MLangRoute, ConvertsISO2022JPFollowedByASCII) {
    std::u16string text = u"old";
    ASSERT_TRUE(ConvertISO2022JPByMLang("\x1B$BF|K\\\x1B(B Tokyo", &text));
    EXPECT_EQ(text, u"\u65E5\u672C Tokyo");
    // The final return to ASCII may be missing.
    ASSERT_TRUE(ConvertISO2022JPByMLang("\x1B$BF|K\\", &text));
    EXPECT_EQ(text, u"\u65E5\u672C");
}

TEST(MLangRoute, BrokenOrEmptyTextGivesNoText) {
    std::u16string text = u"old";
    EXPECT_FALSE(ConvertISO2022JPByMLang("\x1B$BF|K", &text));  // a character cut in half
    EXPECT_FALSE(ConvertISO2022JPByMLang("", &text));
    EXPECT_EQ(text, u"old");
    EXPECT_FALSE(ConvertISO2022JPByMLang("a", nullptr));
}

}  // namespace
