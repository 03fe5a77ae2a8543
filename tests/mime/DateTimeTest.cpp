// Date fields: RFC 5322, the obsolete forms, and dates that cannot be read.
#include <gtest/gtest.h>

#include "TreeTestSupport.h"

namespace {

// Checks reading and writing of date fields against known calendar values. Each row is parsed
// through a field named Date, and the result is compared both as the parts written in the text and
// as seconds since 1970 in UTC. The other two tests cover the repair report for an unreadable date
// and the opposite direction, from seconds and a zone offset to text.
struct DateCase {
    std::string text;
    // Local time as written, not shifted to UTC: 09:07:02 +0900 keeps hour 9 while its time value
    // stands for 00:07:02 UTC.
    int y, mo, d, h, mi, s;
    int64_t time;  // asCalendarTime
};

TEST(DateTimeTest, Table) {
    const DateCase cases[] = {
        {"Sat, 5 Mar 2011 09:07:02 +0900", 2011, 3, 5, 9, 7, 2, 1299283622},
        {"5 Mar 2011 09:07:02 +0900", 2011, 3, 5, 9, 7, 2, 1299283622},    // no weekday
        {"Sat, 5 Mar 2011 09:07 +0900", 2011, 3, 5, 9, 7, 0, 1299283620},  // no seconds
        {"Sat,  5  Mar  2011  09:07:02  +0900 (JST)", 2011, 3, 5, 9, 7, 2, 1299283622},
        {"Thu, 1 Jan 1970 00:00:00 +0000", 1970, 1, 1, 0, 0, 0, 0},
        {"Thu, 1 Jan 1970 00:00:00 GMT", 1970, 1, 1, 0, 0, 0, 0},
        {"1 Jan 70 00:00:00 EST", 1970, 1, 1, 0, 0, 0, 5 * 3600},  // two-digit year
        {"1 Jan 05 00:00:00 PDT", 2005, 1, 1, 0, 0, 0, 1104537600 + 7 * 3600},
        {"1 Jan 105 00:00:00 +0000", 2005, 1, 1, 0, 0, 0, 1104537600},  // three digits
        {"1 Jan 2005 00:00:00 Z", 2005, 1, 1, 0, 0, 0, 1104537600},     // military zone
        {"1 Jan 2005 00:00:00", 2005, 1, 1, 0, 0, 0, 1104537600},       // no zone
        {"1-jan-2005 00:00:00 -0130", 2005, 1, 1, 0, 0, 0, 1104537600 + 5400},
        // A zone of a day or more keeps the date, read as +0000.
        {"5 Mar 2011 09:07:02 -3000", 2011, 3, 5, 9, 7, 2, 1299316022},
        {"5 Mar 2011 09:07:02 +2400", 2011, 3, 5, 9, 7, 2, 1299316022},
        {"Sat Mar  5 09:07:02 2011", 2011, 3, 5, 9, 7, 2, 1299316022},  // asctime
        {"2011-03-05 09:07:02", 2011, 3, 5, 9, 7, 2, 1299316022},       // ISO
        {"31 Dec 1969 23:59:59 +0000", 1969, 12, 31, 23, 59, 59, -1},
        {"garbage", 0, 0, 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0, 0, 0},
        {"5 Foo 2011 09:07:02", 0, 0, 0, 0, 0, 0, 0},
        {"35 Mar 2011 09:07:02", 0, 0, 0, 0, 0, 0, 0},
        {"5 Mar 2011 25:07:02", 0, 0, 0, 0, 0, 0, 0},
    };
    for (const DateCase& c : cases) {
        mime::Field field("Date", c.text);
        auto* d = mime::node_cast<mime::DateTime>(&field.fieldBody());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->year(), c.y) << c.text;
        EXPECT_EQ(d->month(), c.mo) << c.text;
        EXPECT_EQ(d->day(), c.d) << c.text;
        EXPECT_EQ(d->hour(), c.h) << c.text;
        EXPECT_EQ(d->minute(), c.mi) << c.text;
        EXPECT_EQ(d->second(), c.s) << c.text;
        EXPECT_EQ(d->asCalendarTime(), c.time) << c.text;
    }
}

TEST(DateTimeTest, UnreadableDateIsReported) {
    mimetest::RecordingSink sink;
    auto message = mimetest::Parse("Date: soon\r\n\r\n", &sink);
    // The report is already there when Parse returns; the test never asks for the date itself.
    EXPECT_TRUE(sink.has(mime::RepairKind::DateUnparseable));
}

TEST(DateTimeTest, FromCalendarTimeWritesRfc5322) {
    mime::Field field("Date", "");
    // The cast is unchecked and relies on the name Date giving a DateTime body even for empty
    // text.
    auto& d = static_cast<mime::DateTime&>(field.fieldBody());
    // The offset is in minutes east of UTC. 00:07:02 UTC plus 540 minutes is written as 09:07:02
    // +0900, and the weekday is worked out from the date.
    d.fromCalendarTime(1299283622, 9 * 60);
    field.assemble();
    EXPECT_EQ(field.getString(), "Date: Sat, 5 Mar 2011 09:07:02 +0900\r\n");
}

}  // namespace
