// The vector paths of the base64 decoder against its plain code: the same
// bytes and the same junk flag for every input, length, piece size and
// place of a special byte within a block; inputs and outputs in heap blocks
// of their exact size, so that a vector load or store past them trips ASan.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "CodecTestSupport.h"
#include "mime/Base64.h"
#include "mime/Base64Vector.h"

using codectest::ExactBlock;
using codectest::Show;
using mime::base64::Path;

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr Path kVectorPaths[] = {Path::Ssse3, Path::Avx2};

struct Decoded {
    std::string bytes;
    bool skipped;
    bool operator==(const Decoded&) const = default;
};

Decoded DecodeOn(Path path, std::string_view in, std::size_t chunk) {
    mime::base64::usePathForTesting(path);
    mime::Base64DecodeState state;
    state.init();
    std::string out = codectest::StepInPieces(state, in, chunk);
    mime::base64::usePathForTesting(mime::base64::bestPath());
    return {out, state.skipped};
}

Decoded DecodeWhole(Path path, std::string_view in) {
    return DecodeOn(path, in, in.empty() ? 1 : in.size());
}

// Mail's own form: lines of 76 characters ended by CR LF.
std::string MailText(std::mt19937& rng, std::size_t decodedSize) {
    mime::Base64Encoder encoder;
    return encoder.encode(codectest::RandomBytes(rng, decodedSize));
}

TEST(Base64PathsAgree, PlainPathHasNoVectorDecoder) {
    mime::base64::usePathForTesting(Path::Scalar);
    EXPECT_EQ(mime::base64::vectorDecoder(), nullptr);
    mime::base64::usePathForTesting(mime::base64::bestPath());
    EXPECT_EQ(mime::base64::vectorDecoder() == nullptr, mime::base64::bestPath() == Path::Scalar);
}

TEST(Base64PathsAgree, EveryLength0To300AgreesInExactBuffers) {
    std::mt19937 rng(300);
    for (std::size_t n = 0; n <= 300; ++n) {
        const std::string mail = MailText(rng, n);
        const std::string texts[] = {
            codectest::RandomFrom(rng, kAlphabet, n),
            mail.substr(0, n),
            codectest::RandomFrom(rng, std::string(kAlphabet) + "!\x80\xff=\r\n \t", n),
        };
        for (const std::string& text : texts) {
            const Decoded plain = DecodeWhole(Path::Scalar, text);
            for (Path path : kVectorPaths) {
                ASSERT_EQ(DecodeWhole(path, text), plain)
                    << "length " << n << ", path " << static_cast<int>(path) << ": " << Show(text);
            }
        }
        // Clean text decodes whole: three bytes for every four characters.
        constexpr std::size_t kTailBytes[] = {0, 0, 1, 2};
        EXPECT_EQ(DecodeWhole(Path::Scalar, texts[0]).bytes.size(), n / 4 * 3 + kTailBytes[n % 4]);
        ASSERT_EQ(DecodeWhole(mime::base64::bestPath(), mail).bytes.size(), n);
    }
}

TEST(Base64PathsAgree, EveryPieceSizeAgrees) {
    std::mt19937 rng(256);
    const std::string texts[] = {
        MailText(rng, 250),
        codectest::RandomFrom(rng, std::string(kAlphabet) + "=\r\n.-", 330),
    };
    for (const std::string& text : texts) {
        const Decoded plain = DecodeWhole(Path::Scalar, text);
        for (std::size_t chunk = 1; chunk <= text.size() + 1; ++chunk) {
            for (Path path : kVectorPaths) {
                ASSERT_EQ(DecodeOn(path, text, chunk), plain)
                    << "pieces of " << chunk << ", path " << static_cast<int>(path) << ": "
                    << Show(text);
            }
        }
    }
}

// Every byte value, and a CR LF pair, at every place of two 32-character
// blocks and the tail after them.
TEST(Base64PathsAgree, EverySpecialByteAtEveryPlaceAgrees) {
    std::mt19937 rng(64);
    const std::string clean = codectest::RandomFrom(rng, kAlphabet, 100);
    for (std::size_t at = 0; at < clean.size(); ++at) {
        std::string crLf = clean;
        crLf.replace(at, 2, "\r\n");
        const Decoded plain = DecodeWhole(Path::Scalar, crLf);
        EXPECT_FALSE(plain.skipped);
        for (Path path : kVectorPaths) {
            ASSERT_EQ(DecodeWhole(path, crLf), plain) << "CR LF at " << at;
        }
        for (int byte = 0; byte < 256; ++byte) {
            std::string text = clean;
            text[at] = static_cast<char>(byte);
            const Decoded want = DecodeWhole(Path::Scalar, text);
            for (Path path : kVectorPaths) {
                ASSERT_EQ(DecodeWhole(path, text), want) << "byte " << byte << " at " << at;
            }
        }
    }
}

// The block decoder alone: it keeps to its input and its room, decodes whole
// quanta only, and stops at the first quantum that is not clean.
TEST(Base64PathsAgree, BlockDecoderKeepsToInputAndRoom) {
    std::mt19937 rng(32);
    const std::string clean = codectest::RandomFrom(rng, kAlphabet, 100);
    for (Path path : kVectorPaths) {
        mime::base64::usePathForTesting(path);
        const mime::base64::BlockDecoder decode = mime::base64::vectorDecoder();
        mime::base64::usePathForTesting(mime::base64::bestPath());
        if (decode == nullptr) {
            continue;
        }
        for (std::size_t n = 0; n <= clean.size(); ++n) {
            for (std::size_t room = 0; room <= 90; ++room) {
                std::string text = clean.substr(0, n);
                const std::size_t bad = room % 7 == 0 ? room % (n + 1) : n;
                if (bad < n) {
                    text[bad] = '\n';
                }
                const ExactBlock in(text);
                ExactBlock out(room);
                const std::size_t used = decode(
                    reinterpret_cast<const unsigned char*>(in.view().data()), n, out.data(), room);
                ASSERT_EQ(used % 4, 0u) << "n " << n << ", room " << room;
                ASSERT_LE(used, bad / 4 * 4) << "n " << n << ", room " << room;
                ASSERT_LE(used / 4 * 3, room) << "n " << n << ", room " << room;
                if (n >= 32 && room >= 32 && bad >= 16) {
                    ASSERT_GE(used, 16u) << "no block decoded: n " << n << ", room " << room;
                }
                const Decoded want = DecodeWhole(Path::Scalar, text.substr(0, used));
                ASSERT_EQ(std::string(out.data(), used / 4 * 3), want.bytes)
                    << "n " << n << ", room " << room;
            }
        }
    }
}

}  // namespace
