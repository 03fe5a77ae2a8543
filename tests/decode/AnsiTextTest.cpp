// The default route under the two code pages that matter most: Western
// (1252) and Korean (949), whose double-byte text is the commonest header
// text that is not ASCII.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DecodeTest.h"
#include "decode/AnsiText.h"
#include "platform/Platform.h"

using decodetest::Hex;

namespace {

struct ReadCase {
    std::string bytes;
    std::u16string want;
};

// The converted text as the callers read it: a zero-filled buffer of (byte
// length + 1) characters, terminated at the byte length.
std::u16string ReadThroughBuffer(const std::string& bytes, int* result) {
    std::vector<char16_t> buffer(bytes.size() + 1, u'\0');
    *result = ConvertUnicode(buffer.data(), static_cast<int>(buffer.size()), bytes);
    buffer[bytes.size()] = u'\0';
    return std::u16string(buffer.data());
}

void ExpectReads(const std::vector<ReadCase>& cases) {
    for (const ReadCase& c : cases) {
        int result = 0;
        const std::u16string got = ReadThroughBuffer(c.bytes, &result);
        EXPECT_EQ(result, 1) << "bytes " << Hex(c.bytes);
        EXPECT_EQ(got, c.want) << "bytes " << Hex(c.bytes) << ": got " << Hex(got) << ", want "
                               << Hex(c.want);
        std::u16string asString = u"unchanged";
        EXPECT_TRUE(ConvertUnicode(c.bytes, &asString));
        EXPECT_EQ(asString, c.want) << "string form, bytes " << Hex(c.bytes);
    }
}

class Acp1252 : public testing::Test {
protected:
    void SetUp() override {
        if (!decodetest::RunsUnder(1252))
            GTEST_SKIP() << "the ANSI code page is not 1252";
    }
};

class Acp949 : public testing::Test {
protected:
    void SetUp() override {
        if (!decodetest::RunsUnder(949))
            GTEST_SKIP() << "the ANSI code page is not 949";
    }
};

TEST_F(Acp1252, ConvertUnicodeReadsTheBytesInTheAnsiCodePage) {
    ExpectReads({
        {"Subject", u"Subject"},
        {"caf\xE9", u"caf\u00E9"},
        {"\x80 5", u"\u20AC 5"},
        {"\x81", u"\u0081"},  // undefined in 1252: read as is, never dropped
        {"\xC7\xD1\xB1\xDB", u"\u00C7\u00D1\u00B1\u00DB"},
    });
}

TEST_F(Acp949, ConvertUnicodeReadsTheBytesInTheAnsiCodePage) {
    ExpectReads({
        {"Subject", u"Subject"},
        {"\xC7\xD1\xB1\xDB", u"\uD55C\uAE00"},
        {"\x81\x41", u"\uAC02"},  // a character only 949 has, not EUC-KR
        {"a\xC7", u"a?"},         // a lead byte cut off at the end
    });
}

TEST_F(Acp1252, ConvertUnicodeOfEmptyTextSucceedsWithoutTouchingTheBuffer) {
    char16_t buffer[2] = {u'x', u'y'};
    EXPECT_EQ(ConvertUnicode(buffer, 2, std::string()), 1);
    EXPECT_EQ(buffer[0], u'x');
    std::u16string text = u"old";
    EXPECT_TRUE(ConvertUnicode(std::string(), &text));
    EXPECT_EQ(text, u"");
}

TEST_F(Acp1252, ConvertUnicodeFailsWhenTheBufferIsTooSmall) {
    char16_t buffer[3] = {};
    platform::SetLastError(0);
    EXPECT_EQ(ConvertUnicode(buffer, 2, "abc"), 0);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorInsufficientBuffer);
    // A count-only call is no conversion and may not pass for one.
    EXPECT_EQ(ConvertUnicode(nullptr, 0, "abc"), 0);
}

TEST_F(Acp1252, ConvertUnicodeKeepsTextAfterAZeroByte) {
    std::u16string text;
    ASSERT_TRUE(ConvertUnicode(std::string("a\0b", 3), &text));
    EXPECT_EQ(text, std::u16string(u"a\0b", 3));
}

TEST_F(Acp1252, MultiByteToWideCharCountsThenConverts) {
    EXPECT_EQ(Util_ConvertMultiByteToWideChar("caf\xE9", 4, nullptr, 0), 4);
    char16_t buffer[4] = {};
    EXPECT_EQ(Util_ConvertMultiByteToWideChar("caf\xE9", 4, buffer, 4), 4);
    EXPECT_EQ(std::u16string(buffer, 4), u"caf\u00E9");
    EXPECT_EQ(Util_ConvertMultiByteToWideChar("caf\xE9", 4, buffer, 3), 0);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorInsufficientBuffer);
    EXPECT_EQ(Util_ConvertMultiByteToWideChar(nullptr, 4, buffer, 4), 0);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
}

TEST_F(Acp1252, WideCharToMultiByteConvertsUpToAndWithTheTerminator) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // The length argument does not end the conversion; the terminator does.
    EXPECT_EQ(Util_ConvertWideCharToMultiByte(u"caf\u00E9", 1, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), std::string("caf\xE9\0", 5));
    EXPECT_EQ(buffer[5], 'x');
    EXPECT_EQ(Util_ConvertWideCharToMultiByte(u"\uD55C", 1, buffer, sizeof buffer), 2);
    EXPECT_EQ(std::string(buffer), "?");  // 1252 has no Hangul
}

TEST_F(Acp1252, WideCharToMultiByteFailsWhenTheBufferIsTooSmall) {
    char buffer[4];
    std::memset(buffer, 'x', sizeof buffer);
    platform::SetLastError(0);
    EXPECT_EQ(Util_ConvertWideCharToMultiByte(u"caf\u00E9", 4, buffer, 4), 0);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorInsufficientBuffer);
    EXPECT_EQ(std::string(buffer, 4), "xxxx");
    EXPECT_EQ(Util_ConvertWideCharToMultiByte(nullptr, 0, buffer, 4), 0);
}

TEST_F(Acp949, WideCharToMultiByteWritesDoubleByteText) {
    char buffer[8] = {};
    EXPECT_EQ(Util_ConvertWideCharToMultiByte(u"\uD55C\uAE00", 2, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), std::string("\xC7\xD1\xB1\xDB\0", 5));
    EXPECT_EQ(Util_ConvertWideCharToMultiByte(u"\uD55C\uAE00", 2, buffer, 4), 0);
}

}  // namespace
