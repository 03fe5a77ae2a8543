#include <gtest/gtest.h>

#include <random>
#include <string>

#include "CodecTestSupport.h"
#include "mime/Uuencode.h"

using codectest::Show;
using codectest::StepInPieces;

namespace {

struct DecodeCase {
    const char* what;
    std::string in;
    // 0 once a valid begin line was found, even if the zero line or the end line is missing; -1
    // without one, and then name and data stay empty.
    int result;
    std::string name;
    std::string want;
};

// "Cat" encodes as the data line "#0V%T".
TEST(Uudecode, StrictAndBrokenForms) {
    const std::string zeros("\0\0\0", 3);
    const DecodeCase cases[] = {
        {"classic", "begin 644 cat.txt\n#0V%T\n`\nend\n", 0, "cat.txt", "Cat"},
        {"CR LF", "begin 644 cat.txt\r\n#0V%T\r\n`\r\nend\r\n", 0, "cat.txt", "Cat"},
        {"bare CR", "begin 644 cat.txt\r#0V%T\r`\rend\r", 0, "cat.txt", "Cat"},
        {"mixed line ends", "begin 644 cat.txt\r#0V%T\n#0V%T\r\n`\rend", 0, "cat.txt", "CatCat"},
        {"space as zero length", "begin 644 a\n#0V%T\n \nend\n", 0, "a", "Cat"},
        {"missing end", "begin 644 a\n#0V%T\n`\n", 0, "a", "Cat"},
        {"missing zero line and end", "begin 644 a\n#0V%T", 0, "a", "Cat"},
        {"backquote zeros", "begin 644 a\n#````\nend\n", 0, "a", zeros},
        {"space zeros", "begin 644 a\n#    \nend\n", 0, "a", zeros},
        {"stripped trailing spaces", "begin 644 a\n#\nend\n", 0, "a", zeros},
        {"short line padded with zero bits", "begin 644 a\n#0V\nend\n", 0, "a",
         std::string("C`\0", 3)},
        {"over-long line", "begin 644 a\n#0V%Tjunk and more\nend\n", 0, "a", "Cat"},
        {"text before the block", "Hello\r\nbegin 644 a\r\n#0V%T\r\nend\r\n", 0, "a", "Cat"},
        {"empty lines skipped", "begin 644 a\n\n#0V%T\n\r\n`\nend\n", 0, "a", "Cat"},
        {"two data lines", "begin 644 a\n#0V%T\n#0V%T\nend\n", 0, "a", "CatCat"},
        {"text after end ignored", "begin 644 a\n#0V%T\nend\n#0V%T\n", 0, "a", "Cat"},
        {"end with more letters", "begin 644 a\n#0V%T\nending\n#0V%T\n", 0, "a", "Cat"},
        {"name with spaces", "begin 644 my file.txt\r\n`\r\nend\r\n", 0, "my file.txt", ""},
        {"tab after begin", "begin\t600\ta\n#0V%T\n", 0, "a", "Cat"},
        {"no name", "begin 644\n#0V%T\n", 0, "", "Cat"},
        {"no begin line", "#0V%T\n`\nend\n", -1, "", ""},
        {"begin without mode", "begin a.exe\n#0V%T\n", -1, "", ""},
        {"begin-base64 is not uuencode", "begin-base64 644 a\nQ2F0\n====\n", -1, "", ""},
        {"empty", "", -1, "", ""},
    };
    for (const auto& c : cases) {
        mime::Uuencode uu;
        uu.setAsciiChars(c.in);
        const int result = uu.decode();
        EXPECT_EQ(result, c.result) << c.what << ": " << Show(c.in);
        EXPECT_EQ(uu.fileName(), c.name) << c.what << ": " << Show(c.in);
        EXPECT_EQ(uu.binaryChars(), c.want)
            << c.what << ": decode(" << Show(c.in) << ") = " << Show(uu.binaryChars()) << ", want "
            << Show(c.want);
    }
}

// The mode's digits are octal, so 755 must come back as 0755, which is 493 in decimal.
TEST(Uudecode, ReadsTheFileMode) {
    mime::Uuencode uu;
    uu.setAsciiChars("begin 755 run.sh\n`\nend\n");
    ASSERT_EQ(uu.decode(), 0);
    EXPECT_EQ(uu.fileMode(), 0755u);
}

// One rule for begin lines: the decoder takes every line the grammar
// allows; text is searched for files only where the line is in the form
// encoders write.
TEST(UuBeginLine, GrammarAndTheWrittenForm) {
    struct Case {
        const char* line;
        bool found;
        bool written;
        unsigned mode;
        const char* name;
    } const cases[] = {
        {"begin 644 a.exe", true, true, 0644, "a.exe"},
        {"begin 600 ~", true, true, 0600, "~"},
        {"begin 644 my file.txt", true, true, 0644, "my file.txt"},
        {"begin 644  a.exe", true, false, 0644, "a.exe"},  // name after two blanks
        {"begin 644 \001a", true, false, 0644, "\001a"},   // name starts with a control byte
        {"begin 644 \200a", true, false, 0644, "\200a"},   // or an 8-bit byte
        {"begin 644 ", true, false, 0644, ""},
        {"begin 644", true, false, 0644, ""},
        {"begin 64 a.exe", true, false, 064, "a.exe"},
        {"begin 6444 a", true, false, 06444, "a"},
        {"begin\t644 a.exe", true, false, 0644, "a.exe"},
        {"begin  644 a.exe", true, false, 0644, "a.exe"},
        {"begin\t600\ta", true, false, 0600, "a"},
        {"begin 6x4 a.exe", false, false, 0, ""},
        {"begin a.exe", false, false, 0, ""},
        {"begin-base64 644 a", false, false, 0, ""},
        {"Begin 644 a.exe", false, false, 0, ""},
        {"begin", false, false, 0, ""},
        {"", false, false, 0, ""},
    };
    for (const auto& c : cases) {
        mime::UuBeginLine begin;
        ASSERT_EQ(mime::readUuBeginLine(c.line, &begin), c.found) << Show(c.line);
        if (!c.found)
            continue;
        EXPECT_EQ(begin.written, c.written) << Show(c.line);
        EXPECT_EQ(begin.mode, c.mode) << Show(c.line);
        EXPECT_EQ(begin.name, c.name) << Show(c.line);
    }
}

TEST(Uuencode, WritesBeginDataZeroAndEndLines) {
    // "CCC" encodes as "0T-#"; 45 bytes fill one line, length character 'M'.
    std::string fullLine = "M";
    // 15 groups of 3 bytes make the 45 bytes, written as 60 characters.
    for (int i = 0; i < 15; ++i) {
        fullLine += "0T-#";
    }
    // In the last row the 46th byte gets a line of its own: '!' is count 1, and 'C' (43 hex)
    // filled up with zero bits splits into 16, 48, 0, 0, written as "0P``".
    struct Case {
        const char* what;
        std::string in;
        bool crLf;
        std::string want;
    } const cases[] = {
        {"empty", "", false, "begin 644 cat.txt\n`\nend\n"},
        {"three bytes", "Cat", false, "begin 644 cat.txt\n#0V%T\n`\nend\n"},
        {"CR LF", "Cat", true, "begin 644 cat.txt\r\n#0V%T\r\n`\r\nend\r\n"},
        {"zero bits as backquote", std::string(3, '\0'), false,
         "begin 644 cat.txt\n#````\n`\nend\n"},
        {"a full line", std::string(45, 'C'), false,
         "begin 644 cat.txt\n" + fullLine + "\n`\nend\n"},
        {"a full line and one byte", std::string(46, 'C'), false,
         "begin 644 cat.txt\n" + fullLine + "\n!0P``\n`\nend\n"},
    };
    for (const auto& c : cases) {
        mime::Uuencode uu;
        uu.setBinaryChars(c.in);
        uu.setFileName("cat.txt");
        uu.setOutputCrLf(c.crLf);
        ASSERT_EQ(uu.encode(), 0);
        EXPECT_EQ(uu.asciiChars(), c.want)
            << c.what << ": encode(" << Show(c.in) << ") = " << Show(uu.asciiChars()) << ", want "
            << Show(c.want);
    }
}

std::string decodeInPieces(std::string_view in, std::size_t chunk, std::string* name) {
    mime::UudecodeState state;
    state.init();
    std::string out = StepInPieces(state, in, chunk);
    *name = state.fileName;
    return out;
}

// Whatever a whole-text decode makes of the input, even of damaged input, is the reference; the
// cuts between pieces must not change it.
TEST(UuencodeCodec, EveryPieceSizeGivesTheOneShotResult) {
    std::mt19937 rng(1980);
    const std::string data = codectest::RandomBytes(rng, 200);
    mime::Uuencode enc;
    enc.setBinaryChars(data);
    enc.setFileName("data.bin");
    enc.setOutputCrLf(true);
    enc.encode();
    // Noise around the block, an over-long line, and a missing end.
    const std::string texts[] = {
        enc.asciiChars(),
        "junk\nbegin 600 x\n" + std::string(3000, 'M') + "\n#0V%T\r\n",
        codectest::RandomFrom(rng, "begin 6 ax\n\r`M#end", 400),
    };
    // In the second text the line of 3000 'M' counts for 45 bytes: the first is the length, the
    // next 60 are data and the rest is ignored.
    for (const auto& text : texts) {
        mime::Uuencode whole;
        whole.setAsciiChars(text);
        whole.decode();
        // The largest sizes pass the text in one piece; size 1 cuts inside every line end and
        // keyword.
        for (std::size_t chunk = 1; chunk <= text.size() + 1; ++chunk) {
            std::string name;
            ASSERT_EQ(decodeInPieces(text, chunk, &name), whole.binaryChars())
                << Show(text.substr(0, 40)) << "... in pieces of " << chunk;
            ASSERT_EQ(name, whole.fileName()) << "pieces of " << chunk;
        }
    }
}

// Starts at 0, where the block has no data line, and goes past five full lines of 45 bytes.
TEST(UuencodeCodec, RoundTripAtEverySizeUpTo254) {
    std::mt19937 rng(254);
    for (std::size_t n = 0; n <= 254; ++n) {
        const std::string data = codectest::RandomBytes(rng, n);
        mime::Uuencode enc;
        enc.setBinaryChars(data);
        enc.setFileName("f");
        enc.setOutputCrLf(n % 2 == 1);
        enc.encode();
        // Exact-size pieces of the encoded text trip ASan on an over-read.
        std::string name;
        // The piece size is n + 1 because a size of 0 would keep InPieces at the same position
        // forever.
        ASSERT_EQ(decodeInPieces(enc.asciiChars(), n + 1, &name), data) << "size " << n;
        EXPECT_EQ(name, "f");
    }
}

}  // namespace
