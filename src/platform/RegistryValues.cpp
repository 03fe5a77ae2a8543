// The conveniences over RegistryKey::QueryValue, the same in both builds.
#include <vector>

#include "platform/Platform.h"

namespace platform {

uint32_t RegistryKey::QueryDword(std::u16string_view name, uint32_t* value) const {
    uint32_t number = 0;
    uint32_t cb = sizeof number;
    const uint32_t code = QueryValue(name, nullptr, &number, &cb);
    // The caller's value changes only on success, so a default put there beforehand survives a
    // missing value. A null pointer merely tests the query.
    if (code == kErrorSuccess && value)
        *value = number;
    return code;
}

uint32_t RegistryKey::QueryString(std::u16string_view name, std::u16string* value) const {
    uint32_t cb = 0;
    uint32_t code = QueryValue(name, nullptr, nullptr, &cb);
    if (code != kErrorSuccess)
        return code;
    // The value may change between the two calls; a few rounds settle it.
    std::vector<char16_t> buffer;
    for (int round = 0; round < 4; ++round) {
        // The spare units leave room for a terminator and for an odd byte count: 7 bytes give 5
        // units.
        buffer.assign(cb / 2 + 2, u'\0');
        uint32_t size = static_cast<uint32_t>(buffer.size() * sizeof(char16_t));
        code = QueryValue(name, nullptr, buffer.data(), &size);
        if (code == kErrorMoreData) {
            // The failed call reported the size now needed, so the next round allocates for that.
            cb = size;
            continue;
        }
        if (code != kErrorSuccess)
            return code;
        if (value) {
            std::u16string text(buffer.data(), size / 2);
            // Cuts off the counted terminator, along with anything after an earlier NUL.
            const size_t nul = text.find(u'\0');
            if (nul != std::u16string::npos)
                text.resize(nul);
            *value = std::move(text);
        }
        return code;
    }
    // Reached when the value outgrew the buffer in all four rounds; the caller gets
    // kErrorMoreData.
    return code;
}

}  // namespace platform
