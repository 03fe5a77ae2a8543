// The checks of a boundary for a rebuilt multipart body (internal to the
// library): every writer of a multipart body (the entity that reconciles
// its boundary, a new boundary of a media type, the notices the message
// object adds through MediaType::boundaryOccursIn) asks these, and the
// candidates they weigh are the parser's own (BoundaryScan.h).
#pragma once

#include <cstddef>
#include <string_view>

#include "mime/MimeString.h"

namespace mime {

class Body;
class Headers;
class MediaType;

namespace parse {

// As many delimiter lines of each boundary as an entity looks at to choose
// between its Content-Type fields.
constexpr size_t kDelimitersJudged = 1000;

// True for a boundary of RFC 2046 characters (one that every reader takes
// as written).
bool IsCleanBoundary(std::string_view boundary);

// True when "--" boundary occurs anywhere in the body's preamble, epilogue
// or parts (as they would be written), so that it cannot delimit them. An
// empty boundary occurs nowhere.
bool BoundaryOccursIn(const Body& body, std::string_view boundary);

// True when the body's boundary would split one of the bodies that hold it:
// by the boundary they were split with, or by any boundary one of their
// Content-Type fields names, in any form a reader might take it for (a
// reader may take another of them). Only whole delimiter lines count: the
// boundary is declared inside those bodies, so a line that merely begins
// with one of theirs and goes on is the inner boundary's. With `fields`
// false only the boundaries the enclosing bodies are split with count.
bool ConflictsWithAncestors(const Body& body, std::string_view boundary, bool fields = true);

// True when a line "--boundary" would go on after a boundary of an enclosing
// body or one of the Content-Type fields of an entity that holds it: such a
// line there is that boundary's delimiter unless `boundary` is declared
// inside, so a body whose header declares it keeps declaring it.
bool EnclosingLinesGoOnInto(const Body& body, std::string_view boundary);

// True when a written line of `boundary` begins a delimiter line of another
// boundary the entity's fields name, or of another form of it: the body
// still reads back by the first field that shows most (ReadsBack), but a
// reader that takes another field would split it there too.
bool OpenedByOwnFields(const Headers& headers, const MediaType& type, const String& boundary);

// True when `text`, a body written with `boundary` into `parts` parts (and a
// close line when `closed`), is read back the same way by the rules of the
// parser: of the entity's Content-Type fields the one that will name the
// boundary (`type`) is chosen again, and it splits the text at the written
// delimiter lines and nowhere else. The fields stand outside the body, so
// every line that begins with one of their boundaries counts, also one that
// goes on after it: a preamble line "--a" beside boundary=abc, a close line
// "--inner--" beside boundary=inner--, or a written "--b'" that the form b
// of boundary="b'" would split.
bool ReadsBack(const Headers& headers, const MediaType& type, std::string_view text,
               const String& boundary, size_t parts, bool closed);

// True when a line of the header block (a junk line kept as a nameless
// field) after the field of `type` is a delimiter line of `boundary`:
// written into that field, the boundary would end the header block there
// when the mail is read again. A line before the field does not: the block
// ends only at a boundary a Content-Type field above the line declares.
bool DelimiterInHeaders(const Headers& headers, const MediaType& type, std::string_view boundary);

}  // namespace parse
}  // namespace mime
