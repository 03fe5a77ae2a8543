// The fuzz target's checks over a few seeds, in the ordinary test run: its
// round trips and its pieces-against-whole comparisons abort on a failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(MimeCodecsFuzzTarget, SeedsPassEveryCheck) {
    const std::string seeds[] = {
        "",
        "hello world",
        "Now's the time =\r\nfor all folk=3D=\n",
        "=?utf-8?B?Zm9v?= =?iso-8859-1?q?caf=E9?= =?",
        "begin 644 a.exe\r\n#0V%T\r\n`\r\nend\r\n",
        std::string("\0\xff\r\n \t=\r\r\n\n.", 12),
        std::string(300, '='),
        std::string(200, ' ') + "\r\n",
        // Found by the fuzzer: broken UTF-8 once made an encoded word too long.
        "\xff" + std::string(36, '\x9d') +
            "\xff\xff"
            "egi",
    };
    // The first byte of a fuzz input chooses line ends and piece size.
    for (const auto& seed : seeds) {
        for (int selector : {0, 1, 2, 7, 64, 255}) {
            const std::string input = std::string(1, static_cast<char>(selector)) + seed;
            EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()),
                                             input.size()),
                      0);
        }
    }
}

}  // namespace
