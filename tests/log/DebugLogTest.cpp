// The log object: registry switches, outputs, files, records and rollover.
// Each test uses a log object of its own (the process-wide one is left
// alone), with a pinned clock and captured console and debugger outputs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Text.h"
#include "log/DebugLog.h"
#include "log/LogRecord.h"
#include "platform/Platform.h"
#include "platform/TestRegistry.h"
#include "support/TestSupport.h"

namespace {

using foundation::Format;
using foundation::Utf16ToUtf8;
using foundation::Utf8ToUtf16;
namespace reg = platform::testing;

// Drives CDebugLog through registry values under this key and checks where each line ends up: in a
// log file, on the console or at the debugger. Each test sets the values, calls Log, then compares
// the captured lines and the records read back from the file with a line built by Expected. A log
// object keeps the settings it has read while it stays on, so tests that need several
// configurations make a new object with NewLog. The key is removed before and after each test,
// because all of them share it.
constexpr char16_t kKey[] = u"Software\\Quellsoft\\Marl";

// Stands in for the clock and the two line outputs. With a fixed time a whole line can be
// compared, and the vectors keep the lines in the order they were written.
class CaptureHost : public CDebugLogHost {
public:
    // 19 December 2026, 14:30:05.
    platform::LocalTime now{2026, 12, 6, 19, 14, 30, 5, 0};
    std::vector<std::u16string> console;
    std::vector<std::u16string> debugger;

    // The time stands still until a test changes now, as the rollover test does to reach the next
    // day.
    platform::LocalTime LocalTime() override { return now; }
    void WriteConsoleLine(std::u16string_view line) override { console.emplace_back(line); }
    void WriteDebuggerLine(std::u16string_view line) override { debugger.emplace_back(line); }
};

// Gives each test its own log object, module name and folder, and remembers the folders so that
// TearDown can delete the log files in them.
class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Values left by a run that was cut short would otherwise switch the log on or change its
        // outputs.
        reg::DeleteRegistryKey(kKey);
        // The process ID in the module name keeps test processes that run at the same time out of
        // each other's files, which matters most in the shared default folder.
        m_module = Utf8ToUtf16(Format("LogTest%u", platform::ProcessId()));
        m_folder = FreshFolder();
        m_log = NewLog();
    }
    void TearDown() override {
        reg::DeleteRegistryKey(kKey);
        for (const std::u16string& folder : m_folders) {
            // Counters 0 to 3 on both dates cover the files the tests create; the rollover test
            // goes up to 0002 and writes one file dated the 20th.
            for (uint32_t counter = 0; counter < 4; ++counter) {
                platform::DeleteFile(FileName(folder, counter));
                platform::DeleteFile(FileName(folder, counter, "20261220"));
            }
        }
    }

    // Host and module name are set before the first Log, so no line reaches the real outputs or a
    // file under another name. The log keeps a pointer to m_host.
    std::unique_ptr<CDebugLog> NewLog() {
        auto log = std::make_unique<CDebugLog>();
        log->SetHost(&m_host);
        log->SetModuleName(m_module.c_str());
        return log;
    }

    // A new folder as the registry names it: without a trailing separator.
    std::u16string FreshFolder() {
        std::u16string folder = testsupport::NewTempFolder();
        // The log and FileName each put a separator after the folder, so one left here would be
        // doubled.
        folder.pop_back();
        m_folders.push_back(folder);
        return folder;
    }

    // The type is a bit mask: 1 is the file, 2 the console, 4 the debugger. A failed ASSERT here
    // returns from this helper only, and the test that called it goes on.
    void TurnOn(uint32_t type, const std::u16string& folder) {
        ASSERT_EQ(reg::SetRegistryDword(kKey, u"DebugLog", 1), 0u);
        ASSERT_EQ(reg::SetRegistryDword(kKey, u"DebugLogType", type), 0u);
        ASSERT_EQ(reg::SetRegistryString(kKey, u"DebugLogPath", folder), 0u);
    }

    std::u16string FileName(const std::u16string& folder, uint32_t counter,
                            const char* date = "20261219") const {
        // For process 1234 and counter 0 this gives LogTest1234_20261219_0000.log in the folder.
        return folder + platform::PathSeparator() + m_module +
               Utf8ToUtf16(Format("_%s_%04u.log", date, counter));
    }

    // The lines of a log file; fails the test when the file is damaged.
    static std::vector<std::string> Lines(const std::u16string& path) {
        std::string bytes;
        // A missing file gives the same empty result as a file without records, so a test that
        // must tell them apart also calls PathExists.
        if (!testsupport::ReadWholeFile(path, &bytes))
            return {};
        debuglog::LogFileLines got = debuglog::ReadLogRecords(bytes);
        // Damage is recorded as a failure, but the lines read are still returned so that the
        // caller's comparison shows them.
        EXPECT_TRUE(got.complete) << Utf16ToUtf8(path) << " damaged at " << got.goodBytes;
        return got.lines;
    }

    // The line as it should be written at the pinned time (UTF-16).
    static std::u16string Expected(const char* source, const char* message) {
        // 14:30:05 on 19 December is written as "1219 PM 02:30:05". The thread ID is that of the
        // caller, so the result fits only lines logged on the same thread.
        return Utf8ToUtf16(Format("1219 PM 02:30:05,PID=%05u,TID=%05u,%s,%s\r\n",
                                  platform::ProcessId(), platform::ThreadId(), source, message));
    }
    // Files hold lines in the ANSI code page, while the console and debugger outputs receive
    // UTF-16.
    static std::string Ansi(const std::u16string& line) {
        std::string bytes;
        EXPECT_EQ(platform::WideToMultiByte(platform::kCpAcp, line, &bytes), 0u);
        return bytes;
    }

    // Declared before m_log, so it is destroyed after the log object that points to it.
    CaptureHost m_host;
    std::u16string m_module;
    std::u16string m_folder;
    std::unique_ptr<CDebugLog> m_log;
    std::vector<std::u16string> m_folders;  // their log files are removed after the test
};

TEST_F(DebugLogTest, OffUnlessDebugLogIsExactlyOne) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
    };
    const std::u16string folder = m_folder;
    // Sets all three outputs and a valid folder, so that the DebugLog value alone decides whether
    // a line appears.
    auto others = [&] {
        reg::SetRegistryDword(kKey, u"DebugLogType", 7);
        reg::SetRegistryString(kKey, u"DebugLogPath", folder);
    };
    const Case cases[] = {
        {"no key", [] {}},
        {"key without DebugLog", others},
        {"DebugLog 0",
         [&] {
             others();
             reg::SetRegistryDword(kKey, u"DebugLog", 0);
         }},
        {"DebugLog 2",
         [&] {
             others();
             reg::SetRegistryDword(kKey, u"DebugLog", 2);
         }},
        {"DebugLog of 8 bytes",
         [&] {
             others();
             // The first four bytes read as 1 in little-endian order, so a reader that ignored the
             // size or type of the value would switch the log on.
             reg::SetRegistryValue(kKey, u"DebugLog", platform::kRegBinary,
                                   std::string("\x01\0\0\0\0\0\0\0", 8));
         }},
    };
    for (const Case& c : cases) {
        reg::DeleteRegistryKey(kKey);
        c.setUp();
        // Log must leave the caller's last error alone even when it writes nothing.
        platform::SetLastError(4321);
        m_log->Log(u"DebugLogTest.cpp", "not %s", "logged");
        EXPECT_EQ(platform::GetLastError(), 4321u) << c.what;
        EXPECT_TRUE(m_host.console.empty()) << c.what;
        EXPECT_TRUE(m_host.debugger.empty()) << c.what;
        EXPECT_FALSE(platform::PathExists(FileName(m_folder, 0))) << c.what;
    }
}

TEST_F(DebugLogTest, RecordsReadBackAsTheLines) {
    TurnOn(1 | 2, m_folder);
    platform::SetLastError(1234);
    // The source is cut to its file name. This path uses backslashes and the later one forward
    // slashes, and both must work.
    m_log->Log(u"C:\\src\\message\\CMimeMessage.cpp", "[Error] %s %d", "NULL == pMimeInfo", 7);
    // The module name is set once; the second write opens an existing file,
    // which sets a last error of its own.
    m_log->SetModuleName(u"Other");
    m_log->Log(u"src/records/MimeInfo.cpp", "caf\xc3\xa9 %u", 42u);
    EXPECT_EQ(platform::GetLastError(), 1234u);

    const std::u16string first = Expected("CMimeMessage.cpp", "[Error] NULL == pMimeInfo 7");
    const std::u16string second = Expected("MimeInfo.cpp", "caf\xc3\xa9 42");
    // Both lines are looked for under the first module name, which shows that the second
    // SetModuleName had no effect.
    const std::vector<std::string> lines = Lines(FileName(m_folder, 0));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], Ansi(first));
    EXPECT_EQ(lines[1], Ansi(second));
    EXPECT_EQ(m_host.console, (std::vector<std::u16string>{first, second}));
    EXPECT_TRUE(m_host.debugger.empty());
}

TEST_F(DebugLogTest, OutputsByType) {
    struct Case {
        uint32_t type;
        bool file, console, debugger;
    };
    // Types 6 and 7 combine the bits, and 8 sets none of the three known ones, so its line goes
    // nowhere.
    const Case cases[] = {
        {1, true, false, false}, {2, false, true, false}, {4, false, false, true},
        {6, false, true, true},  {7, true, true, true},   {8, false, false, false},
    };
    for (const Case& c : cases) {
        const std::u16string folder = FreshFolder();
        reg::DeleteRegistryKey(kKey);
        TurnOn(c.type, folder);
        m_host.console.clear();
        m_host.debugger.clear();
        // A new object per case is needed because one that is already on would keep the earlier
        // folder.
        NewLog()->Log(u"DebugLogTest.cpp", "type %u", c.type);

        const std::u16string want = Expected("DebugLogTest.cpp", Format("type %u", c.type).c_str());
        const std::vector<std::string> lines = Lines(FileName(folder, 0));
        // The lines alone cannot show that no file was made, since Lines returns nothing for a
        // missing file and for an empty one.
        EXPECT_EQ(platform::PathExists(FileName(folder, 0)), c.file) << "type " << c.type;
        EXPECT_EQ(lines, c.file ? std::vector<std::string>{Ansi(want)} : std::vector<std::string>{})
            << "type " << c.type;
        EXPECT_EQ(m_host.console,
                  c.console ? std::vector<std::u16string>{want} : std::vector<std::u16string>{})
            << "type " << c.type;
        EXPECT_EQ(m_host.debugger,
                  c.debugger ? std::vector<std::u16string>{want} : std::vector<std::u16string>{})
            << "type " << c.type;
    }
}

TEST_F(DebugLogTest, RollsOverAtMaxSizeAndSearchesFromZero) {
    TurnOn(1, m_folder);
    ASSERT_EQ(reg::SetRegistryDword(kKey, u"DebugLogMaxSize", 100), 0u);
    const std::u16string file0 = FileName(m_folder, 0);
    const std::u16string file1 = FileName(m_folder, 1);
    auto line = [](const std::string& message) { return Ansi(Expected("r.cpp", message.c_str())); };
    // A first record of exactly 100 bytes: the file is then full, not below.
    const size_t bare = line("").size() + 4;
    // bare is a record with an empty message: the line plus 4 bytes that each record adds. With
    // five-digit IDs that is 45 + 4 = 49, leaving 51 bytes of fill.
    ASSERT_LT(bare + 10, 100u);
    const std::string fill(100 - bare, 'f');
    // Keeps one short record below 75 bytes, so that 0001 still has room after record 2.
    ASSERT_LT(2 * (line("record 2").size() + 4), 150u);

    // The first record fills 0000 to exactly 100, so record 2 opens 0001. With five-digit IDs that
    // file holds 57 bytes and then, with record 3, 114, which sends record 4 to 0002. A record may
    // thus carry a file past the maximum; only the size before the write counts.
    m_log->Log(u"r.cpp", "%s", fill.c_str());
    m_log->Log(u"r.cpp", "record 2");
    m_log->Log(u"r.cpp", "record 3");  // 0001 is below 100 bytes and takes it
    m_log->Log(u"r.cpp", "record 4");
    EXPECT_EQ(Lines(file0), (std::vector<std::string>{line(fill)}));
    EXPECT_EQ(Lines(file1), (std::vector<std::string>{line("record 2"), line("record 3")}));
    EXPECT_EQ(Lines(FileName(m_folder, 2)), (std::vector<std::string>{line("record 4")}));

    // Every write starts at 0000 again: a file that has room takes the record.
    ASSERT_TRUE(testsupport::WriteWholeFile(file0, ""));
    m_log->Log(u"r.cpp", "record 5");
    EXPECT_EQ(Lines(file0), (std::vector<std::string>{line("record 5")}));

    // A new day starts a new series.
    m_host.now.day = 20;
    m_log->Log(u"r.cpp", "next day");
    const std::vector<std::string> next = Lines(FileName(m_folder, 0, "20261220"));
    ASSERT_EQ(next.size(), 1u);
    // Expected has 1219 built in, so only the month and day are compared here.
    EXPECT_EQ(next[0].substr(0, 4), "1220");
    EXPECT_TRUE(m_host.debugger.empty());
}

TEST_F(DebugLogTest, MaxSizeZeroSendsLinesToTheDebugger) {
    TurnOn(1, m_folder);
    ASSERT_EQ(reg::SetRegistryDword(kKey, u"DebugLogMaxSize", 0), 0u);
    m_log->Log(u"DebugLogTest.cpp", "nowhere to go");
    // No file is smaller than 0 bytes, so none can take the record. The line goes to the debugger
    // although type 1 does not ask for that output.
    EXPECT_EQ(m_host.debugger,
              (std::vector<std::u16string>{Expected("DebugLogTest.cpp", "nowhere to go")}));
    EXPECT_FALSE(platform::PathExists(FileName(m_folder, 0)));
}

TEST_F(DebugLogTest, LongSourceNameIsOverflow) {
    TurnOn(1, m_folder);
    // The name without its folder has 66 + 4 = 70 characters and is replaced by "Overflow", while
    // 63 characters are kept whole. The message is logged in both cases.
    const std::u16string path = u"C:\\src\\" + std::u16string(66, u'n') + u".cpp";
    m_log->Log(path.c_str(), "long name");
    m_log->Log((u"C:\\src\\" + std::u16string(63, u'n')).c_str(), "fits");
    EXPECT_EQ(Lines(FileName(m_folder, 0)),
              (std::vector<std::string>{Ansi(Expected("Overflow", "long name")),
                                        Ansi(Expected(std::string(63, 'n').c_str(), "fits"))}));
}

TEST_F(DebugLogTest, LongMessageIsCutWithNotice) {
    TurnOn(1, m_folder);
    m_log->Log(u"DebugLogTest.cpp", "%s", std::string(5000, 'x').c_str());
    // The cut message has 3999 characters in all: 3976 of the original followed by the 23 of the
    // notice.
    const std::string want = Ansi(Expected(
        "DebugLogTest.cpp", (std::string(3999 - 23, 'x') + "Log Message Too Long...").c_str()));
    EXPECT_EQ(Lines(FileName(m_folder, 0)), std::vector<std::string>{want});
}

// Under a double-byte code page a line of 4095 characters can take twice as
// many bytes; the record still holds a line (cut further), not nothing.
// Runs where the ANSI code page is 949 or can be made so (the test_log_949
// entry starts the process under it).
TEST_F(DebugLogTest, DoubleByteLineIsCutToFitARecord) {
    const uint32_t codePage = platform::AnsiCodePage();
    if (codePage != 949 && !reg::SetAnsiCodePage(949)) {
        GTEST_SKIP() << "ANSI code page " << codePage << " and cannot be 949 here";
    }
    TurnOn(1, m_folder);
    std::string hangul;
    // 3000 syllables become 6000 bytes in code page 949, more than the 4095 a line may take in a
    // record.
    for (int i = 0; i < 3000; ++i) hangul += "\xed\x95\x9c";  // U+D55C, two bytes in 949
    m_log->Log(u"k.cpp", "%s", hangul.c_str());
    // Reset right after the log call and ahead of the assertions, because a failed ASSERT leaves
    // the test at once and would carry code page 949 into later tests.
    if (codePage != 949)
        reg::SetAnsiCodePage(0);

    const std::vector<std::string> lines = Lines(FileName(m_folder, 0));
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    EXPECT_LE(line.size(), 4095u);
    // The lower bound makes sure that no more is cut than the limit needs.
    EXPECT_GT(line.size(), 4000u);
    // Removes the CRLF that Expected puts after the empty message. The prefix is plain ASCII, so
    // its character count is also its byte count.
    const std::string prefix =
        Ansi(Expected("k.cpp", "")).substr(0, Expected("k.cpp", "").size() - 2);
    const std::string notice = "Log Message Too Long...\r\n";
    ASSERT_GT(line.size(), prefix.size() + notice.size());
    EXPECT_EQ(line.substr(0, prefix.size()), prefix);
    EXPECT_EQ(line.substr(line.size() - notice.size()), notice);
    const std::string middle =
        line.substr(prefix.size(), line.size() - prefix.size() - notice.size());
    // want grows by whole two-byte characters, so a cut through the middle of a syllable gives an
    // odd length and the comparison fails.
    std::string want;
    while (want.size() < middle.size()) want += "\xc7\xd1";  // U+D55C in 949
    EXPECT_EQ(middle, want);
    EXPECT_TRUE(m_host.debugger.empty());
}

TEST_F(DebugLogTest, PathChangesOnlyAfterOffAndOnAgain) {
    const std::u16string second = FreshFolder();
    TurnOn(1, m_folder);
    m_log->Log(u"p.cpp", "one");
    // The log is on and has its path, so "two" still goes to the first folder.
    ASSERT_EQ(reg::SetRegistryString(kKey, u"DebugLogPath", second), 0u);
    m_log->Log(u"p.cpp", "two");

    // A key that cannot be opened is not "off": the settings stay.
    reg::DeleteRegistryKey(kKey);
    m_log->Log(u"p.cpp", "lost: no key");
    // The registry now names the second folder, but the object never saw DebugLog off, so "three"
    // goes to the first folder too.
    TurnOn(1, second);
    m_log->Log(u"p.cpp", "three");

    ASSERT_EQ(reg::SetRegistryDword(kKey, u"DebugLog", 0), 0u);
    // This line is dropped, and it is the call that meets the log switched off. The next one finds
    // it on again and takes the path anew, so "four" reaches the second folder.
    m_log->Log(u"p.cpp", "lost: off");
    ASSERT_EQ(reg::SetRegistryDword(kKey, u"DebugLog", 1), 0u);
    m_log->Log(u"p.cpp", "four");

    EXPECT_EQ(
        Lines(FileName(m_folder, 0)),
        (std::vector<std::string>{Ansi(Expected("p.cpp", "one")), Ansi(Expected("p.cpp", "two")),
                                  Ansi(Expected("p.cpp", "three"))}));
    EXPECT_EQ(Lines(FileName(second, 0)),
              std::vector<std::string>{Ansi(Expected("p.cpp", "four"))});
}

TEST_F(DebugLogTest, DefaultFolderWhenPathIsMissingOrEmpty) {
    // The separator is added even after the default folder's own.
    const std::u16string folder =
        platform::PathSeparator() == u'\\' ? u"C:\\" : platform::TempFolder();
    for (bool empty : {false, true}) {
        reg::DeleteRegistryKey(kKey);
        ASSERT_EQ(reg::SetRegistryDword(kKey, u"DebugLog", 1), 0u);
        if (empty) {
            ASSERT_EQ(reg::SetRegistryString(kKey, u"DebugLogPath", u""), 0u);
        }
        const std::u16string name = FileName(folder, 0);
        // The default folder is not the test's own, so a leftover file of this name would add
        // lines to the one expected.
        platform::DeleteFile(name);
        NewLog()->Log(u"d.cpp", "default");
        EXPECT_EQ(Lines(name), std::vector<std::string>{Ansi(Expected("d.cpp", "default"))})
            << Utf16ToUtf8(name) << (empty ? " (empty DebugLogPath)" : " (no DebugLogPath)");
        platform::DeleteFile(name);
    }
}

// The log writes with read sharing only, so that no other writer can mix
// bytes into a record; a file it cannot open that way gets no record and the
// line goes to the debugger output.
TEST_F(DebugLogTest, FileHeldByAnotherHandle) {
    struct Case {
        const char* what;
        platform::Access access;
        uint32_t share;
        bool refused;
    };
    // The log opens for writing and shares reading. A holder with write access is refused by the
    // log's sharing, and one that does not share writing refuses the log. Only the last case
    // passes both checks.
    const Case cases[] = {
        {"writer sharing reading", platform::Access::Write, platform::kShareRead, true},
        {"writer sharing writing", platform::Access::Write,
         platform::kShareRead | platform::kShareWrite, true},
        {"reader sharing reading only", platform::Access::Read, platform::kShareRead, true},
        {"reader sharing writing", platform::Access::Read,
         platform::kShareRead | platform::kShareWrite, false},
    };
    for (const Case& c : cases) {
        const std::u16string folder = FreshFolder();
        reg::DeleteRegistryKey(kKey);
        TurnOn(1, folder);
        m_host.debugger.clear();
        const std::u16string name = FileName(folder, 0);
        // The same object writes during and after the hold, so a refused open must not stop it
        // from using the file later.
        const std::unique_ptr<CDebugLog> log = NewLog();
        {
            platform::File holder;
            // OpenAlways creates the file, so the log meets an existing empty file that is already
            // open.
            ASSERT_EQ(holder.Open(name, c.access, c.share, platform::Disposition::OpenAlways), 0u)
                << c.what;
            // A failed open sets an error of its own, which must not reach the caller.
            platform::SetLastError(99);
            log->Log(u"h.cpp", "while held");
            EXPECT_EQ(platform::GetLastError(), 99u) << c.what;
        }
        const std::u16string held = Expected("h.cpp", "while held");
        EXPECT_EQ(m_host.debugger,
                  c.refused ? std::vector<std::u16string>{held} : std::vector<std::u16string>{})
            << c.what;
        // The inner block has closed the holder, so this line has to reach the file in each case.
        // The refused line is not written later.
        log->Log(u"h.cpp", "after");
        std::vector<std::string> want;
        if (!c.refused)
            want.push_back(Ansi(held));
        want.push_back(Ansi(Expected("h.cpp", "after")));
        EXPECT_EQ(Lines(name), want) << c.what;
    }
}

// Statements of different threads never mix their source names.
TEST_F(DebugLogTest, ThreadsKeepTheirSourceNames) {
    TurnOn(1, m_folder);
    constexpr int kThreads = 4;
    constexpr int kLines = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            const std::u16string source = Utf8ToUtf16(Format("src\\thread%d.cpp", t));
            // All threads share m_log, and each repeats its own source name in the message, so
            // every line carries what is needed to check it.
            for (int n = 0; n < kLines; ++n) m_log->Log(source.c_str(), "from thread%d.cpp", t);
        });
    }
    for (std::thread& thread : threads) thread.join();

    const std::vector<std::string> lines = Lines(FileName(m_folder, 0));
    // 4 threads with 50 lines each must leave 200 records, and the empty debugger list shows that
    // no line was turned away from the file.
    EXPECT_EQ(lines.size(), size_t{kThreads * kLines});
    EXPECT_TRUE(m_host.debugger.empty());
    for (const std::string& line : lines) {
        const size_t from = line.find(",from ");
        ASSERT_NE(from, std::string::npos) << line;
        const std::string source = line.substr(0, from);
        // ",from " has 6 characters, and 8 is those plus the CRLF. A line ending in
        // ",thread2.cpp,from thread2.cpp" gives "thread2.cpp" here and after the last comma of
        // source.
        const std::string named = line.substr(from + 6, line.size() - from - 8);
        EXPECT_EQ(source.substr(source.rfind(',') + 1), named) << line;
    }
}

}  // namespace
