// Round trips random bytes through every codec of the MIME library and
// feeds them raw to every decoder: decode(encode(x)) must give x back, a
// decoder must give the same bytes whether its input comes whole or in
// pieces, and encoded lines must keep their length limits. The base64 and
// quoted-printable decoders must also give the same bytes and flag on every
// path they have (vector or bulk, and plain).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mime/Base64.h"
#include "mime/Base64Vector.h"
#include "mime/EncodedWord.h"
#include "mime/QuotedPrintable.h"
#include "mime/Uuencode.h"

namespace {

// Aborts by hand instead of using assert, so a failed check stops the run even in a build with
// NDEBUG; libFuzzer then reports the abort and keeps the input.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "mime_codecs: %s\n", what);
        std::abort();
    }
}

// Length of the longest line without its line end. The loop condition is <=, so text after the
// last LF is measured too. For "abc\r\nde" the first LF is at 4, which gives 4, less the CR 3; the
// rest runs from 5 to 7, which gives 2; the result is 3.
std::size_t longestLine(std::string_view text) {
    std::size_t longest = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lf = text.size();
        }
        std::size_t len = lf - start;
        // The len > 0 test comes first: on an empty line at the start of the text the index would
        // wrap below 0.
        if (len > 0 && text[start + len - 1] == '\r') {
            --len;
        }
        longest = std::max(longest, len);
        start = lf + 1;
    }
    return longest;
}

// Drops a CR only when an LF follows directly; a lone CR stays. "a\r\r\nb" becomes "a\r\nb": the
// first CR is followed by a CR and is kept, the second is dropped.
std::string withLfLineEnds(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    return out;
}

// chunk must be at least 1, or the loops that advance by it never end.
void base64(std::string_view x, bool crLf, std::size_t chunk) {
    mime::Base64Encoder encoder;
    encoder.setOutputCrLf(crLf);
    const std::string encoded = encoder.encode(x);
    check(longestLine(encoded) <= mime::kBase64LineLength, "base64 line too long");
    mime::Base64Decoder decoder;
    check(decoder.decode(encoded) == x, "base64 round trip");
    check(!decoder.errorDetected(), "base64 error on own output");

    // The same through the state structs, in pieces.
    mime::Base64EncodeState enc;
    enc.init(crLf);
    std::string pieces;
    for (std::size_t at = 0; at < x.size(); at += chunk) {
        const std::string_view part = x.substr(at, chunk);
        // The buffer has exactly the size maxStepOutput promises, then shrinks to the count step
        // returns.
        std::string buf(mime::Base64EncodeState::maxStepOutput(part.size()), '\0');
        buf.resize(enc.step(part, buf.data()));
        pieces += buf;
    }
    // Bytes left over from the last step come out only here, so the comparison needs pieces and
    // tail together. For an empty x no step runs, and finish alone must match the encoder.
    std::string tail(mime::Base64EncodeState::kMaxFinishOutput, '\0');
    tail.resize(enc.finish(tail.data()));
    check(pieces + tail == encoded, "base64 encode in pieces");

    // Raw input to the decoder, whole and in pieces.
    const std::string whole = decoder.decode(x);
    mime::Base64DecodeState dec;
    dec.init();
    pieces.clear();
    for (std::size_t at = 0; at < x.size(); at += chunk) {
        const std::string_view part = x.substr(at, chunk);
        std::string buf(mime::Base64DecodeState::maxStepOutput(part.size()), '\0');
        buf.resize(dec.step(part, buf.data()));
        pieces += buf;
    }
    // This finish takes no output buffer, so the steps must already have given every byte; it runs
    // before the skipped flag is read.
    dec.finish();
    check(pieces == whole, "base64 decode in pieces");
    const bool wholeError = decoder.errorDetected();
    check(dec.skipped == wholeError, "base64 error flag in pieces");

    // Every narrower path gives the same, whole and in pieces.
    for (auto path : {mime::base64::Path::Scalar, mime::base64::Path::Ssse3}) {
        // The best path is left out because its result is what the others are compared with. Where
        // Ssse3 is the best, only Scalar runs here; where Scalar is, nothing does.
        if (path >= mime::base64::bestPath()) {
            continue;
        }
        // The setting belongs to no object, so it governs both narrow and dec. It must stay until
        // both have finished and then go back to the best path, or later decodes would run on the
        // narrow one.
        mime::base64::usePathForTesting(path);
        mime::Base64Decoder narrow;
        const std::string narrowWhole = narrow.decode(x);
        const bool narrowError = narrow.errorDetected();
        // dec still holds the state of the previous run, its error flag included, so it starts
        // afresh.
        dec.init();
        std::string narrowPieces;
        for (std::size_t at = 0; at < x.size(); at += chunk) {
            const std::string_view part = x.substr(at, chunk);
            std::string buf(mime::Base64DecodeState::maxStepOutput(part.size()), '\0');
            buf.resize(dec.step(part, buf.data()));
            narrowPieces += buf;
        }
        dec.finish();
        mime::base64::usePathForTesting(mime::base64::bestPath());
        check(narrowWhole == whole, "base64 paths differ");
        check(narrowError == wholeError, "base64 paths differ in the error flag");
        check(narrowPieces == pieces, "base64 paths differ in pieces");
    }
}

void quotedPrintable(std::string_view x, bool crLf, std::size_t chunk) {
    mime::QuotedPrintableEncoder encoder;
    encoder.setOutputCrLf(crLf);
    const std::string encoded = encoder.encode(x);
    check(longestLine(encoded) <= mime::kQuotedPrintableLineLength, "qp line too long");
    mime::QuotedPrintableDecoder decoder;
    check(decoder.decode(encoded) == withLfLineEnds(x), "qp round trip");
    check(!decoder.errorDetected(), "qp error on own output");

    mime::QuotedPrintableEncodeState enc;
    enc.init(crLf);
    std::string pieces;
    for (std::size_t at = 0; at < x.size(); at += chunk) {
        const std::string_view part = x.substr(at, chunk);
        std::string buf(mime::QuotedPrintableEncodeState::maxStepOutput(part.size()), '\0');
        buf.resize(enc.step(part, buf.data()));
        pieces += buf;
    }
    std::string tail(mime::QuotedPrintableEncodeState::kMaxFinishOutput, '\0');
    tail.resize(enc.finish(tail.data()));
    check(pieces + tail == encoded, "qp encode in pieces");

    decoder.setOutputCrLf(crLf);
    const std::string whole = decoder.decode(x);
    const bool wholeError = decoder.errorDetected();
    mime::QuotedPrintableDecodeState dec;
    dec.init(crLf);
    pieces.clear();
    for (std::size_t at = 0; at < x.size(); at += chunk) {
        const std::string_view part = x.substr(at, chunk);
        std::string buf(dec.maxStepOutput(part.size()), '\0');
        buf.resize(dec.step(part, buf.data()));
        pieces += buf;
    }
    std::string last(dec.maxFinishOutput(), '\0');
    last.resize(dec.finish(last.data()));
    check(pieces + last == whole, "qp decode in pieces");
    check(dec.error == wholeError, "qp error flag in pieces");

    // The byte-at-a-time state machine gives the same, whole and in pieces.
    mime::quotedPrintableUsePlainDecoderForTesting(true);
    const std::string plainWhole = decoder.decode(x);
    const bool plainError = decoder.errorDetected();
    dec.init(crLf);
    std::string plainPieces;
    for (std::size_t at = 0; at < x.size(); at += chunk) {
        const std::string_view part = x.substr(at, chunk);
        std::string buf(dec.maxStepOutput(part.size()), '\0');
        buf.resize(dec.step(part, buf.data()));
        plainPieces += buf;
    }
    std::string plainLast(dec.maxFinishOutput(), '\0');
    plainLast.resize(dec.finish(plainLast.data()));
    mime::quotedPrintableUsePlainDecoderForTesting(false);
    check(plainWhole == whole, "qp paths differ");
    check(plainError == wholeError, "qp paths differ in the error flag");
    check(plainPieces + plainLast == pieces + last, "qp paths differ in pieces");
    check(dec.error == wholeError, "qp paths differ in the error flag in pieces");

    // Every narrower bulk path too, whole and in pieces.
    for (int path = 0; path < static_cast<int>(mime::quotedPrintableBestPath()); ++path) {
        mime::quotedPrintableUsePathForTesting(static_cast<mime::QuotedPrintablePath>(path));
        const std::string narrowWhole = decoder.decode(x);
        const bool narrowError = decoder.errorDetected();
        dec.init(crLf);
        std::string narrowPieces;
        for (std::size_t at = 0; at < x.size(); at += chunk) {
            const std::string_view part = x.substr(at, chunk);
            std::string buf(dec.maxStepOutput(part.size()), '\0');
            buf.resize(dec.step(part, buf.data()));
            narrowPieces += buf;
        }
        std::string narrowLast(dec.maxFinishOutput(), '\0');
        narrowLast.resize(dec.finish(narrowLast.data()));
        mime::quotedPrintableUsePathForTesting(mime::quotedPrintableBestPath());
        check(narrowWhole == whole && narrowError == wholeError, "qp narrow path differs");
        check(narrowPieces + narrowLast == pieces + last && dec.error == wholeError,
              "qp narrow path differs in pieces");
    }
}

void uuencode(std::string_view x, bool crLf, std::size_t chunk) {
    mime::Uuencode uu;
    uu.setBinaryChars(x);
    uu.setFileName("file.bin");
    uu.setOutputCrLf(crLf);
    uu.encode();
    mime::Uuencode back;
    back.setAsciiChars(uu.asciiChars());
    check(back.decode() == 0, "uu begin line");
    check(back.binaryChars() == x, "uu round trip");
    check(back.fileName() == "file.bin", "uu file name");

    mime::Uuencode raw;
    raw.setAsciiChars(x);
    // The result is ignored, since random bytes rarely hold a begin line.
    raw.decode();
    mime::UudecodeState dec;
    dec.init();
    std::string pieces;
    for (std::size_t at = 0; at < x.size(); at += chunk) {
        dec.step(x.substr(at, chunk), pieces);
    }
    dec.finish(pieces);
    // Bytes and name are compared only once the piecewise decoder has found a begin line; without
    // one the two may differ.
    check(pieces == raw.binaryChars() || !dec.foundBegin(), "uu decode in pieces");
    check(!dec.foundBegin() || dec.fileName == raw.fileName(), "uu name in pieces");
}

void encodedWord(std::string_view x, bool base64) {
    mime::EncodedWord parsed{x};
    parsed.parse();
    // Text that does not parse as an encoded word must come through unchanged; for text that does,
    // any result is accepted.
    check(parsed.isEncoded() || parsed.decodedText() == x, "plain text changed");

    mime::EncodedWord word;
    word.setCharset("utf-8");
    word.setEncodingType(base64 ? 'B' : 'Q');
    word.setDecodedText(x);
    word.assemble();
    // Decode the words one by one and join them.
    std::string joined;
    // A view into word, which must stay unchanged while the loop runs. An empty result skips the
    // loop and is right only for an empty x.
    std::string_view rest = word.getString();
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        const std::string_view one = rest.substr(0, space);
        // 75 characters is the limit RFC 2047 sets for one encoded word, delimiters included.
        check(one.size() <= 75, "encoded word too long");
        mime::EncodedWord w{one};
        w.parse();
        // Also catches a raw space left inside a word: the split above would cut the word there,
        // and the fragment would not parse.
        check(w.isEncoded(), "assembled word not parsed");
        joined += w.decodedText();
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    check(joined == x, "encoded word round trip");

    std::string q;
    std::string back;
    mime::EncodedWord::qEncode(x, q);
    check(mime::EncodedWord::qDecode(q, back) == 0 && back == x, "q round trip");
    // Raw bytes as Q text have no expected result; the call only has to survive them.
    mime::EncodedWord::qDecode(x, back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the line end and the piece size.
    const bool crLf = data[0] & 1;
    // The upper seven bits give 1 to 128, never 0. A first byte of 7 means CRLF and pieces of 4
    // bytes.
    const std::size_t chunk = (data[0] >> 1) + 1;
    const std::string_view x(reinterpret_cast<const char*>(data) + 1, size - 1);
    base64(x, crLf, chunk);
    quotedPrintable(x, crLf, chunk);
    uuencode(x, crLf, chunk);
    // The line end bit serves a second purpose here: set, it selects B encoding, clear, Q.
    encodedWord(x, crLf);
    return 0;
}
