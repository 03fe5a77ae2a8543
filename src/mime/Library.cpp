// Process-wide state: the pairing count and the settings word.
#include "mime/Library.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace mime {

namespace {

// The settings word: the depth limit in the low byte, the line end's length
// in the next one, its bytes in the six above.
constexpr std::uint64_t Pack(int depth, std::string_view lineEnd) {
    const std::size_t size = std::min(lineEnd.size(), kMaxLineEndBytes);
    std::uint64_t word = static_cast<std::uint64_t>(depth & 0xFF) | (std::uint64_t{size} << 8);
    for (std::size_t i = 0; i < size; ++i) {
        word |= std::uint64_t{static_cast<unsigned char>(lineEnd[i])} << (16 + 8 * i);
    }
    return word;
}

Settings Unpack(std::uint64_t word) {
    Settings settings;
    settings.maxDepth = static_cast<int>(word & 0xFF);
    settings.lineEndSize = static_cast<unsigned char>((word >> 8) & 0xFF);
    for (std::size_t i = 0; i < settings.lineEndSize; ++i) {
        settings.lineEndBytes[i] = static_cast<char>((word >> (16 + 8 * i)) & 0xFF);
    }
    return settings;
}

std::atomic<int> g_initializeCount{0};
std::atomic<std::uint64_t> g_settings{Pack(kDefaultMaxDepth, "\r\n")};

// The word the outermost reading of this thread loaded; plain values, so
// that the thread-local storage needs no constructor in any build.
thread_local std::uint64_t t_reading = 0;
thread_local bool t_readingHeld = false;

// Replaces the depth or the line end, leaving the other as it is.
template <class Change>
void Update(Change change) {
    std::uint64_t word = g_settings.load();
    while (!g_settings.compare_exchange_weak(word, change(Unpack(word)))) {
    }
}

}  // namespace

LineEndSetting TextUtil::EOL_CHARS;

void Initialize() {
    ++g_initializeCount;
}

void Finalize() {
    int count = g_initializeCount.load();
    while (count > 0 && !g_initializeCount.compare_exchange_weak(count, count - 1)) {
    }
}

int initializeCount() {
    return g_initializeCount.load();
}

void setMaxDepth(int depth) {
    const int limit = std::clamp(depth, 0, kMaxMessageDepthCap);
    Update([limit](const Settings& now) { return Pack(limit, now.lineEnd()); });
}

int maxDepth() {
    return Unpack(g_settings.load()).maxDepth;
}

LineEndSetting& LineEndSetting::operator=(std::string_view bytes) {
    Update([bytes](const Settings& now) { return Pack(now.maxDepth, bytes); });
    return *this;
}

String LineEndSetting::value() const {
    return String(Unpack(g_settings.load()).lineEnd());
}

SettingsReading::SettingsReading() : m_outermost(!t_readingHeld) {
    if (m_outermost) {
        t_reading = g_settings.load();
        t_readingHeld = true;
    }
}

SettingsReading::~SettingsReading() {
    if (m_outermost) {
        t_readingHeld = false;
    }
}

Settings currentSettings() {
    return Unpack(t_readingHeld ? t_reading : g_settings.load());
}

const char* BoundName(Bound bound) {
    switch (bound) {
        case Bound::None:
            return "None";
        case Bound::MessageDepth:
            return "MessageDepth";
        case Bound::MultipartDepth:
            return "MultipartDepth";
        case Bound::Parts:
            return "Parts";
        case Bound::Budget:
            return "Budget";
    }
    return "Unknown";
}

}  // namespace mime
