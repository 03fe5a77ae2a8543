// What the conversions write to the debug log. The log's switches are in
// HKEY_LOCAL_MACHINE, which all test processes of a wine session share, and
// other executables' log tests switch it meanwhile: these tests run only
// where the registry is this process's own (the posix build's .reg file).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/AnsiText.h"
#include "decode/MLangRoute.h"
#include "foundation/Text.h"
#include "log/DebugLog.h"
#include "platform/Platform.h"
#include "platform/TestRegistry.h"

namespace {

constexpr char16_t kLogKey[] = u"Software\\Quellsoft\\Marl";

class CaptureHost : public CDebugLogHost {
public:
    std::vector<std::string> lines;
    void WriteConsoleLine(std::u16string_view line) override {
        lines.push_back(foundation::Utf16ToUtf8(line));
    }
    void WriteDebuggerLine(std::u16string_view) override {}
};

class LogLines : public testing::Test {
protected:
    void SetUp() override {
        std::string registry;
        if (platform::PathSeparator() != u'/' ||
            platform::testing::SetRegistryDword(kLogKey, u"DebugLog", 1) != 0 ||
            !platform::GetEnvironment("PELLORI_REGISTRY", &registry))
            GTEST_SKIP() << "the registry is shared with other test processes";
        ASSERT_EQ(platform::testing::SetRegistryDword(kLogKey, u"DebugLogType", 2), 0u);
        g_DebugLog.SetHost(&m_host);
    }
    void TearDown() override {
        g_DebugLog.SetHost(nullptr);
        platform::testing::DeleteRegistryKey(kLogKey);
    }

    // The lines logged since the last call, each with its source file.
    std::vector<std::string> TakeLines() {
        std::vector<std::string> lines;
        lines.swap(m_host.lines);
        for (const std::string& line : lines)
            EXPECT_NE(line.find("CMimeMessage.cpp"), std::string::npos) << line;
        return lines;
    }

    static bool Contains(const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    CaptureHost m_host;
};

TEST_F(LogLines, ConvertUnicode) {
    char16_t buffer[4] = {};
    ASSERT_EQ(ConvertUnicode(buffer, 4, ""), 1);
    auto lines = TakeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Contains(lines, "[Info] CMimeMessage::ConvertUnicode 0 >= strText.length() "))
        << lines[0];

    ASSERT_EQ(ConvertUnicode(buffer, 2, "abc"), 0);
    lines = TakeLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(
        Contains(lines, "CMimeMessage::ConvertUnicode -> 0 == Util_ConvertMultiByteToWideChar"));
    EXPECT_TRUE(Contains(
        lines,
        "[ERROR] CMimeMessage::ConvertUnicode -> 0 == Util_ConvertMultiByteToWideChar [122]"))
        << lines[1];

    ASSERT_EQ(ConvertUnicode(buffer, 4, "abc"), 1);
    EXPECT_TRUE(TakeLines().empty());
}

TEST_F(LogLines, MLangRoute) {
    std::u16string text;
    ASSERT_TRUE(ConvertISO2022JPByMLang("\x1B$BF|K\\\x1B(B", &text));
    auto lines = TakeLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(Contains({lines[0]}, "pMLangConvCharset->Initialize"));
    EXPECT_TRUE(Contains({lines[1]}, "pMLangConvCharset->DoConversionToUnicode"));
    EXPECT_TRUE(Contains({lines[2]}, "ISO-2022-jp [\xE6\x97\xA5\xE6\x9C\xAC]")) << lines[2];

    // Broken text fails at the sizing call, which is not logged.
    EXPECT_FALSE(ConvertISO2022JPByMLang("\x1B$BF|K", &text));
    lines = TakeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Contains(lines, "pMLangConvCharset->Initialize"));
}

}  // namespace
