// The message object's fuzz target over every fixture mail, under several
// control words (no edits at either depth, and a few mixes of edits), and
// over the target's own seeds as they are. The target aborts on a broken
// check, which fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> FilesIn(const char* folder, const std::string& suffix) {
    std::vector<std::filesystem::path> out;
    const std::filesystem::path root(platform::BuildPathToNative(folder));
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string Bytes(const std::filesystem::path& path) {
    std::string bytes;
    EXPECT_TRUE(testsupport::ReadWholeFile(path.u16string(), &bytes)) << path;
    return bytes;
}

int RunTarget(const std::string& input) {
    return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

// The last four bytes of an input are the target's control word.
std::string WithControl(const std::string& mail, uint32_t word) {
    std::string input = mail;
    for (int i = 0; i < 4; ++i) input.push_back(static_cast<char>(word >> (8 * i) & 0xFF));
    return input;
}

// A process that ended without removing its folder (a crash, a timeout)
// leaves files in it, and process ids come round again: the target's folder
// must start empty, or its checks take a file left there for one the library
// wrote. The folder is made at the target's first use, so this runs in a
// process of its own (the test that sets PELLORI_MSGFUZZ_LEFT_FOLDER); in
// the run of every test the folder exists already.
TEST(MessageObjectFuzzTarget, AFolderLeftByAnEarlierProcessStartsEmpty) {
    if (std::getenv("PELLORI_MSGFUZZ_LEFT_FOLDER") == nullptr)
        GTEST_SKIP() << "runs in a process of its own";
    std::u16string folder = platform::TempFolder() + u"pellori-msgfuzz-";
    for (char c : std::to_string(platform::ProcessId())) folder.push_back(char16_t(c));
    folder.push_back(platform::PathSeparator());
    platform::CreateDirectory(folder);
    for (const char16_t* name : {u"part.bin", u"saved.eml", u"replacement.bin"})
        ASSERT_TRUE(testsupport::WriteWholeFile(folder + name, "left behind"));
    const auto fixtures = FilesIn(PELLORI_FIXTURES, ".eml");
    ASSERT_FALSE(fixtures.empty());
    for (const auto& path : fixtures) {
        SCOPED_TRACE(path.filename().string());
        EXPECT_EQ(RunTarget(WithControl(Bytes(path), 0xFFFFFFFFu)), 0);
    }
}

TEST(MessageObjectFuzzTarget, EveryFixtureUnderEditsAndWithout) {
    const auto fixtures = FilesIn(PELLORI_FIXTURES, ".eml");
    ASSERT_FALSE(fixtures.empty());
    // Bit 1 turns the edits on; 0 and 1 differ only in the nesting depth.
    const uint32_t words[] = {0x00000000u, 0x00000001u, 0xFFFFFFFFu,
                              0x5A5A5A5Au, 0x2468ACE3u, 0x9DB5C7FEu};
    for (const auto& path : fixtures) {
        const std::string mail = Bytes(path);
        for (uint32_t word : words) {
            SCOPED_TRACE(path.filename().string() + " control " + std::to_string(word));
            EXPECT_EQ(RunTarget(WithControl(mail, word)), 0);
        }
    }
}

TEST(MessageObjectFuzzTarget, SeedsReplay) {
    for (const auto& path : FilesIn(PELLORI_MSGFUZZ_SEEDS, "")) {
        SCOPED_TRACE(path.filename().string());
        EXPECT_EQ(RunTarget(Bytes(path)), 0);
    }
    // Inputs too short for a control word are all mail.
    for (const char* input : {"", "a", "a:", "a: b"}) EXPECT_EQ(RunTarget(input), 0);
}

}  // namespace
