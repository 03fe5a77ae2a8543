// Finding the delimiter lines of a multipart body and choosing its boundary
// (internal to the library).
#pragma once

#include <string_view>
#include <vector>

#include "mime/MimeString.h"

namespace mime {

class Body;
class MediaType;
class Node;

namespace parse {

// A delimiter line: [lineBegin, lineEnd) with its line end; `close` for
// "--boundary--".
struct Delimiter {
    size_t lineBegin = 0;
    size_t lineEnd = 0;
    bool close = false;
};

// Every delimiter line of `boundary` in `text` (RFC 2046: at the start of a
// line, "--" boundary, optional "--", optional white space, line end).
// At most `limit` lines are returned.
std::vector<Delimiter> FindDelimiters(std::string_view text, std::string_view boundary,
                                      size_t limit);
// True for a boundary of RFC 2046 characters (one that every reader takes
// as written).
bool IsCleanBoundary(std::string_view boundary);
// True when "--" boundary occurs anywhere in the body's preamble, epilogue
// or parts (as they would be written), so that it cannot delimit them.
bool BoundaryOccursIn(const Body& body, std::string_view boundary);
// The number of opening delimiter lines (the parts they would make).
size_t CountParts(const std::vector<Delimiter>& delimiters);

struct BoundaryChoice {
    String boundary;                    // empty: the body stays unsplit
    std::vector<Delimiter> delimiters;  // of the chosen boundary
    size_t parts = 0;
    bool several = false;     // more than one candidate value was given
    bool normalised = false;  // matched a normalised form of the value
    bool guessed = false;     // taken from the body's first delimiter-like line
    bool missing = false;     // no boundary parameter at all
    bool notFound = false;    // the parameter's delimiter lines never occur
};

// The boundary of `type` for `body`, by the rules of the library: of the
// candidate values (each boundary parameter, its RFC 2231 form, normalised
// forms), the one whose delimiter lines occur and make the most parts; when
// none occurs, the boundary of the body's first delimiter-like line.
BoundaryChoice ChooseBoundary(const MediaType& type, std::string_view body, size_t limit);

}  // namespace parse
}  // namespace mime
