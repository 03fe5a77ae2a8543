/*
 * Encodes a line as a four-byte size followed by its scrambled bytes. The key restarts for each
 * record, so records decode independently.
 */
#include "log/LogRecord.h"

namespace debuglog {

void ScrambleLogRecord(const uint8_t* text, size_t size, uint8_t* out) {
    uint16_t key = kScrambleInitialKey;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t stored = static_cast<uint8_t>(text[i] ^ (key >> 8));
        out[i] = stored;
        // The key advances from the stored byte, which a reader also has.
        key = pellori_log::NextScrambleKey(key, stored);
    }
}

void UnscrambleLogRecord(const uint8_t* stored, size_t size, uint8_t* out) {
    pellori_log::UnscrambleRecord(stored, size, out);
}

std::string EncodeLogRecord(std::string_view line) {
    const auto size = static_cast<uint32_t>(line.size());
    std::string record(4 + line.size(), '\0');
    // Lowest byte first on every machine: 300 is written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) record[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    ScrambleLogRecord(reinterpret_cast<const uint8_t*>(line.data()), line.size(),
                      reinterpret_cast<uint8_t*>(record.data() + 4));
    return record;
}

}  // namespace debuglog
