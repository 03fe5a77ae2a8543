#include <gtest/gtest.h>

#include <random>
#include <string>

#include "CodecTestSupport.h"
#include "mime/Base64.h"
#include "mime/Base64Vector.h"

using codectest::StepInPieces;
using codectest::Show;

namespace {

using mime::base64::Path;

// The decoding tests run once on every path: the plain code, and each
// vector path up to the widest this processor has (a wider one than that
// runs the widest again).
class Base64Paths : public testing::TestWithParam<Path> {
protected:
    void SetUp() override { mime::base64::usePathForTesting(GetParam()); }
    // The choice outlives the test, so without this reset, tests that do not use the fixture would
    // run on whichever path came last.
    void TearDown() override { mime::base64::usePathForTesting(mime::base64::bestPath()); }
};

// gtest needs these names unique and made of letters, digits and underscores only.
std::string PathName(const testing::TestParamInfo<Path>& info) {
    switch (info.param) {
        case Path::Scalar:
            return "Scalar";
        case Path::Ssse3:
            return "Ssse3";
        case Path::Avx2:
            return "Avx2";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(EveryPath, Base64Paths,
                         testing::Values(Path::Scalar, Path::Ssse3, Path::Avx2), PathName);

struct DecodeCase {
    const char* what;
    std::string in;
    std::string want;
    // The expected errorDetected(): true only where characters are dropped as junk. Missing
    // padding, a lone sextet and white space leave it false although the text is not strict.
    bool error;
};

TEST_P(Base64Paths, StrictAndBrokenForms) {
    // A padding character ends the quantum it stands in and decoding starts afresh after it: in
    // "Zg=Zm8", "Zg" gives "f" and "Zm8" gives "fo". A lone sextet holds 6 bits, too few for a
    // byte, so the last "Y" of "Zm9vY" adds nothing.
    const DecodeCase cases[] = {
        // The vectors of RFC 4648 section 10.
        {"empty", "", "", false},
        {"one byte", "Zg==", "f", false},
        {"two bytes", "Zm8=", "fo", false},
        {"three bytes", "Zm9v", "foo", false},
        {"four bytes", "Zm9vYg==", "foob", false},
        {"five bytes", "Zm9vYmE=", "fooba", false},
        {"six bytes", "Zm9vYmFy", "foobar", false},
        {"high bits", "/+/+", "\xff\xef\xfe", false},
        // Broken forms that readers still decode.
        {"missing padding 1", "Zg", "f", false},
        {"missing padding 2", "Zm8", "fo", false},
        {"missing padding 4", "Zm9vYg", "foob", false},
        {"lone last sextet", "Zm9vY", "foo", false},
        {"CR LF lines", "Zm9v\r\nYmFy\r\n", "foobar", false},
        {"LF lines", "Zm9v\nYmFy\n", "foobar", false},
        {"white space inside a quantum", " Z m\t9\r\nv ", "foo", false},
        {"junk skipped", "Zm9v!YmFy", "foobar", true},
        {"8-bit junk skipped",
         "Zm\x80\xff"
         "9vYmFy",
         "foobar", true},
        {"url-safe alphabet is junk", "-_", "", true},
        {"only junk", "!!!.", "", true},
        {"only padding", "====", "", false},
        {"joined padded texts", "Zg==Zm8=", "ffo", false},
        {"padding cuts a quantum", "Zg=Zm8", "ffo", false},
        {"dot line of SMTP", "Zm9v\r\n.\r\n", "foo", true},
    };
    // Each case also after clean quanta, so that its bytes fall inside a
    // vector block, at different places of it.
    const std::string prefix = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2";
    const std::string prefixBytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuv";
    // Each lead must be a multiple of 4, or the prefix would end inside a quantum and the case
    // would decode differently. A lead of 20 characters stands for 20 / 4 * 3 = 15 bytes, and 64
    // uses up the whole prefix with its 48 bytes.
    for (std::size_t lead : {0u, 20u, 36u, 64u}) {
        for (const auto& c : cases) {
            const std::string in = prefix.substr(0, lead) + c.in;
            const std::string want = prefixBytes.substr(0, lead / 4 * 3) + c.want;
            mime::Base64Decoder decoder;
            const std::string got = decoder.decode(in);
            EXPECT_EQ(got, want) << c.what << ": decode(" << Show(in) << ") = " << Show(got)
                                 << ", want " << Show(want);
            EXPECT_EQ(decoder.errorDetected(), c.error) << c.what << ": " << Show(in);
        }
    }
}

TEST(Base64Encoder, LinesAndLineEnds) {
    const std::string line57(57, 'a');  // exactly one 76-character line
    // 57 bytes are 19 groups of "aaa", each giving "YWFh": 19 * 4 = 76 characters.
    const std::string line76 =
        "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFh";
    struct Case {
        const char* what;
        std::string in;
        bool crLf;
        std::string want;
    } const cases[] = {
        {"empty", "", false, ""},
        {"empty CR LF", "", true, ""},
        {"one byte", "f", false, "Zg==\n"},
        {"two bytes", "fo", true, "Zm8=\r\n"},
        {"six bytes", "foobar", false, "Zm9vYmFy\n"},
        {"one full line", line57, false, line76 + "\n"},
        {"one full line CR LF", line57, true, line76 + "\r\n"},
        {"a line and a byte", line57 + "a", true, line76 + "\r\nYQ==\r\n"},
    };
    // A full last line gets one line end and no empty line after it; a 58th byte opens a second
    // line, "YQ==". Empty input gives no line end at all.
    for (const auto& c : cases) {
        mime::Base64Encoder encoder;
        encoder.setOutputCrLf(c.crLf);
        const std::string got = encoder.encode(c.in);
        EXPECT_EQ(got, c.want) << c.what << ": encode(" << Show(c.in) << ") = " << Show(got)
                               << ", want " << Show(c.want);
    }
}

std::string encodeInPieces(std::string_view in, std::size_t chunk, bool crLf) {
    mime::Base64EncodeState state;
    state.init(crLf);
    return StepInPieces(state, in, chunk);
}

std::string decodeInPieces(std::string_view in, std::size_t chunk) {
    mime::Base64DecodeState state;
    state.init();
    return StepInPieces(state, in, chunk);
}

TEST_P(Base64Paths, EveryPieceSizeGivesTheOneShotResult) {
    std::mt19937 rng(2045);
    // The sizes lie around the edges: 0 to 4 around a group of three bytes, 56 to 58 around a full
    // line, and 115 = 2 * 57 + 1 for two lines and a byte.
    for (std::size_t size : {0u, 1u, 2u, 3u, 4u, 56u, 57u, 58u, 115u, 250u}) {
        const std::string data = codectest::RandomBytes(rng, size);
        const std::string noisy = codectest::RandomFrom(rng, "QUJD+/=\r\n !a", size);
        for (bool crLf : {false, true}) {
            mime::Base64Encoder encoder;
            encoder.setOutputCrLf(crLf);
            const std::string encoded = encoder.encode(data);
            mime::Base64Decoder decoder;
            // The expected text comes from the one-shot decoder on the same path, so this compares
            // ways of cutting the input, not one path with another.
            const std::string noisyDecoded = decoder.decode(noisy);
            // Going one past the encoded length includes a piece larger than the whole text, and
            // lets empty input run once with pieces of 1.
            for (std::size_t chunk = 1; chunk <= encoded.size() + 1; ++chunk) {
                ASSERT_EQ(encodeInPieces(data, chunk, crLf), encoded)
                    << "size " << size << ", pieces of " << chunk;
                ASSERT_EQ(decodeInPieces(encoded, chunk), data)
                    << "size " << size << ", pieces of " << chunk;
                ASSERT_EQ(decodeInPieces(noisy, chunk), noisyDecoded)
                    << Show(noisy) << " in pieces of " << chunk;
            }
        }
    }
}

// Each block in a heap block of its exact size, the output in a block of
// exactly the stated worst case: an over-read or over-write trips ASan.
TEST_P(Base64Paths, BlockSizes1To254InExactBuffers) {
    std::mt19937 rng(254);
    for (std::size_t n = 1; n <= 254; ++n) {
        const std::string data = codectest::RandomBytes(rng, n);
        // The whole block goes in as one piece; even sizes get CR LF line ends and odd sizes LF.
        const std::string encoded = encodeInPieces(data, n, n % 2 == 0);
        ASSERT_EQ(decodeInPieces(encoded, encoded.size()), data) << "block size " << n;
        // Raw bytes of every value straight into the decoder.
        mime::Base64Decoder decoder;
        ASSERT_EQ(decodeInPieces(data, n), decoder.decode(data)) << "block size " << n;
    }
}

TEST_P(Base64Paths, LargeRoundTripKeepsLineLimit) {
    std::mt19937 rng(76);
    const std::string data = codectest::RandomBytes(rng, 100000);
    mime::Base64Encoder encoder;
    encoder.setOutputCrLf(true);
    const std::string encoded = encoder.encode(data);
    // The offset where the current line begins. Each search resumes just past the last CR LF, so
    // at - start is the line's length without its line end.
    std::size_t start = 0;
    for (std::size_t at = encoded.find("\r\n"); at != std::string::npos;
         at = encoded.find("\r\n", start)) {
        ASSERT_LE(at - start, mime::kBase64LineLength) << "line at " << start;
        start = at + 2;
    }
    // This also catches output without any CR LF: the loop would then check nothing and start
    // would still be 0. The 100000 bytes give 1754 full lines and a last one of 32 characters.
    EXPECT_EQ(start, encoded.size()) << "the last line has its line end";
    mime::Base64Decoder decoder;
    EXPECT_EQ(decoder.decode(encoded), data);
    EXPECT_FALSE(decoder.errorDetected());
}

}  // namespace
