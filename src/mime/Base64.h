// Base64 (RFC 2045 section 6.8) as resumable codecs and one-shot classes.
//
// The state structs take their input in pieces of any size (one byte at a
// time included) and give the same bytes as one call over the whole input.
// Each step writes into a caller's buffer that must hold the worst case that
// the struct states beside it; the decoder may use all of that buffer as
// scratch, but only the bytes up to what step returns are output.
//
// Lenient on purpose, because mail that readers open must reach the scanner:
// the decoder skips white space and every byte outside the alphabet, accepts
// missing padding, and takes '=' as the end of a quantum rather than the end
// of the data, so base64 texts joined one after the other decode whole.
#pragma once

#include <cstddef>
#include <string_view>

#include "mime/MimeString.h"

namespace mime {

// Characters per encoded line, line end excluded (RFC 2045: at most 76).
inline constexpr std::size_t kBase64LineLength = 76;

// True for a letter of the base64 alphabet (A-Z, a-z, 0-9, '+', '/').
bool isBase64Letter(unsigned char c);

struct Base64EncodeState {
    unsigned char pending[2] = {0, 0};  // input bytes not yet forming a group
    unsigned pendingCount = 0;
    std::size_t column = 0;  // characters on the current output line
    bool crLf = false;       // line end CR LF (else LF)

    void init(bool outputCrLf);
    // Worst-case output of one step over n input bytes.
    static std::size_t maxStepOutput(std::size_t n);
    // Worst-case output of finish.
    static constexpr std::size_t kMaxFinishOutput = 6;
    std::size_t step(std::string_view in, char* out);
    // Writes the last group (padded) and the last line end; the state is
    // ready for a new text afterwards.
    std::size_t finish(char* out);
};

struct Base64DecodeState {
    unsigned bits = 0;     // sextets of the current quantum, high bits first
    unsigned count = 0;    // sextets in the current quantum, 0..3
    bool skipped = false;  // met a byte that is neither alphabet, '=' nor white space

    void init();
    // Worst-case output of one step over n input bytes.
    static std::size_t maxStepOutput(std::size_t n) { return n / 4 * 3 + 6; }
    std::size_t step(std::string_view in, char* out);
    // Bytes are written as soon as they are complete, so finish writes none;
    // it drops a lone trailing sextet and resets the state.
    void finish();
};

// One-shot base64 encoding into 76-character lines, each ended by a line
// end, the last one included; an empty input gives an empty text.
class Base64Encoder {
public:
    // CR LF line ends when true (the default: the line end of mail, and of
    // every text this library assembles), LF when false.
    void setOutputCrLf(bool crLf) { m_crLf = crLf; }
    bool outputCrLf() const { return m_crLf; }
    String encode(std::string_view in) const;

private:
    bool m_crLf = true;
};

// The base64 of `in` as one run without line ends: the text of a B-encoded
// word, which must stay on one line.
String base64OneLine(std::string_view in);

class Base64Decoder {
public:
    String decode(std::string_view in);
    // True when the last decode skipped a byte that is neither of the
    // alphabet, nor '=', nor white space (junk that a reader ignores too).
    bool errorDetected() const { return m_error; }

private:
    bool m_error = false;
};

}  // namespace mime
