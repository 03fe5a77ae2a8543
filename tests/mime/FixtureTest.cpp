// Every fixture mail of the library round-trips exactly, and the fuzz
// target's checks hold on every seed (the fuzzer's corpus, replayed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "TreeTestSupport.h"
#include "support/TestSupport.h"

// Replays mails stored on disk through the parser. Fixture files are parsed, assembled without any
// edit and compared byte for byte, and some also have their tree compared with a written-out
// structure. Seed files go to the fuzz entry point declared here, which must be linked into the
// test program under this exact C name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder,
                                           const std::string& prefix) {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // rfind with position 0 can only match at the start, so this tests for a prefix, and an
        // empty prefix accepts each file. Subfolders are not entered.
        if (entry.is_regular_file() && entry.path().filename().string().rfind(prefix, 0) == 0) {
            out.push_back(entry.path());
        }
    }
    // Directory order is unspecified, so sorting makes each run visit the files in the same order.
    std::sort(out.begin(), out.end());
    return out;
}

std::string Bytes(const std::filesystem::path& path) {
    std::string bytes;
    // A failed read marks the test as failed but does not stop it; the caller goes on with
    // whatever was read.
    EXPECT_TRUE(testsupport::ReadWholeFile(path.u16string(), &bytes)) << path;
    return bytes;
}

TEST(FixtureTest, EveryFixtureRoundTrips) {
    auto files = FilesIn(PELLORI_FIXTURES, "mime-");
    // Without this check a wrong or empty folder would pass, since the loop would have nothing to
    // compare.
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        std::string mail = Bytes(path);
        auto message = mimetest::Parse(mail);
        message->assemble();
        EXPECT_EQ(message->getString(), mail) << path;
    }
}

// The notation is the type, then the number of parts in square brackets with each part in round
// ones, or the body size in bytes for a leaf. "-" means no Content-Type, and braces hold the
// message inside a message/rfc822 part.
TEST(FixtureTest, KnownStructures) {
    struct Case {
        const char* file;
        const char* want;
    } cases[] = {
        {"mime-multipart-mixed.eml",
         "multipart/mixed[2] (multipart/alternative[2] (text/plain 5) (text/html 12)) "
         "(application/octet-stream 56)"},
        {"mime-rfc822.eml",
         "multipart/mixed[2] (text/plain 12) (message/rfc822 {multipart/mixed[2] (- 10) "
         "(application/pdf 8)})"},
        {"mime-mbox-lf.eml", "- 96"},
        {"mime-ambiguous.eml", "multipart/mixed[1] (application/x-msdownload 4)"},
        {"mime-broken.eml", "multipart/mixed[2] (- 8) (text/plain 10)"},
    };
    for (const Case& c : cases) {
        auto message = mimetest::Parse(testsupport::ReadFixture(c.file));
        EXPECT_EQ(mimetest::Structure(*message), c.want) << c.file;
    }
}

TEST(FixtureTest, FuzzSeedsReplay) {
    auto seeds = FilesIn(PELLORI_MIME_FUZZ_SEEDS, "");
    ASSERT_FALSE(seeds.empty());
    for (const auto& path : seeds) {
        std::string bytes = Bytes(path);
        // The target aborts on a broken check, which fails this test.
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

}  // namespace
