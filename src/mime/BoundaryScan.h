// Finding the delimiter lines of a multipart body and choosing its boundary
// (internal to the library).
#pragma once

#include <string_view>
#include <vector>

#include "mime/MimeString.h"

namespace mime {

class MediaType;

namespace parse {

// A delimiter line: [lineBegin, lineEnd) with its line end; `close` for
// "--boundary--"; `continued` for a line where more text follows the
// boundary ("--boundaryxyz", a delimiter by RFC 2046 5.1.1).
struct Delimiter {
    size_t lineBegin = 0;
    size_t lineEnd = 0;
    bool close = false;
    bool continued = false;
};

// Every delimiter line of each of `boundaries` in `text`, in one scan of the
// text: a line that begins with "--" boundary, then "--" (a close line),
// white space, or more text (a continued line). A continued line whose text
// is the delimiter of a boundary that a Content-Type field inside `text`
// declares belongs to that boundary, not to its prefix. At most `limit`
// lines per boundary are returned; empty boundaries find nothing.
// `wholeLinesOnly`: no continued lines (for boundaries guessed from the
// body's own lines, which have no declaration to rely on).
std::vector<std::vector<Delimiter>> FindDelimiters(std::string_view text,
                                                   const std::vector<String>& boundaries,
                                                   size_t limit, bool wholeLinesOnly = false);
std::vector<Delimiter> FindDelimiters(std::string_view text, std::string_view boundary,
                                      size_t limit);
// Every boundary that a Content-Type field (its whole text, name included)
// declares, in each form the library would split a body with.
std::vector<String> DeclaredBoundaries(std::string_view fieldText);
// The same for a type as it stands (its parameters, also when set since it
// was read).
std::vector<String> BoundaryCandidates(const MediaType& type);
// The forms a reader might take one written boundary value for, most literal
// first (the candidates of a type whose only boundary parameter it is).
std::vector<String> BoundaryForms(std::string_view value);
// True when the line at `pos` begins with "--" and one of `boundaries`.
bool IsDelimiterLineOf(std::string_view text, size_t pos, const std::vector<String>& boundaries);
// The number of opening delimiter lines (the parts they would make).
size_t CountParts(const std::vector<Delimiter>& delimiters);
// The parts the delimiters make that carry their own header fields (the
// part's first line is a field) or content after an empty first line; an
// empty or headerless part (which a sender adds at will) does not count.
size_t CountRealParts(std::string_view text, const std::vector<Delimiter>& delimiters);

struct BoundaryChoice {
    String boundary;                    // empty: the body stays unsplit
    std::vector<Delimiter> delimiters;  // of the chosen boundary
    size_t parts = 0;
    size_t realParts = 0;     // CountRealParts of the delimiters
    bool several = false;     // more than one candidate value was given
    bool normalised = false;  // matched a normalised form of the value
    bool guessed = false;     // taken from the body's first delimiter-like line
    bool missing = false;     // no boundary parameter at all
    bool notFound = false;    // the parameter's delimiter lines never occur
    bool continued = false;   // some delimiter line continues after the boundary
    size_t continuedLines = 0;
};

// True when choice `a` shows more than choice `b`: more real parts; or as
// many, and `a`'s delimiters occur where `b`'s do not; or as many, and fewer
// of `a`'s delimiter lines go on after the boundary. Ties keep the earlier.
bool ShowsMore(const BoundaryChoice& a, const BoundaryChoice& b);

// The boundary of `type` for `body`, by the rules of the library: of the
// candidate values (each boundary parameter, its RFC 2231 form, normalised
// forms), the one whose delimiter lines bring the most real parts to light
// (a tie goes to the first declared); when none occurs, the boundary of the
// body's first delimiter-like line.
BoundaryChoice ChooseBoundary(const MediaType& type, std::string_view body, size_t limit);
// The choice of each of `types` over `body` (without the guess from the
// body's lines), all candidates found in one scan of the body.
std::vector<BoundaryChoice> ChooseBoundaries(const std::vector<const MediaType*>& types,
                                             std::string_view body, size_t limit);
// The same for lists of candidate values, each judged in its order (an empty
// list chooses nothing): how a body would be read with fields not yet
// written.
std::vector<BoundaryChoice> ChooseAmong(const std::vector<std::vector<String>>& lists,
                                        std::string_view body, size_t limit);

}  // namespace parse
}  // namespace mime
