// Registry reads through the platform layer, with values set up by the test:
// the .reg stand-in natively, the real registry under wine.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/Text.h"
#include "platform/Platform.h"
#include "platform/TestRegistry.h"

namespace {

using platform::RegistryKey;
namespace testreg = platform::testing;

// Each test writes under a key of its own, named after the test and the
// process, so runs beside each other never meet.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_parent = u"Software\\Pellori Tests\\" + foundation::Utf8ToUtf16(foundation::Format(
                                                      "platform-%u", platform::ProcessId()));
        m_key = m_parent + u"\\" + foundation::Utf8ToUtf16(info->name());
        ASSERT_EQ(testreg::DeleteRegistryKey(m_key), 0u);
    }
    void TearDown() override { testreg::DeleteRegistryKey(m_parent); }

    std::u16string m_parent;
    std::u16string m_key;
};

TEST_F(RegistryTest, ReadsNumbersAndTextsAsWindowsReportsThem) {
    ASSERT_EQ(testreg::SetRegistryDword(m_key, u"DebugLog", 1), 0u);
    ASSERT_EQ(testreg::SetRegistryString(m_key, u"DebugLogPath", u"C:\\logs"), 0u);
    for (bool wow64 : {true, false}) {
        SCOPED_TRACE(wow64 ? "KEY_WOW64_64KEY" : "KEY_READ");
        RegistryKey key;
        ASSERT_EQ(key.Open(m_key, wow64), 0u);
        uint32_t number = 0;
        EXPECT_EQ(key.QueryDword(u"DebugLog", &number), 0u);
        EXPECT_EQ(number, 1u);

        uint32_t type = 0;
        uint32_t cb = 0;
        EXPECT_EQ(key.QueryValue(u"DebugLog", &type, nullptr, &cb), 0u);
        EXPECT_EQ(type, platform::kRegDword);
        EXPECT_EQ(cb, 4u);

        // The size of a text counts its terminator: 7 characters, 16 bytes.
        EXPECT_EQ(key.QueryValue(u"DebugLogPath", &type, nullptr, &cb), 0u);
        EXPECT_EQ(type, platform::kRegSz);
        EXPECT_EQ(cb, 16u);
        std::u16string text;
        EXPECT_EQ(key.QueryString(u"DebugLogPath", &text), 0u);
        EXPECT_EQ(text, u"C:\\logs");
    }
}

TEST_F(RegistryTest, ShortBufferGivesMoreDataAndTheSizeNeeded) {
    ASSERT_EQ(testreg::SetRegistryDword(m_key, u"DebugLogMaxSize", 100), 0u);
    RegistryKey key;
    ASSERT_EQ(key.Open(m_key, true), 0u);
    unsigned char buffer[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    uint32_t cb = 2;
    EXPECT_EQ(key.QueryValue(u"DebugLogMaxSize", nullptr, buffer, &cb), platform::kErrorMoreData);
    EXPECT_EQ(cb, 4u);
    cb = 4;
    EXPECT_EQ(key.QueryValue(u"DebugLogMaxSize", nullptr, buffer, &cb), 0u);
    EXPECT_EQ(buffer[0], 100);
    EXPECT_EQ(buffer[1], 0);
    // A data pointer without a size is refused.
    EXPECT_EQ(key.QueryValue(u"DebugLogMaxSize", nullptr, buffer, nullptr),
              platform::kErrorInvalidParameter);
}

TEST_F(RegistryTest, MissingKeysAndValuesAreNotFound) {
    ASSERT_EQ(testreg::SetRegistryDword(m_key, u"DebugLog", 1), 0u);
    RegistryKey key;
    EXPECT_EQ(key.Open(m_key + u"\\Absent", true), platform::kErrorFileNotFound);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
    uint32_t number = 7;
    EXPECT_EQ(key.QueryDword(u"DebugLog", &number), platform::kErrorInvalidHandle);
    EXPECT_EQ(number, 7u);

    // A key exists as the parent of the keys beneath it.
    EXPECT_EQ(key.Open(m_parent, true), 0u);
    ASSERT_EQ(key.Open(m_key, true), 0u);
    EXPECT_EQ(key.QueryDword(u"DebugLogType", &number), platform::kErrorFileNotFound);
    EXPECT_EQ(number, 7u);
    std::u16string text = u"kept";
    EXPECT_EQ(key.QueryString(u"", &text), platform::kErrorFileNotFound);
    EXPECT_EQ(text, u"kept");
}

TEST_F(RegistryTest, KeysAndNamesIgnoreCase) {
    ASSERT_EQ(testreg::SetRegistryDword(m_key, u"DebugLog", 1), 0u);
    RegistryKey key;
    ASSERT_EQ(key.Open(foundation::AsciiUpper(m_key), true), 0u);
    uint32_t number = 0;
    EXPECT_EQ(key.QueryDword(u"debuglog", &number), 0u);
    EXPECT_EQ(number, 1u);
    // A trailing separator names the same key.
    EXPECT_EQ(key.Open(m_key + u"\\", true), 0u);
}

TEST_F(RegistryTest, ChangesAreSeenByTheNextOpen) {
    ASSERT_EQ(testreg::SetRegistryDword(m_key, u"DebugLog", 1), 0u);
    RegistryKey key;
    uint32_t number = 0;
    ASSERT_EQ(key.Open(m_key, true), 0u);
    ASSERT_EQ(key.QueryDword(u"DebugLog", &number), 0u);
    EXPECT_EQ(number, 1u);

    ASSERT_EQ(testreg::SetRegistryDword(m_key, u"DebugLog", 0), 0u);
    ASSERT_EQ(key.Open(m_key, true), 0u);
    ASSERT_EQ(key.QueryDword(u"DebugLog", &number), 0u);
    EXPECT_EQ(number, 0u);

    ASSERT_EQ(testreg::DeleteRegistryValue(m_key, u"DebugLog"), 0u);
    ASSERT_EQ(key.Open(m_key, true), 0u);
    EXPECT_EQ(key.QueryDword(u"DebugLog", &number), platform::kErrorFileNotFound);
    // Deleting what is gone already succeeds.
    EXPECT_EQ(testreg::DeleteRegistryValue(m_key, u"DebugLog"), 0u);

    ASSERT_EQ(testreg::DeleteRegistryKey(m_key), 0u);
    EXPECT_EQ(key.Open(m_key, true), platform::kErrorFileNotFound);
    EXPECT_EQ(testreg::DeleteRegistryKey(m_key), 0u);
}

TEST_F(RegistryTest, RawValuesComeBackAsStored) {
    // A text stored without its terminator (8 bytes "C:\x"): the reader gets
    // a NUL after it when there is room, and the size stays 8.
    const std::string unterminated("C\0:\0\\\0x\0", 8);
    ASSERT_EQ(testreg::SetRegistryValue(m_key, u"InstallPath", platform::kRegSz, unterminated), 0u);
    const std::string binary("\x01\x02\x00\xFF", 4);
    ASSERT_EQ(testreg::SetRegistryValue(m_key, u"Blob", platform::kRegBinary, binary), 0u);
    // A 2-byte value where a 4-byte number is expected.
    ASSERT_EQ(testreg::SetRegistryValue(m_key, u"Short", platform::kRegBinary,
                                        std::string("\x05\x00", 2)),
              0u);
    ASSERT_EQ(testreg::SetRegistryString(m_key, u"", u"default text"), 0u);

    RegistryKey key;
    ASSERT_EQ(key.Open(m_key, true), 0u);
    unsigned char buffer[20];
    std::memset(buffer, 0xAA, sizeof buffer);
    uint32_t type = 0;
    uint32_t cb = sizeof buffer;
    ASSERT_EQ(key.QueryValue(u"InstallPath", &type, buffer, &cb), 0u);
    EXPECT_EQ(type, platform::kRegSz);
    EXPECT_EQ(cb, 8u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), unterminated);
    EXPECT_EQ(buffer[8], 0);
    EXPECT_EQ(buffer[9], 0);
    std::u16string text;
    EXPECT_EQ(key.QueryString(u"InstallPath", &text), 0u);
    EXPECT_EQ(text, u"C:\\x");

    cb = sizeof buffer;
    ASSERT_EQ(key.QueryValue(u"Blob", &type, buffer, &cb), 0u);
    EXPECT_EQ(type, platform::kRegBinary);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), cb), binary);

    uint32_t number = 0;
    cb = 2;
    EXPECT_EQ(key.QueryValue(u"Short", nullptr, nullptr, &cb), 0u);
    EXPECT_EQ(cb, 2u);

    EXPECT_EQ(key.QueryString(u"", &text), 0u);
    EXPECT_EQ(text, u"default text");
    EXPECT_EQ(key.QueryDword(u"Short", &number), 0u);
    EXPECT_EQ(number, 5u);
}

TEST_F(RegistryTest, OddNamesNeverCrash) {
    ASSERT_EQ(testreg::SetRegistryDword(m_key, u"DebugLog", 1), 0u);
    RegistryKey key;
    // A NUL would cut the name short and name another key or value.
    EXPECT_EQ(key.Open(m_key + std::u16string(1, u'\0') + u"x", true),
              platform::kErrorFileNotFound);
    // Longer than a key name may be: not found natively, 87 under wine.
    EXPECT_NE(key.Open(m_key + u"\\" + std::u16string(300, u'k'), true), 0u);
    EXPECT_FALSE(key.QueryDword(u"DebugLog", nullptr) == 0);
    // A leading separator is a bad path to RegOpenKeyExW.
    EXPECT_EQ(key.Open(u"\\" + m_key, true), platform::kErrorBadPathname);
    ASSERT_EQ(key.Open(m_key, true), 0u);
    uint32_t number = 0;
    EXPECT_EQ(key.QueryDword(std::u16string(u"DebugLog\0x", 10), &number),
              platform::kErrorFileNotFound);
    EXPECT_EQ(key.QueryDword(std::u16string(5000, u'n'), &number), platform::kErrorFileNotFound);
    EXPECT_EQ(key.QueryDword(u"\xD55C\xAE00", &number), platform::kErrorFileNotFound);
}

}  // namespace
