// The records of a log file, and the reader that turns a file back into its
// lines. A record is a 4-byte little-endian length N followed by N text bytes
// (the line in the ANSI code page, CR LF included), scrambled with a running
// 16-bit key that restarts for every record. The scrambling keeps casual eyes
// off the lines; it is no protection against anyone who has this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace debuglog {

// The key constants. Every writer and every reader of log files uses these
// three; changing one makes all existing log files unreadable.
inline constexpr uint16_t kScrambleInitialKey = 0xC35A;
inline constexpr uint16_t kScrambleMultiplier = 0x6D2D;
inline constexpr uint16_t kScrambleAddend = 0x3A91;

// The longest text of one record: the line buffer of 4096 bytes less its terminator.
inline constexpr uint32_t kMaxRecordText = 4095;

// Scrambles `size` bytes of `text` into `out` (which holds at least `size`
// bytes). The key steps over the stored bytes, so the reader can follow it.
void ScrambleLogRecord(const uint8_t* text, size_t size, uint8_t* out);
// The reverse of ScrambleLogRecord.
void UnscrambleLogRecord(const uint8_t* stored, size_t size, uint8_t* out);

// One whole record (length field and scrambled text) of the given line bytes.
std::string EncodeLogRecord(std::string_view line);

// What a log file holds.
struct LogFileLines {
    std::vector<std::string> lines;  // each record's text, unscrambled: ANSI bytes with CR LF
    // False when the bytes end inside a record, or a record's length is 0 or
    // larger than what follows; `lines` then holds the records before it and
    // `goodBytes` says where the damage starts.
    bool complete = true;
    size_t goodBytes = 0;
};

// Reads every record of a log file's bytes. Never reads past `bytes`.
LogFileLines ReadLogRecords(std::string_view bytes);

}  // namespace debuglog
