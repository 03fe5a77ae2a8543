#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "mime/QuotedPrintable.h"

using codectest::StepInPieces;
using codectest::Show;

namespace {

// One decoder row. Malformed input still has a full expected output; the error is reported beside
// it.
struct DecodeCase {
    const char* what;
    std::string in;
    // Selects the line end written for a hard break; the input may use LF or CR LF in either case.
    bool crLf;
    std::string want;
    bool error;
};

TEST(QuotedPrintableDecoder, StrictAndBrokenForms) {
    const DecodeCase cases[] = {
        // RFC 2045 section 6.7.
        {"soft breaks",
         "Now's the time =\r\nfor all folk to come=\r\n to the aid of their country.", false,
         "Now's the time for all folk to come to the aid of their country.", false},
        {"equals sign", "a=3Db", false, "a=b", false},
        {"lower-case hex", "caf=c3=a9", false, "caf\xc3\xa9", false},
        {"upper-case hex", "caf=C3=A9", false, "caf\xc3\xa9", false},
        {"soft break LF", "ab=\ncd", false, "abcd", false},
        {"soft break after white space", "ab= \t\r\ncd", false, "abcd", false},
        {"space before a soft break stays", "a =\r\nb", false, "a b", false},
        {"trailing white space dropped", "ab \t\r\ncd  ", false, "ab\ncd", false},
        {"inner white space kept", "a \t b", false, "a \t b", false},
        {"hard breaks to LF", "a\r\nb\nc", false, "a\nb\nc", false},
        {"hard breaks to CR LF", "a\r\nb\nc", true, "a\r\nb\r\nc", false},
        {"lone CR is a byte", "a\rb\r", true, "a\rb\r", false},
        {"white space before a lone CR", "a \rb", false, "a \rb", false},
        {"soft break at the very end", "abc=", false, "abc", false},
        {"soft break and space at the end", "abc= \t", false, "abc", false},
        {"soft break CR at the end", "abc=\r", false, "abc", false},
        {"8-bit bytes pass", "\xe9t\xe9", false, "\xe9t\xe9", false},
        // Where the bulk copy of plain bytes stops: at a block's last byte,
        // white space that runs across a block's end, a soft break across
        // the end of two blocks.
        {"escape at a block's last byte", std::string(15, 'a') + "=41" + std::string(20, 'b'),
         false, std::string(15, 'a') + "A" + std::string(20, 'b'), false},
        {"trailing white space across a block's end",
         std::string(14, 'a') + " \t  \r\n" + std::string(20, 'b'), true,
         std::string(14, 'a') + "\r\n" + std::string(20, 'b'), false},
        {"soft break across two blocks' end", std::string(31, 'a') + "=\r\n" + std::string(9, 'b'),
         false, std::string(31, 'a') + std::string(9, 'b'), false},
        // Malformed '=' sequences pass through unchanged and are reported.
        {"not hex", "=G1", false, "=G1", true},
        {"second digit not hex", "=4G", false, "=4G", true},
        {"one digit at the end", "a=4", false, "a=4", true},
        {"double equals", "a==41", false, "a=A", true},
        {"equals then space then text", "= x", false, "= x", true},
        {"equals then lone CR", "=\rx", false, "=\rx", true},
        {"equals then hex digit then line end", "=A\r\nb", true, "=A\r\nb", true},
    };
    for (const auto& c : cases) {
        mime::QuotedPrintableDecoder decoder;
        decoder.setOutputCrLf(c.crLf);
        const std::string got = decoder.decode(c.in);
        EXPECT_EQ(got, c.want) << c.what << ": decode(" << Show(c.in) << ") = " << Show(got)
                               << ", want " << Show(c.want);
        EXPECT_EQ(decoder.errorDetected(), c.error) << c.what << ": " << Show(c.in);
    }
}

// A line holds 75 characters of content plus the '=' of a soft break, 76 in all. After 74
// characters an encoded "=3D" would end at 77, so the break goes before it. Of several trailing
// spaces just the last is encoded, since the ones before it then no longer end the line.
TEST(QuotedPrintableEncoder, Rfc2045Rules) {
    const std::string x75(75, 'x');
    struct Case {
        const char* what;
        std::string in;
        bool crLf;
        std::string want;
    } const cases[] = {
        {"empty", "", false, ""},
        {"printable", "abc xyz", false, "abc xyz"},
        {"equals sign", "a=b", false, "a=3Db"},
        {"8-bit", "caf\xc3\xa9", false, "caf=C3=A9"},
        {"control and DEL", "\x01\x7f", false, "=01=7F"},
        {"trailing space before LF", "a \nb", false, "a=20\nb"},
        {"trailing space before CR LF", "a \r\nb", true, "a=20\r\nb"},
        {"trailing tab at the end", "a\t", false, "a=09"},
        {"only the last space is protected", "a  \n", false, "a =20\n"},
        {"inner spaces", "a  b", false, "a  b"},
        {"lone CR", "a\rb", false, "a=0Db"},
        {"CR at the end", "a\r", false, "a=0D"},
        {"LF and CR LF both line ends", "a\nb\r\nc", true, "a\r\nb\r\nc"},
        {"long line", std::string(100, 'x'), false, x75 + "=\n" + std::string(25, 'x')},
        {"long line CR LF", std::string(76, 'x'), true, x75 + "=\r\nx"},
        {"75 characters fit", x75 + "\n", false, x75 + "\n"},
        {"encoded unit not split", std::string(74, 'x') + "=", false,
         std::string(74, 'x') + "=\n=3D"},
    };
    for (const auto& c : cases) {
        mime::QuotedPrintableEncoder encoder;
        encoder.setOutputCrLf(c.crLf);
        const std::string got = encoder.encode(c.in);
        EXPECT_EQ(got, c.want) << c.what << ": encode(" << Show(c.in) << ") = " << Show(got)
                               << ", want " << Show(c.want);
    }
}

std::string encodeInPieces(std::string_view in, std::size_t chunk, bool crLf) {
    mime::QuotedPrintableEncodeState state;
    state.init(crLf);
    return StepInPieces(state, in, chunk);
}

std::string decodeInPieces(std::string_view in, std::size_t chunk, bool crLf, bool* error) {
    mime::QuotedPrintableDecodeState state;
    state.init(crLf);
    std::string out = StepInPieces(state, in, chunk);
    *error = state.error;
    return out;
}

// Gives the text as a decoder writing LF would return it. A CR goes only if an LF follows
// directly, so "a\r\r\nb" becomes "a\r\nb".
std::string withLfLineEnds(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The length test keeps a CR at the very end and prevents a read past the text.
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out += text[i];
        }
    }
    return out;
}

// The same raw text goes to the encoder and to the decoder. For the decoder it is full of broken
// sequences, so error handling across piece borders is covered too.
TEST(QuotedPrintableCodec, EveryPieceSizeGivesTheOneShotResult) {
    std::mt19937 rng(2045);
    const char kSpecial[] = "=aF3 \t\r\n\xe9x";
    for (std::size_t size : {0u, 1u, 2u, 3u, 10u, 80u, 200u}) {
        // Length 11 takes in the literal's closing NUL, so a zero byte belongs to the alphabet.
        const std::string text = codectest::RandomFrom(rng, std::string_view(kSpecial, 11), size);
        for (bool crLf : {false, true}) {
            mime::QuotedPrintableEncoder encoder;
            encoder.setOutputCrLf(crLf);
            const std::string encoded = encoder.encode(text);
            mime::QuotedPrintableDecoder decoder;
            decoder.setOutputCrLf(crLf);
            const std::string decoded = decoder.decode(text);
            // For the empty text the loop still runs once, and then just init() and finish() are
            // called.
            for (std::size_t chunk = 1; chunk <= encoded.size() + 1; ++chunk) {
                ASSERT_EQ(encodeInPieces(text, chunk, crLf), encoded)
                    << Show(text) << " in pieces of " << chunk;
                bool error = false;
                ASSERT_EQ(decodeInPieces(text, chunk, crLf, &error), decoded)
                    << Show(text) << " in pieces of " << chunk;
                ASSERT_EQ(error, decoder.errorDetected()) << Show(text) << " pieces of " << chunk;
            }
        }
    }
}

TEST(QuotedPrintableCodec, BlockSizes1To254InExactBuffers) {
    std::mt19937 rng(254);
    for (std::size_t n = 1; n <= 254; ++n) {
        const std::string data = codectest::RandomBytes(rng, n);
        const bool crLf = n % 2 == 0;
        // A piece size of n passes the whole block in a single step.
        const std::string encoded = encodeInPieces(data, n, crLf);
        // Starts as true so that the check below shows the helper really cleared it.
        bool error = true;
        ASSERT_EQ(decodeInPieces(encoded, encoded.size(), false, &error), withLfLineEnds(data))
            << "block size " << n << ": " << Show(data);
        EXPECT_FALSE(error);
        mime::QuotedPrintableDecoder decoder;
        decoder.setOutputCrLf(crLf);
        // Here the raw bytes themselves are the decoder's input, not encoded text.
        ASSERT_EQ(decodeInPieces(data, n, crLf, &error), decoder.decode(data))
            << "block size " << n << ": " << Show(data);
    }
}

struct Decoded {
    std::string bytes;
    bool error;
    bool operator==(const Decoded&) const = default;
};

Decoded decodeOnPath(bool plain, std::string_view in, std::size_t chunk, bool crLf,
                     mime::QuotedPrintablePath path = mime::quotedPrintableBestPath()) {
    mime::quotedPrintableUsePlainDecoderForTesting(plain);
    mime::quotedPrintableUsePathForTesting(path);
    Decoded d;
    d.bytes = decodeInPieces(in, chunk, crLf, &d.error);
    mime::quotedPrintableUsePlainDecoderForTesting(false);
    mime::quotedPrintableUsePathForTesting(mime::quotedPrintableBestPath());
    return d;
}

// The bulk paths this processor runs, narrowest first.
std::vector<mime::QuotedPrintablePath> bulkPaths() {
    std::vector<mime::QuotedPrintablePath> paths;
    for (int p = 0; p <= static_cast<int>(mime::quotedPrintableBestPath()); ++p)
        paths.push_back(static_cast<mime::QuotedPrintablePath>(p));
    return paths;
}

// The bulk paths copy runs of plain bytes 8, 16 or 32 at a time, or decode
// whole blocks of 16 or 32 bytes with their escapes, soft breaks and line
// ends, and hand every byte that needs judgement (a malformed '=', white
// space that may be trailing, an LF without its CR) to the state machine.
// Each form, at every place of the first blocks (so at each position within
// a block and across a block's end), whole and in every piece size (so
// across a piece's end), in exact buffers: every path gives the bytes and
// flag of the state machine.
TEST(QuotedPrintableCodec, BulkPathAgreesWithStateMachineAtEveryBlockPlace) {
    const char* const forms[] = {
        "=41",    "=c3=A9", "=\r\n",  "=\n",     "= \t\r\n", "\r\n",     "\n",      " \r\n",
        "\t  \n",  "   ",    "=",      "=4",      "=G1",      "==41",     "\rx",     "  \r",
        "= \rx",  "\r\r\n", " \r\r\n", "=41 \r\n", "=\n\n",     "\r\n\n",   "=20\r\n", " =\r\n",
        "=3D=3d=\r\n=20 \n=e9", "=0D=0A\n", "x\r",
    };
    for (const mime::QuotedPrintablePath path : bulkPaths()) {
        for (const char* form : forms) {
            for (std::size_t before = 0; before <= 40; ++before) {
                for (std::size_t after : {0u, 1u, 15u, 16u, 33u}) {
                    const std::string in =
                        std::string(before, 'a') + form + std::string(after, 'b');
                    for (bool crLf : {false, true}) {
                        const Decoded want = decodeOnPath(true, in, in.size(), crLf);
                        for (std::size_t chunk = 1; chunk <= in.size(); ++chunk) {
                            ASSERT_EQ(decodeOnPath(false, in, chunk, crLf, path), want)
                                << Show(in) << " in pieces of " << chunk
                                << (crLf ? ", CR LF" : "") << ", path "
                                << static_cast<int>(path);
                        }
                    }
                }
            }
        }
    }
}

// Mail-like text, dense with escapes, soft breaks, line ends and the odd
// malformed sequence, long enough for many blocks: every path agrees with
// the state machine, whole and in pieces.
TEST(QuotedPrintableCodec, BulkPathsAgreeOnLongMixedText) {
    std::mt19937 rng(1521);
    const char* const words[] = {"Gr=FC=DFe", "caf=E9", "total=3D", "=\r\n", "\r\n", "\n",
                                 "the", " ", "\t", "=", "=4", "= \r\n", "\r", "  \r\n",
                                 "=0d", "review", "=\n", "\xe9"};
    for (int round = 0; round < 40; ++round) {
        std::string in;
        while (in.size() < 3000)
            in += words[rng() % (sizeof words / sizeof words[0])];
        for (bool crLf : {false, true}) {
            const Decoded want = decodeOnPath(true, in, in.size(), crLf);
            for (const mime::QuotedPrintablePath path : bulkPaths()) {
                for (std::size_t chunk : {in.size(), std::size_t{1}, std::size_t{17},
                                          std::size_t{33}, std::size_t{1000}}) {
                    ASSERT_EQ(decodeOnPath(false, in, chunk, crLf, path), want)
                        << Show(in) << " in pieces of " << chunk << (crLf ? ", CR LF" : "")
                        << ", path " << static_cast<int>(path);
                }
            }
        }
    }
}

// decode(encode(x)) gives x back, its line ends as the decoder writes them,
// and no encoded line is longer than 76 characters.
TEST(QuotedPrintableCodec, RoundTripOfAnyBytes) {
    std::mt19937 rng(76);
    for (int round = 0; round < 50; ++round) {
        // Odd rounds draw from all byte values. Even rounds use mostly white space, line ends and
        // '=', where the rules interact; length 9 again includes the NUL.
        const std::string data =
            round % 2 ? codectest::RandomBytes(rng, 3000)
                      : codectest::RandomFrom(rng, std::string_view("ab =\t\r\n.", 9), 3000);
        mime::QuotedPrintableEncoder encoder;
        // With CR LF output each "\r\n" found below is a line end the encoder wrote, since a lone
        // CR from the data appears as =0D.
        encoder.setOutputCrLf(true);
        const std::string encoded = encoder.encode(data);
        std::size_t start = 0;
        for (std::size_t at = encoded.find("\r\n"); at != std::string::npos;
             at = encoded.find("\r\n", start)) {
            // The length from start to the line end includes the '=' of a soft break.
            ASSERT_LE(at - start, mime::kQuotedPrintableLineLength) << Show(encoded.substr(start));
            // On an empty line there is no character to look at, and at the start of the text at -
            // 1 would wrap.
            ASSERT_TRUE(at == start || (encoded[at - 1] != ' ' && encoded[at - 1] != '\t'))
                << "trailing white space at " << at;
            start = at + 2;
        }
        mime::QuotedPrintableDecoder decoder;
        // This decoder keeps its default LF line ends, hence the converted comparison text.
        ASSERT_EQ(decoder.decode(encoded), withLfLineEnds(data)) << Show(data);
        ASSERT_FALSE(decoder.errorDetected());
    }
}

}  // namespace
