// Repairs and ambiguities met while parsing, reported to a sink.
//
// Use: the library never logs. Its user installs a sink on the top message
// before parsing:
//     struct Sink : mime::RepairSink { void onRepair(mime::RepairKind k, size_t at) override; };
//     message.setRepairSink(&sink);  message.parse();
// Every lenient reading of malformed input and every choice between two
// readings of an ambiguous mail is reported once, with the byte offset in the
// buffer the node was parsed from (the mail, for a parsed tree).
#pragma once

#include <cstddef>

namespace mime {

enum class RepairKind : int {
    ByteOrderMark = 1,          // a UTF-8 byte order mark before the first header line
    HeaderStartsWithSpace,      // the first header line begins with white space
    HeaderJunkLine,             // a line in the header block that is no field
    HeaderBlockUnterminated,    // the header block ends in a line that is no field
    HeaderBareCr,               // a header line that ends in a bare CR
    HeaderNulByte,              // a NUL byte inside a header line
    DuplicateContentType,       // more than one Content-Type field
    DuplicateTransferEncoding,  // more than one Content-Transfer-Encoding field
    SeveralBoundaries,          // more than one boundary parameter
    BoundaryNormalised,         // boundary matched after unquoting, unfolding or decoding
    BoundaryMissing,            // multipart without a usable boundary parameter
    BoundaryNotFound,           // the boundary's delimiter never occurs
    BoundaryGuessed,            // boundary taken from the first delimiter-like line
    CloseDelimiterMissing,      // the last part ends at the end of the body
    CloseDelimiterEarly,        // a close delimiter with more parts after it
    MultipartDepthLimit,        // multipart nesting bound reached; body kept whole
    MessageDepthLimit,          // nested message bound reached; body kept whole
    ParameterMalformed,         // a parameter without '=' or with a broken value
    ParameterDuplicate,         // a parameter given twice (the first is used)
    Rfc2231Malformed,           // missing sections, bad percent-encoding
    QuoteUnbalanced,            // a quoted string or comment without its end
    AngleUnbalanced,            // an angle address without its end
    DateUnparseable,            // a date that gives no time
    Base64Junk,                 // characters outside the base64 alphabet
    EncodedWordMalformed,       // text that looks like an encoded word but is none
    NodeBudget,                 // the tree's memory budget is spent; the rest stays whole
    DelimiterContinued,         // a delimiter line with more text after the boundary
    EnvelopeLine,               // an mbox "From " line before a nested message's fields
    PartLimit,                  // a body has more parts than the bound; the rest stays whole
};

// Short name of a kind, for logs ("BoundaryGuessed").
const char* RepairKindName(RepairKind kind);

class RepairSink {
public:
    virtual ~RepairSink() = default;
    // Called during parsing, on the parsing thread.
    virtual void onRepair(RepairKind kind, size_t offset) = 0;
};

}  // namespace mime
