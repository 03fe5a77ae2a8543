// Records of the log file: scrambling, and the reader that undoes it.
#include <gtest/gtest.h>

#include <string>

#include "log/LogRecord.h"

namespace {

using debuglog::EncodeLogRecord;
using debuglog::ReadLogRecords;

std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The loop variable is unsigned because plain char may be signed, and a byte such as 0xff
    // would then give a negative index into digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The constants are part of the file format: files written by one build must
// stay readable by every later reader. This pins them.
TEST(LogRecordTest, FormatIsPinned) {
    const std::string record = EncodeLogRecord("AB\r\n");
    // A record starts with the length of its text as four bytes, lowest byte first: 4 characters
    // give 04 00 00 00. The length itself is not scrambled.
    EXPECT_EQ(Hex(record.substr(0, 4)), "04000000");
    std::string want;
    uint16_t key = 0xC35A;
    for (unsigned char c : std::string("AB\r\n")) {
        // Only the high byte of the key touches the text. 'A' is 0x41, and 0x41 ^ 0xC3 stores
        // 0x82.
        const auto stored = static_cast<unsigned char>(c ^ (key >> 8));
        want += static_cast<char>(stored);
        // The next key grows from the stored byte, so a reader can follow it from the file alone.
        // After 0x82 it is 0x543D, and 'B' is stored as 0x42 ^ 0x54 = 0x16. The product stays
        // below 2^31, so a 32-bit int does not overflow before the cast keeps the low 16 bits.
        key = static_cast<uint16_t>((stored + key) * 0x6D2D + 0x3A91);
    }
    EXPECT_EQ(Hex(record.substr(4)), Hex(want));
    EXPECT_NE(record.substr(4), "AB\r\n");
}

TEST(LogRecordTest, RoundTripsEveryByteAndLength) {
    std::string all;
    // The values run from 1 to 255, so a line of 255 holds each of them once and one of 4095 holds
    // 16 full rounds and 15 more.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    std::string file;
    std::vector<std::string> lines;
    for (size_t size : {size_t{1}, size_t{2}, size_t{255}, size_t{4095}}) {
        std::string line;
        while (line.size() < size) line += all;
        line.resize(size);
        lines.push_back(line);
        file += EncodeLogRecord(line);
    }
    const debuglog::LogFileLines got = ReadLogRecords(file);
    EXPECT_TRUE(got.complete);
    EXPECT_EQ(got.goodBytes, file.size());
    // The loop below indexes got.lines, so a wrong count must end the test first.
    ASSERT_EQ(got.lines.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(got.lines[i], lines[i]) << "record " << i;
}

TEST(LogRecordTest, KeyRestartsForEveryRecord) {
    const std::string a = EncodeLogRecord("same line\r\n");
    EXPECT_EQ(EncodeLogRecord("same line\r\n"), a);
    // The first four bytes are skipped because the lengths differ, 11 against 15. The shared text
    // must scramble to the same bytes, since the key depends on nothing but the bytes before it in
    // the record.
    EXPECT_EQ(EncodeLogRecord("same line\r\nmore").substr(4, a.size() - 4), a.substr(4));
}

TEST(LogRecordTest, DamagedFilesGiveTheRecordsBeforeTheDamage) {
    const std::string one = EncodeLogRecord("one\r\n");
    const std::string two = EncodeLogRecord("two\r\n");
    struct Case {
        const char* what;
        std::string bytes;
        size_t lines;
        bool complete;
        size_t goodBytes;
    };
    // goodBytes is the offset where the last whole record ends. Each record here takes 4 + 5 = 9
    // bytes, so a cut at byte 12 still reports 9. A zero length stops the reader, and the record
    // behind it is not read. The 0xff bytes are a separate literal because "abc" would otherwise
    // be read as more hex digits.
    const Case cases[] = {
        {"empty file", "", 0, true, 0},
        {"two records", one + two, 2, true, one.size() + two.size()},
        {"cut inside the length", one + two.substr(0, 3), 1, false, one.size()},
        {"cut inside the text", one + two.substr(0, two.size() - 1), 1, false, one.size()},
        {"zero length", one + std::string(4, '\0') + two, 1, false, one.size()},
        {"length beyond the end", std::string("\xff\xff\xff\xff", 4) + "abc", 0, false, 0},
    };
    for (const Case& c : cases) {
        const debuglog::LogFileLines got = ReadLogRecords(c.bytes);
        EXPECT_EQ(got.lines.size(), c.lines) << c.what;
        EXPECT_EQ(got.complete, c.complete) << c.what;
        EXPECT_EQ(got.goodBytes, c.goodBytes) << c.what;
        if (!got.lines.empty()) {
            EXPECT_EQ(got.lines[0], "one\r\n") << c.what;
        }
    }
}

}  // namespace
