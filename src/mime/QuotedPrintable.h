// Quoted-printable (RFC 2045 section 6.7) as resumable codecs and one-shot
// classes. Input may come in pieces of any size; the result is the same as
// one call over the whole input.
//
// The encoder reads its input as text: LF or CR LF is a line end and is
// written as the output line end; a CR not followed by LF is encoded as =0D.
// Encoded lines hold at most 76 characters, the '=' of a soft break included.
// '=', control bytes and bytes above 0x7E are encoded; a space or tab before
// a line end (or at the end of the text) is encoded so that no transport can
// strip it.
//
// The decoder, lenient where mail is broken in common ways:
// - "=XX" with hex digits in either case gives the byte;
// - '=' before a line end is a soft break, also with white space between
//   them, and a '=' (or '=' and white space) at the very end is dropped;
// - white space at the end of a line or of the text is dropped (RFC 2045
//   rule 3: transports add it);
// - any other '=' sequence passes through unchanged and is reported by
//   errorDetected, so a caller can fall back to the raw text;
// - LF and CR LF are hard line ends and are written as the chosen line end;
//   a CR not followed by LF is an ordinary byte.
#pragma once

#include <cstddef>
#include <string_view>

#include "mime/MimeString.h"

namespace mime {

// Characters per encoded line, the soft break's '=' included, line end excluded.
inline constexpr std::size_t kQuotedPrintableLineLength = 76;

struct QuotedPrintableEncodeState {
    std::size_t column = 0;  // characters on the current output line
    char pendingSpace = 0;   // a space or tab whose encoding waits for the next byte
    bool pendingCr = false;  // a CR that waits to see whether LF follows
    bool crLf = false;       // line end CR LF (else LF)

    void init(bool outputCrLf);
    // Worst-case output of one step over n input bytes (what is pending from
    // earlier steps included).
    static std::size_t maxStepOutput(std::size_t n);
    static constexpr std::size_t kMaxFinishOutput = 12;
    std::size_t step(std::string_view in, char* out);
    std::size_t finish(char* out);
};

struct QuotedPrintableDecodeState {
    enum class Mode : unsigned char {
        Text,         // ordinary text
        Space,        // pending holds white space that may be trailing
        Cr,           // pending holds white space, then a CR was seen
        Equals,       // pending holds "="
        EqualsHex,    // pending holds "=" and one hex digit
        EqualsSpace,  // pending holds "=" and white space
        EqualsCr,     // pending holds "=" and white space, then a CR was seen
    };
    Mode mode = Mode::Text;
    String pending;      // bytes whose meaning depends on what follows
    bool crLf = false;   // hard line ends written as CR LF (else LF)
    bool error = false;  // met a malformed '=' sequence

    void init(bool outputCrLf);
    // Worst-case output of the next step over n input bytes, given this state.
    std::size_t maxStepOutput(std::size_t n) const;
    // Worst-case output of finish, given this state.
    std::size_t maxFinishOutput() const { return pending.size() + 2; }
    std::size_t step(std::string_view in, char* out);
    std::size_t finish(char* out);
};

// Keeps every quoted-printable decoder to its byte-at-a-time state machine
// (when true) instead of the path that copies runs of plain bytes in bulk,
// for tests and fuzzing that compare the two; process-wide, so a test sets
// it back to false when done.
void quotedPrintableUsePlainDecoderForTesting(bool plain);

// The decoder's paths for bulk text, narrowest first: runs of plain bytes
// copied in bulk with escapes and line ends taken one at a time, then whole
// 16-byte (SSSE3), 32-byte (AVX2) or 64-byte (AVX-512 VBMI2) blocks decoded
// at once. The widest that the processor runs is used.
enum class QuotedPrintablePath { Runs, Blocks16, Blocks32, Blocks64 };

// The widest path that this processor runs.
QuotedPrintablePath quotedPrintableBestPath();

// Keeps the decoder to `path` or narrower, for tests and fuzzing that
// compare the paths; process-wide, so a test sets it back to the best path
// when done.
void quotedPrintableUsePathForTesting(QuotedPrintablePath path);

class QuotedPrintableEncoder {
public:
    // CR LF line ends when true (the default: the line end of mail, and of
    // every text this library assembles), LF when false.
    void setOutputCrLf(bool crLf) { m_crLf = crLf; }
    bool outputCrLf() const { return m_crLf; }
    String encode(std::string_view in) const;

private:
    bool m_crLf = true;
};

class QuotedPrintableDecoder {
public:
    // Hard line ends written as CR LF when true, LF when false (the default).
    void setOutputCrLf(bool crLf) { m_crLf = crLf; }
    bool outputCrLf() const { return m_crLf; }
    String decode(std::string_view in);
    // True when the last decode met a malformed '=' sequence (kept as it stood).
    bool errorDetected() const { return m_error; }

private:
    bool m_crLf = false;
    bool m_error = false;
};

}  // namespace mime
