#include <gtest/gtest.h>

#include <string>

#include "CodecTestSupport.h"
#include "mime/MimeString.h"

using codectest::Show;

namespace {

// Reduces a comparison result to -1, 0 or 1, so the tests depend on its sign and not its size: for
// -7 this is 0 - 1.
int sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(MimeString, CaseInsensitiveComparison) {
    struct Case {
        std::string a;
        std::string b;
        int want;       // sign of Strcasecmp
        std::size_t n;  // for Strncasecmp
        int wantN;
    } const cases[] = {
        {"", "", 0, 5, 0},
        {"Base64", "BASE64", 0, 6, 0},
        {"quoted-printable", "Quoted-Printable", 0, 3, 0},
        {"abc", "abd", -1, 2, 0},
        {"abd", "ABC", 1, 3, 1},
        {"ab", "abc", -1, 2, 0},
        {"abc", "ab", 1, 3, 1},
        {"\xe9", "\xc9", 1, 1, 1},  // bytes above 0x7F are not letters here
        {"[", "a", -1, 1, -1},      // '[' sorts before 'a', as after lower-casing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(mime::Strcasecmp(c.a, c.b)), c.want)
            << "Strcasecmp(" << Show(c.a) << ", " << Show(c.b) << ")";
        EXPECT_EQ(sign(mime::Strncasecmp(c.a, c.b, c.n)), c.wantN)
            << "Strncasecmp(" << Show(c.a) << ", " << Show(c.b) << ", " << c.n << ")";
    }
}

TEST(MimeString, UpperCasingTouchesAsciiLettersOnly) {
    std::string text = "iso-2022-jp \xe9t\xe9 [z]";
    mime::convertToUpperCase(text);
    EXPECT_EQ(text, "ISO-2022-JP \xe9T\xe9 [Z]");
    EXPECT_EQ(mime::lowerCased("MiXeD-\xC9"), "mixed-\xC9");
}

TEST(MimeString, FindGivesNposWhenAbsent) {
    EXPECT_EQ(std::string("abc").find("x"), mime::npos);
    EXPECT_EQ(mime::findNoCase("Subject: =?ISO-2022-JP?B?x?=", "iso-2022-jp"), 11u);
    EXPECT_EQ(mime::findNoCase("abcABC", "abc", 1), 3u);
    EXPECT_EQ(mime::findNoCase("abc", "abcd"), mime::npos);
    EXPECT_EQ(mime::findNoCase("abc", "", 3), 3u);
    EXPECT_EQ(mime::findNoCase("abc", "", 4), mime::npos);
    // A start of the word that breaks off, then the word; one at the very end.
    EXPECT_EQ(mime::findNoCase("boundary=chaCHARSETx", "charset"), 12u);
    EXPECT_EQ(mime::findNoCase("x-Quoted-Printabl", "QUOTED-PRINTABLE"), mime::npos);
    EXPECT_EQ(mime::findNoCase("7bit base64", "BASE64"), 5u);
    // Bytes beyond ASCII match only themselves.
    EXPECT_EQ(mime::findNoCase("\xC9t\xE9", "\xE9"), 2u);
}

}  // namespace
