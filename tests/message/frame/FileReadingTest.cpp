// The whole-file read of Open and of replacement files: every byte read once
// and in order, whatever the size says, and a failed read keeps what came
// before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message/frame/FileReading.h"
#include "platform/Platform.h"
#include "platform/TestFaults.h"
#include "support/TestSupport.h"

namespace {

std::string Pattern(size_t nSize) {
    std::string bytes(nSize, '\0');
    for (size_t i = 0; i < nSize; ++i) bytes[i] = static_cast<char>('a' + (i * 7) % 26);
    return bytes;
}

// The file read whole after "kept|", as if its size were nHint: the code of
// ReadToEnd, or of the open when that failed.
uint32_t ReadAfterKept(const std::u16string& path, uint64_t nHint, std::string* pOut) {
    platform::File file;
    if (const uint32_t code = file.Open(path, platform::Access::Read, platform::kShareRead,
                                        platform::Disposition::OpenExisting))
        return code;
    *pOut = "kept|";
    std::vector<char> block(kFileReadBlock);
    return ReadToEnd(file, nHint, block.data(), pOut);
}

TEST(FileReading, ReadsEveryByteWhateverTheSizeSays) {
    const std::u16string folder = testsupport::NewTempFolder();
    const size_t sizes[] = {0, 1, 4095, 4096, 4097, 8192, 14021, 3 * 4096 + 1};
    char16_t name = u'a';
    for (size_t nFile : sizes) {
        const std::u16string path = folder + std::u16string(1, name++) + u".bin";
        const std::string bytes = Pattern(nFile);
        ASSERT_TRUE(testsupport::WriteWholeFile(path, bytes));
        // The size as found, one that came short (the file grew since), one
        // too large (it shrank), and none.
        const uint64_t hints[] = {nFile, nFile / 2, nFile + 5000, 0};
        for (uint64_t nHint : hints) {
            std::string out;
            ASSERT_EQ(ReadAfterKept(path, nHint, &out), 0u) << nFile << " " << nHint;
            EXPECT_EQ(out, "kept|" + bytes) << "file " << nFile << ", size said " << nHint;
        }
    }
}

TEST(FileReading, AFailedReadKeepsWhatCameBefore) {
    const std::u16string folder = testsupport::NewTempFolder();
    const std::u16string path = folder + u"fault.bin";
    const std::string bytes = Pattern(5 * 4096 + 100);
    ASSERT_TRUE(testsupport::WriteWholeFile(path, bytes));
    platform::testing::ScopedFileFaults faults;
    platform::testing::FailReadsAfter(u"fault.bin", 2 * 4096, 23);
    std::string out;
    EXPECT_EQ(ReadAfterKept(path, bytes.size(), &out), 23u);
    EXPECT_EQ(out, "kept|" + bytes.substr(0, 2 * 4096));
}

}  // namespace
