// Turns the debug log on for one test and collects its lines: the registry
// asks for debugger output only, and a log host takes that output.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "foundation/Text.h"
#include "log/DebugLog.h"
#include "platform/TestRegistry.h"

class LogCapture : public CDebugLogHost {
public:
    LogCapture() {
        EXPECT_EQ(platform::testing::SetRegistryDword(kKey, u"DebugLogType", 4), 0u);
        EXPECT_EQ(platform::testing::SetRegistryDword(kKey, u"DebugLog", 1), 0u);
        g_DebugLog.SetHost(this);
    }
    ~LogCapture() override {
        g_DebugLog.SetHost(nullptr);
        // Seen off once, so that the next test that turns it on reads its
        // own settings.
        platform::testing::SetRegistryDword(kKey, u"DebugLog", 0);
        g_DebugLog.Log(u"LogCapture", "off");
        platform::testing::DeleteRegistryKey(kKey);
    }

    void WriteDebuggerLine(std::u16string_view line) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.push_back(foundation::Utf16ToUtf8(line));
    }

    // Lines whose source is `source` and whose message is `message`.
    int Count(const std::string& source, const std::string& message) {
        std::lock_guard<std::mutex> lock(m_lock);
        const std::string tail = "," + source + "," + message + "\r\n";
        int n = 0;
        for (const std::string& line : m_lines)
            if (line.size() >= tail.size() &&
                line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                ++n;
        return n;
    }
    size_t Size() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines.size();
    }
    std::string All() {
        std::lock_guard<std::mutex> lock(m_lock);
        std::string all;
        for (const std::string& line : m_lines) all += line;
        return all;
    }

private:
    static constexpr char16_t kKey[] = u"Software\\Quellsoft\\Marl";
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};
