// Uuencoded files: a "begin <mode> <name>" line, data lines that each start
// with a length character, and an "end" line.
//
// The decoder is lenient the way mail needs it:
// - it looks for the first line that starts with "begin" and white space, so
//   text before the block is ignored;
// - a missing "end" line is no error: the data runs to the end of the text;
// - "`" and space both stand for zero, in lengths and in data;
// - a short line (transports strip trailing spaces, which encode zero bits)
//   is read as if padded with zeros up to its length character; characters
//   beyond what the length needs are ignored;
// - empty lines are skipped; a line of length zero ends the data;
// - LF and CR LF line ends; lines longer than kUuMaxLine are read up to that.
#pragma once

#include <cstddef>
#include <string_view>

#include "mime/MimeString.h"

namespace mime {

// The part of a line that the decoder looks at; the rest of a longer line is
// ignored (a data line needs at most 85 characters, a begin line its name).
inline constexpr std::size_t kUuMaxLine = 1024;

// A begin line, read from one line of text without its line end:
//     begin-line = "begin" 1*WSP 1*DIGIT [1*WSP name]
// The digits are the file mode in octal (12 bits kept); the name is the rest
// of the line.
struct UuBeginLine {
    unsigned mode = 0;
    std::string_view name;
    // The form encoders write: "begin", one space, three digits, one space
    // and a name that starts with a visible ASCII character. Text in a mail
    // body holds a file only where a line has this form, so that prose that
    // starts a line with "begin" stays text; a text known to be uuencoded
    // (an x-uuencode body, a block found in text) is read by the whole rule.
    bool written = false;
};
// True when `line` is a begin line; `out` then describes it.
bool readUuBeginLine(std::string_view line, UuBeginLine* out);

struct UudecodeState {
    enum class Phase : unsigned char { SeekBegin, Data, Done };
    Phase phase = Phase::SeekBegin;
    String line;            // the start of a line that the last step cut
    bool lineOpen = false;  // `line` holds a line still going on
    String fileName;        // from the begin line
    unsigned mode = 0;      // file mode from the begin line (octal digits)

    void init();
    // Worst-case growth of the output over a whole text of n bytes.
    static std::size_t maxOutput(std::size_t n) { return 63 * ((n + 1) / 2); }
    // Appends the decoded bytes to out.
    void step(std::string_view in, String& out);
    void finish(String& out);
    bool foundBegin() const { return phase != Phase::SeekBegin; }
};

struct UuencodeState {
    unsigned char pending[45] = {};  // bytes of a line not yet full
    std::size_t pendingCount = 0;
    bool crLf = false;

    // The begin line goes out first.
    void init(bool outputCrLf, unsigned mode, std::string_view fileName, String& out);
    static std::size_t maxOutput(std::size_t n);  // data lines of n bytes, begin/end lines aside
    void step(std::string_view in, String& out);
    // The last data line, the zero-length line "`" and "end".
    void finish(String& out);
};

class Uuencode {
public:
    // The encoded text, from the "begin" line to the line after "end".
    void setAsciiChars(std::string_view text) { m_ascii = String(text); }
    const String& asciiChars() const { return m_ascii; }
    void setBinaryChars(std::string_view bytes) { m_binary = String(bytes); }
    const String& binaryChars() const { return m_binary; }
    void setFileName(std::string_view name) { m_fileName = String(name); }
    const String& fileName() const { return m_fileName; }
    void setFileMode(unsigned mode) { m_mode = mode; }
    unsigned fileMode() const { return m_mode; }
    // Line ends of encode: CR LF when true (the default, as for mail), LF when false.
    void setOutputCrLf(bool crLf) { m_crLf = crLf; }

    // asciiChars to binaryChars, fileName and fileMode. Returns 0, or -1 when
    // the text has no begin line (binaryChars and fileName are then empty).
    int decode();
    // binaryChars, fileName and fileMode to asciiChars, using "`" for zero
    // so that no transport can strip it. Returns 0.
    int encode();

private:
    String m_ascii;
    String m_binary;
    String m_fileName;
    unsigned m_mode = 0644;
    bool m_crLf = true;
};

}  // namespace mime
