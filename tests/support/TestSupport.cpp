#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

#include "foundation/Text.h"
#include "platform/Platform.h"

namespace testsupport {

std::u16string FixturePath(std::string_view name) {
    std::string path = PELLORI_FIXTURES;
    path += '/';
    path += name;
    return platform::BuildPathToNative(path);
}

bool ReadWholeFile(std::u16string_view path, std::string* bytes) {
    platform::File file;
    if (file.Open(path, platform::Access::Read, platform::kShareRead | platform::kShareWrite,
                  platform::Disposition::OpenExisting) != 0)
        return false;
    // Cleared only once the file is open: a failed open leaves the caller's bytes alone, while a
    // failed read leaves a partial result.
    bytes->clear();
    char buffer[65536];
    for (;;) {
        uint32_t got = 0;
        if (file.Read(buffer, sizeof buffer, &got) != 0) return false;
        if (got == 0) break;
        bytes->append(buffer, got);
    }
    return true;
}

bool WriteWholeFile(std::u16string_view path, std::string_view bytes) {
    platform::File file;
    if (file.Open(path, platform::Access::Write, platform::kShareRead,
                  platform::Disposition::CreateAlways) != 0)
        return false;
    return file.WriteAll(bytes.data(), bytes.size()) == 0;
}

std::string ReadFixture(std::string_view name) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(FixturePath(name), &bytes)) << "cannot read fixture " << name;
    return bytes;
}

// The name holds the process id, which is not enough: wine hands the ids of
// ended processes out again within one session, and a folder an earlier test
// program left would come back with its files. A name that exists is passed
// over.
std::u16string NewTempFolder() {
    static std::atomic<int> counter{0};
    const std::u16string base = platform::TempFolder();
    std::u16string folder;
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const std::string leaf =
            foundation::Format("pellori-test-%u-%d", platform::ProcessId(), counter++);
        folder = base + foundation::Utf8ToUtf16(leaf);
        if (platform::CreateDirectory(folder) != platform::kErrorAlreadyExists)
            break;
    }
    folder.push_back(platform::PathSeparator());
    return folder;
}

}  // namespace testsupport
