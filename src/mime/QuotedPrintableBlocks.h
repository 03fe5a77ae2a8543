// Quoted-printable decoding of whole 16-byte (SSSE3), 32-byte (AVX2) or
// 64-byte (AVX-512 VBMI2) blocks at once, escapes, soft breaks and line ends
// included, with no branch on where they stand: the widest fast path of
// QuotedPrintableDecodeState::step. The instruction set is chosen once, from
// what the processor offers; elsewhere there is none and step keeps to its
// runs of plain bytes.
#pragma once

namespace mime::qpblocks {

// Where a block decoder stands when it returns: the input read up to p, the
// output written up to o, and the output before keep final (white space
// after it may still be trailing and dropped by the state machine).
struct BlockRun {
    const unsigned char* p;
    char* o;
    char* keep;
};

// The widest block decoder this processor runs: 3 for 64-byte blocks, 2 for
// 32, 1 for 16, 0 for none.
int bestWidth();

// Decodes whole blocks from run.p up to a byte that needs the state
// machine's judgement (a '=' that is neither an escape nor a soft break, or
// one followed by white space; white space right before a line end; an LF
// without its CR when `crLf` asks for CR LF output) or until fewer bytes
// remain than a block and the two it looks ahead. `begin` is where this
// input starts (the byte before run.p is read only after it). The output
// never grows past what it takes, and up to a block of scratch follows what
// it keeps, within the decoder's worst-case buffer. Widths above bestWidth()
// are not to be asked for.
BlockRun decode(int width, const unsigned char* begin, BlockRun run, const unsigned char* end,
                bool crLf);

}  // namespace mime::qpblocks
