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

#include "pellori/PelloriLog.h"

namespace debuglog {

// The key constants live with the public reader, so that the writer here and
// every reader outside the library share one set.
using pellori_log::kScrambleAddend;
using pellori_log::kScrambleInitialKey;
using pellori_log::kScrambleMultiplier;

// The longest text of one record: the line buffer of 4096 bytes less its terminator.
inline constexpr uint32_t kMaxRecordText = 4095;

// Scrambles `size` bytes of `text` into `out` (which holds at least `size`
// bytes). The key steps over the stored bytes, so the reader can follow it.
void ScrambleLogRecord(const uint8_t* text, size_t size, uint8_t* out);
// The reverse of ScrambleLogRecord.
void UnscrambleLogRecord(const uint8_t* stored, size_t size, uint8_t* out);

// One whole record (length field and scrambled text) of the given line bytes.
std::string EncodeLogRecord(std::string_view line);

// What a log file holds, and the reader (the public one).
using pellori_log::LogFileLines;
using pellori_log::ReadLogRecords;

}  // namespace debuglog
