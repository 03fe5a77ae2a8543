// Last error, ids, local time, output and the environment, in both builds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Platform.h"

namespace {

TEST(LastError, IsKeptPerThread) {
    // Starting and joining a thread may itself set the caller's last error,
    // so both threads check their value while the other one holds its own.
    std::atomic<int> stage{0};
    uint32_t seenByOther = 0;
    std::thread other([&] {
        platform::SetLastError(77);
        stage = 1;
        while (stage.load() != 2) std::this_thread::yield();
        seenByOther = platform::GetLastError();
        stage = 3;
    });
    while (stage.load() != 1) std::this_thread::yield();
    platform::SetLastError(1234);
    const uint32_t seenHere = platform::GetLastError();
    stage = 2;
    while (stage.load() != 3) std::this_thread::yield();
    const uint32_t seenHereAfter = platform::GetLastError();
    other.join();
    EXPECT_EQ(seenHere, 1234u);
    EXPECT_EQ(seenHereAfter, 1234u);
    EXPECT_EQ(seenByOther, 77u);
}

TEST(Process, IdsOfProcessAndThreads) {
    const uint32_t pid = platform::ProcessId();
    const uint32_t tid = platform::ThreadId();
    EXPECT_NE(pid, 0u);
    EXPECT_NE(tid, 0u);
    EXPECT_EQ(platform::ThreadId(), tid);
    uint32_t otherPid = 0;
    uint32_t otherTid = 0;
    std::thread other([&] {
        otherPid = platform::ProcessId();
        otherTid = platform::ThreadId();
    });
    other.join();
    EXPECT_EQ(otherPid, pid);
    EXPECT_NE(otherTid, tid);
}

// Days since 1970-01-01 of a civil date, to check the day of the week.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Milliseconds since 1970 of a local time read as if it were UTC.
int64_t AsMilliseconds(const platform::LocalTime& t) {
    const int64_t days = DaysFromCivil(t.year, t.month, t.day);
    return ((days * 24 + t.hour) * 60 + t.minute) * 60000 + t.second * 1000 + t.milliseconds;
}

int64_t UtcMillisecondsNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The local time is now in some zone: it differs from the UTC clock read
// around it by a zone offset (whole quarter hours, at most 14 hours either
// way) and by no more than the two clocks' granularity.
TEST(Time, LocalTimeIsNowInSomeZone) {
    constexpr int64_t kQuarterHour = 15 * 60000;
    constexpr int64_t kSlack = 2000;
    const int64_t before = UtcMillisecondsNow();
    const platform::LocalTime t = platform::GetLocalTime();
    const int64_t after = UtcMillisecondsNow();
    ASSERT_GE(t.month, 1);
    ASSERT_LE(t.month, 12);
    ASSERT_GE(t.day, 1);
    ASSERT_LE(t.day, 31);
    EXPECT_LE(t.hour, 23);
    EXPECT_LE(t.minute, 59);
    EXPECT_LE(t.second, 59);
    EXPECT_LE(t.milliseconds, 999);
    // 1970-01-01 was a Thursday (4); Sunday is 0 as in SYSTEMTIME.
    const int64_t days = DaysFromCivil(t.year, t.month, t.day);
    EXPECT_EQ(t.dayOfWeek, static_cast<uint16_t>(((days % 7) + 11) % 7));

    // The zone offset lies in [local - after, local - before], give or take
    // the slack; the nearest quarter hour to that range must lie in it.
    const int64_t local = AsMilliseconds(t);
    const int64_t lowest = local - after - kSlack;
    const int64_t highest = local - before + kSlack;
    const int64_t middle = (lowest + highest) / 2;
    const int64_t offset =
        (middle >= 0 ? middle + kQuarterHour / 2 : middle - kQuarterHour / 2) / kQuarterHour *
        kQuarterHour;
    EXPECT_GE(offset, lowest) << "local " << local << ", UTC " << before << ".." << after;
    EXPECT_LE(offset, highest) << "local " << local << ", UTC " << before << ".." << after;
    EXPECT_LE(offset, 14 * 60 * 60000);
    EXPECT_GE(offset, -14 * 60 * 60000);
}

TEST(Output, ConsoleAndDebuggerTakeAnyText) {
    // Where the text goes is the log's concern; here it must simply be
    // written without harm, whatever it holds.
    ::testing::internal::CaptureStdout();
    platform::WriteConsole(u"console \uD55C\uAE00 \xD800 line\r\n");
    platform::WriteConsole(u"");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("console \xED\x95\x9C\xEA\xB8\x80 "), std::string::npos) << out;
    platform::SetLastError(1234);
    platform::OutputDebugString(u"debugger \uD55C line\r\n");
    platform::OutputDebugString(u"");
    platform::WriteConsole(u"\r\n");
    EXPECT_EQ(platform::GetLastError(), 1234u);
    // Output keeps the caller's last error, so a log line cannot change it.
}

TEST(Environment, ReadsVariables) {
    std::string value;
    EXPECT_FALSE(platform::GetEnvironment("PELLORI_SURELY_UNSET_VARIABLE", &value));
    EXPECT_FALSE(platform::GetEnvironment("", &value));
    EXPECT_FALSE(platform::GetEnvironment(nullptr, &value));
    EXPECT_TRUE(platform::GetEnvironment("PATH", &value));
    EXPECT_FALSE(value.empty());
}

TEST(Paths, TempFolderAndBuildPaths) {
    const std::u16string temp = platform::TempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), platform::PathSeparator());
    EXPECT_TRUE(platform::PathExists(temp));
    const std::u16string native = platform::BuildPathToNative("/usr/share/x.txt");
    if (platform::PathSeparator() == u'\\') {
        EXPECT_EQ(native, u"Z:\\usr\\share\\x.txt");
    } else {
        EXPECT_EQ(native, u"/usr/share/x.txt");
    }
    EXPECT_TRUE(platform::Is64BitWindows());
}

}  // namespace
