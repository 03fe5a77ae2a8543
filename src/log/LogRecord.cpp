#include "log/LogRecord.h"

namespace debuglog {

namespace {

uint16_t NextKey(uint16_t key, uint8_t stored) {
    return static_cast<uint16_t>((stored + key) * kScrambleMultiplier + kScrambleAddend);
}

}  // namespace

void ScrambleLogRecord(const uint8_t* text, size_t size, uint8_t* out) {
    uint16_t key = kScrambleInitialKey;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t stored = static_cast<uint8_t>(text[i] ^ (key >> 8));
        out[i] = stored;
        key = NextKey(key, stored);
    }
}

void UnscrambleLogRecord(const uint8_t* stored, size_t size, uint8_t* out) {
    uint16_t key = kScrambleInitialKey;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = stored[i];
        out[i] = static_cast<uint8_t>(byte ^ (key >> 8));
        key = NextKey(key, byte);
    }
}

std::string EncodeLogRecord(std::string_view line) {
    const auto size = static_cast<uint32_t>(line.size());
    std::string record(4 + line.size(), '\0');
    for (int i = 0; i < 4; ++i) record[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    ScrambleLogRecord(reinterpret_cast<const uint8_t*>(line.data()), line.size(),
                      reinterpret_cast<uint8_t*>(record.data() + 4));
    return record;
}

LogFileLines ReadLogRecords(std::string_view bytes) {
    LogFileLines result;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 4)
            break;
        const uint32_t size =
            static_cast<uint32_t>(p[at]) | (static_cast<uint32_t>(p[at + 1]) << 8) |
            (static_cast<uint32_t>(p[at + 2]) << 16) | (static_cast<uint32_t>(p[at + 3]) << 24);
        // A writer never stores an empty record, so 0 marks damage as surely
        // as a length that runs past the end.
        if (size == 0 || size > bytes.size() - at - 4)
            break;
        std::string line(size, '\0');
        UnscrambleLogRecord(p + at + 4, size, reinterpret_cast<uint8_t*>(line.data()));
        result.lines.push_back(std::move(line));
        at += 4 + static_cast<size_t>(size);
    }
    result.goodBytes = at;
    result.complete = at == bytes.size();
    return result;
}

}  // namespace debuglog
