// Process-wide state: the pairing count, the nesting limit and the line end.
#include "mime/Library.h"

#include <algorithm>
#include <atomic>

namespace mime {

namespace {
std::atomic<int> g_initializeCount{0};
std::atomic<int> g_maxDepth{kDefaultMaxDepth};
}  // namespace

String TextUtil::EOL_CHARS = "\r\n";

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
    g_maxDepth = std::clamp(depth, 0, kMaxMessageDepthCap);
}

int maxDepth() {
    return g_maxDepth.load();
}

}  // namespace mime
