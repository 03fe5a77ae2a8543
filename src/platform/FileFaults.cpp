// Faults of file reads and writes, armed by tests (TestFaults.h) and
// consulted by File::Read and File::Write of both builds (FileFaults.h).
#include "platform/FileFaults.h"

#include <atomic>
#include <mutex>
#include <string>

#include "platform/TestFaults.h"

namespace platform {

namespace {

struct Fault {
    bool armed = false;
    std::u16string pathPart;
    uint64_t left = 0;
    uint32_t code = 0;
};

std::mutex g_mutex;
Fault g_faults[2];
std::atomic<bool> g_anyArmed{false};

Fault& Of(faults::Kind kind) {
    return g_faults[kind == faults::Kind::Read ? 0 : 1];
}

void Arm(faults::Kind kind, std::u16string_view pathPart, uint64_t bytes, uint32_t code) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Fault& fault = Of(kind);
    fault.armed = true;
    fault.pathPart.assign(pathPart);
    fault.left = bytes;
    fault.code = code;
    g_anyArmed.store(true);
}

}  // namespace

namespace testing {

void FailReadsAfter(std::u16string_view pathPart, uint64_t bytes, uint32_t code) {
    Arm(faults::Kind::Read, pathPart, bytes, code);
}

void FailWritesAfter(std::u16string_view pathPart, uint64_t bytes, uint32_t code) {
    Arm(faults::Kind::Write, pathPart, bytes, code);
}

void ClearFileFaults() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_faults[0] = Fault();
    g_faults[1] = Fault();
    g_anyArmed.store(false);
}

}  // namespace testing

namespace faults {

bool Applies(Kind kind, std::u16string_view path) {
    if (!g_anyArmed.load(std::memory_order_relaxed))
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    const Fault& fault = Of(kind);
    return fault.armed && path.find(fault.pathPart) != std::u16string_view::npos;
}

bool Allow(Kind kind, uint32_t* size, uint32_t* code) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const Fault& fault = Of(kind);
    if (!fault.armed)
        return true;
    if (fault.left == 0 && *size > 0) {
        *code = fault.code;
        return false;
    }
    // A read takes what it asked for and fails next time; a write stops at
    // the mark, as a disk that fills up does.
    if (kind == Kind::Write && *size > fault.left)
        *size = static_cast<uint32_t>(fault.left);
    return true;
}

void Passed(Kind kind, uint32_t bytes) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Fault& fault = Of(kind);
    if (fault.armed)
        fault.left = bytes >= fault.left ? 0 : fault.left - bytes;
}

}  // namespace faults
}  // namespace platform
