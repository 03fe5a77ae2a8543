/* Reading the library's debug log files (C++ only, header only).
 *
 * A log file is a sequence of records: a 4-byte little-endian length N, then
 * N bytes of one log line in the ANSI code page (CR LF included), scrambled
 * with a running 16-bit key that restarts for every record. The scrambling
 * keeps casual eyes off the lines; it protects nothing from anyone who has
 * this header. The library's writer and every reader share these constants:
 * changing one makes all existing log files unreadable. */
#ifndef PELLORI_PELLORI_LOG_H
#define PELLORI_PELLORI_LOG_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellori_log {

inline constexpr uint16_t kScrambleInitialKey = 0xC35A;
inline constexpr uint16_t kScrambleMultiplier = 0x6D2D;
inline constexpr uint16_t kScrambleAddend = 0x3A91;

/* The key after a stored byte: each step depends on the stored bytes only,
 * so a reader follows the writer's key sequence. */
inline uint16_t NextScrambleKey(uint16_t key, uint8_t stored) {
    return static_cast<uint16_t>((stored + key) * kScrambleMultiplier + kScrambleAddend);
}

/* Turns `size` stored bytes back into the line's bytes. */
inline void UnscrambleRecord(const uint8_t* stored, size_t size, uint8_t* out) {
    uint16_t key = kScrambleInitialKey;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = stored[i];
        out[i] = static_cast<uint8_t>(byte ^ (key >> 8));
        key = NextScrambleKey(key, byte);
    }
}

/* What a log file holds. */
struct LogFileLines {
    std::vector<std::string> lines; /* each record's text: ANSI bytes with CR LF */
    /* False when the bytes end inside a record, or a record's length is 0 or
     * larger than what follows; `lines` then holds the records before it and
     * `goodBytes` says where the damage starts. */
    bool complete = true;
    size_t goodBytes = 0;
};

/* Reads every record of a log file's bytes. Never reads past `bytes`. */
inline LogFileLines ReadLogRecords(std::string_view bytes) {
    LogFileLines result;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t at = 0;
    while (bytes.size() - at >= 4) {
        const uint32_t size = static_cast<uint32_t>(p[at]) |
                              (static_cast<uint32_t>(p[at + 1]) << 8) |
                              (static_cast<uint32_t>(p[at + 2]) << 16) |
                              (static_cast<uint32_t>(p[at + 3]) << 24);
        /* A writer never stores an empty record, so 0 marks damage as surely
         * as a length that runs past the end. */
        if (size == 0 || size > bytes.size() - at - 4)
            break;
        std::string line(size, '\0');
        UnscrambleRecord(p + at + 4, size, reinterpret_cast<uint8_t*>(line.data()));
        result.lines.push_back(std::move(line));
        at += 4 + static_cast<size_t>(size);
    }
    result.goodBytes = at;
    result.complete = at == bytes.size();
    return result;
}

}  // namespace pellori_log

#endif
