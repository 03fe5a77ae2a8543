// The texts of the log: time stamps, source names, lines and file names.
#include <gtest/gtest.h>

#include <string>

#include "foundation/Text.h"
#include "log/LogFormat.h"

namespace {

using debuglog::CutLogMessage;
using debuglog::FormatLogDate;
using debuglog::FormatLogLine;
using debuglog::FormatLogTime;
using debuglog::LogFileName;
using debuglog::LogSourceName;
using foundation::Utf16ToUtf8;

// The values fill LocalTime by position. The 0 between month and day and the 0 at the end stand
// for fields these tests do not set; dropping the first one would shift the day and the whole time
// by one field.
platform::LocalTime At(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                       uint16_t second) {
    return platform::LocalTime{year, month, 0, day, hour, minute, second, 0};
}

// The hour is taken modulo 12, so it runs from 00 to 11 and both 0 and 12 print as 00; only AM or
// PM tells them apart. Hour 13 gives PM 01. The stamp carries month and day but no year.
TEST(LogTimeTest, TwelveHourStamp) {
    struct Case {
        platform::LocalTime time;
        const char* want;
    };
    const Case cases[] = {
        {At(2026, 12, 19, 0, 0, 0), "1219 AM 00:00:00"},  // midnight is AM 00, never 12
        {At(2026, 12, 19, 0, 0, 1), "1219 AM 00:00:01"},
        {At(2026, 12, 19, 11, 59, 59), "1219 AM 11:59:59"},
        {At(2026, 12, 19, 12, 0, 0), "1219 PM 00:00:00"},  // noon is PM 00
        {At(2026, 1, 2, 13, 5, 9), "0102 PM 01:05:09"},
        {At(2026, 12, 31, 23, 59, 59), "1231 PM 11:59:59"},  // one second before midnight
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(FormatLogTime(c.time)), c.want)
            << "hour " << c.time.hour << ":" << c.time.minute << ":" << c.time.second;
    }
}

// Month and day are padded to two digits, so 5 January 2027 becomes 20270105 and names sort by
// date. The time of day has no effect. LogFileName takes its date in this form.
TEST(LogTimeTest, DateOfFileName) {
    EXPECT_EQ(Utf16ToUtf8(FormatLogDate(At(2026, 12, 19, 23, 0, 0))), "20261219");
    EXPECT_EQ(Utf16ToUtf8(FormatLogDate(At(2027, 1, 5, 0, 0, 0))), "20270105");
}

TEST(LogSourceNameTest, KeepsOnlyTheFileName) {
    // These two names sit on either side of the limit: 63 characters are kept, 64 are replaced as
    // a whole by "Overflow", not cut.
    const std::u16string name63(63, u'n');
    const std::u16string name64(64, u'n');
    // The name after the last separator has 66 + 4 = 70 characters. The directory does not count
    // towards the limit, as the row with "x\\" and 63 characters shows.
    const std::u16string path70 = u"C:\\src\\" + std::u16string(66, u'x') + u".cpp";  // 70 chars
    struct Case {
        std::u16string path;
        std::u16string want;
    };
    // A backslash, a slash and a colon all end the directory part, and the last of them wins:
    // "a\\b/c.d.e" leaves "c.d.e" with its dots. A path that ends in a separator leaves an empty
    // name.
    const Case cases[] = {
        {u"CMimeMessage.cpp", u"CMimeMessage.cpp"},
        {u"C:\\build\\src\\message\\CMimeMessage.cpp", u"CMimeMessage.cpp"},
        {u"src/records/MimeInfo.cpp", u"MimeInfo.cpp"},
        {u"C:MimeInfo.cpp", u"MimeInfo.cpp"},
        {u"a\\b/c.d.e", u"c.d.e"},
        {u"noext", u"noext"},
        {u"folder\\", u""},
        {u"x\\" + name63, name63},       // 63 characters still fit
        {u"x\\" + name64, u"Overflow"},  // 64 do not
        {path70, u"Overflow"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogSourceName(c.path.c_str()), c.want)
            << "path " << Utf16ToUtf8(c.path) << " got "
            << Utf16ToUtf8(LogSourceName(c.path.c_str())) << " want " << Utf16ToUtf8(c.want);
    }
    // A null path is accepted and gives an empty name, so a caller need not check it first.
    EXPECT_EQ(LogSourceName(nullptr), u"");
}

TEST(LogMessageTest, CutsLongMessagesWithNotice) {
    const std::u16string notice = u"Log Message Too Long...";
    // 3999 characters are the most that pass unchanged.
    EXPECT_EQ(CutLogMessage(std::u16string(3999, u'a')), std::u16string(3999, u'a'));

    const std::u16string cut = CutLogMessage(std::u16string(5000, u'a'));
    EXPECT_EQ(cut.size(), 3999u);
    // The notice counts towards the limit: it has 23 characters, so 3999 - 23 = 3976 of the
    // message remain in front of it.
    EXPECT_EQ(cut, std::u16string(3999 - notice.size(), u'a') + notice);

    // A surrogate pair across the cut is dropped whole, never halved.
    std::u16string pairs;
    while (pairs.size() < 5000) pairs += u"\U0001F600";
    const std::u16string cutPairs = CutLogMessage(pairs);
    const std::u16string kept = cutPairs.substr(0, cutPairs.size() - notice.size());
    // back() on an empty string is undefined, so the test has to stop here if nothing was kept.
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.size() % 2, 0u);
    EXPECT_TRUE(kept.back() >= 0xDC00 && kept.back() <= 0xDFFF);
    // The limit is an upper bound here, because dropping a whole pair can leave the text one unit
    // short of it.
    EXPECT_LE(cutPairs.size(), 3999u);
}

TEST(LogLineTest, Format) {
    // The message is written as it is, commas included, so a reader of the line may split only at
    // the first four commas. The process number is padded to five digits, and the line end is
    // added by FormatLogLine.
    const std::u16string line =
        FormatLogLine(At(2026, 12, 19, 12, 3, 4), 42, 123456, u"CMimeMessage.cpp", u"hello, world");
    EXPECT_EQ(Utf16ToUtf8(line),
              "1219 PM 00:03:04,PID=00042,TID=123456,CMimeMessage.cpp,hello, world\r\n");
}

TEST(LogLineTest, LongestLineStillEndsInCrLf) {
    const std::u16string source(63, u's');
    const std::u16string line = FormatLogLine(At(2026, 12, 19, 23, 59, 59), 4294967295u,
                                              4294967295u, source, std::u16string(10000, u'm'));
    // The line has a limit of its own, CR LF included. Here the fields before the message take 16
    // + 15 + 15 + 64 + 1 = 111 characters, so only 4095 - 111 - 2 = 3982 remain for the message,
    // fewer than the 3999 CutLogMessage allows.
    EXPECT_EQ(line.size(), 4095u);
    EXPECT_EQ(line.substr(line.size() - 25), u"Log Message Too Long...\r\n");

    // The last argument lowers the limit for the whole line; the notice and the CR LF still have
    // to fit inside it.
    const std::u16string narrower = FormatLogLine(At(2026, 12, 19, 23, 59, 59), 1, 2, u"a.cpp",
                                                  std::u16string(10000, u'm'), 200);
    EXPECT_EQ(narrower.size(), 200u);
    EXPECT_EQ(narrower.substr(narrower.size() - 25), u"Log Message Too Long...\r\n");
}

// The separator is added without a look at the end of the directory, so "C:\\" yields two in a
// row. The number is padded to at least four digits but never cut: 12345 keeps all five.
TEST(LogFileNameTest, AlwaysAddsTheSeparator) {
    EXPECT_EQ(Utf16ToUtf8(LogFileName(u"C:\\", u"Pellori", u"20261219", 0, u'\\')),
              "C:\\\\Pellori_20261219_0000.log");
    EXPECT_EQ(Utf16ToUtf8(LogFileName(u"D:\\logs", u"Pellori", u"20261219", 1, u'\\')),
              "D:\\logs\\Pellori_20261219_0001.log");
    EXPECT_EQ(Utf16ToUtf8(LogFileName(u"/tmp/", u"Pellori", u"20261219", 9999, u'/')),
              "/tmp//Pellori_20261219_9999.log");
    EXPECT_EQ(Utf16ToUtf8(LogFileName(u"/var/log", u"M", u"20270101", 12345, u'/')),
              "/var/log/M_20270101_12345.log");
}

}  // namespace
