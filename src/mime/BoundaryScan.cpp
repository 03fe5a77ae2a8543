// Delimiter lines and the choice of a multipart body's boundary.
//
// Lenient on purpose, because attackers write boundaries that one parser
// reads and another does not (the scanner must see the parts a reader shows):
// - every boundary parameter is a candidate (several are reported), with its
//   RFC 2231 form, and each candidate also in normalised forms: trimmed,
//   unfolded (the fold removed with or without its white space), stray quote
//   marks removed, an encoded word decoded;
// - the candidate whose delimiter lines occur and make the most parts wins;
// - when none occurs (or there is no parameter) the boundary of the body's
//   first delimiter-like line is taken;
// - the search is a scan for '-' bytes at line starts, linear in the body.
#include "mime/BoundaryScan.h"

#include <cstring>

#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/EncodedWord.h"
#include "mime/MediaType.h"
#include "mime/Parameter.h"
#include "mime/ParseSupport.h"

namespace mime::parse {

namespace {

// At text[j] (just after "--boundary"): the end of a delimiter line, or npos.
size_t DelimiterLineEnd(std::string_view text, size_t j, bool* close) {
    size_t n = text.size();
    *close = false;
    if (j + 1 < n && text[j] == '-' && text[j + 1] == '-') {
        *close = true;
        j += 2;
    }
    while (j < n && IsWsp(text[j])) {
        ++j;
    }
    if (j == n) {
        return n;
    }
    if (text[j] == '\n') {
        return j + 1;
    }
    if (text[j] == '\r') {
        if (j + 1 == n) {
            return n;
        }
        if (text[j + 1] == '\n') {
            return j + 2;
        }
    }
    return std::string_view::npos;
}

void AddCandidate(std::vector<String>& out, String value) {
    if (value.empty() || value.find_first_of("\r\n") != String::npos) {
        return;
    }
    for (const String& v : out) {
        if (v == value) {
            return;
        }
    }
    out.push_back(std::move(value));
}

String RemoveFolds(std::string_view v) {
    String out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\r' || v[i] == '\n') {
            while (i + 1 < v.size() && IsSpace(v[i + 1])) {
                ++i;
            }
            continue;
        }
        out.push_back(v[i]);
    }
    return out;
}

String RemoveQuotes(std::string_view v) {
    String out;
    for (char c : v) {
        if (c != '"' && c != '\'') {
            out.push_back(c);
        }
    }
    return String(Trim(out));
}

// The forms a reader might take a written boundary value for, most literal first.
void Normalised(std::vector<String>& out, const String& value) {
    AddCandidate(out, value);
    AddCandidate(out, String(Trim(value)));
    AddCandidate(out, String(Trim(Unfold(value))));
    AddCandidate(out, String(Trim(RemoveFolds(value))));
    AddCandidate(out, RemoveQuotes(Unfold(value)));
    if (value.find("=?") != String::npos) {
        EncodedWord word(value);
        word.parse();
        if (word.isEncoded()) {
            AddCandidate(out, String(Trim(word.decodedText())));
        }
    }
}

// The boundaries of the first lines that look like delimiters: "--", then
// text that does not begin with white space (a few, so that one stray line
// does not hide the real delimiters).
std::vector<String> GuessedCandidates(std::string_view body) {
    constexpr size_t kMaxGuesses = 8;
    std::vector<String> out;
    size_t pos = 0;
    while (pos < body.size() && out.size() < kMaxGuesses) {
        size_t end = LineEnd(body, pos);
        size_t len = ContentLength(body, pos, end);
        if (len > 2 && body[pos] == '-' && body[pos + 1] == '-' && !IsSpace(body[pos + 2])) {
            std::string_view b = Trim(body.substr(pos + 2, len - 2));
            if (b.size() > 2 && b.substr(b.size() - 2) == "--") {
                AddCandidate(out, String(b.substr(0, b.size() - 2)));
            }
            AddCandidate(out, String(b));
        }
        pos = end;
    }
    return out;
}

}  // namespace

std::vector<Delimiter> FindDelimiters(std::string_view text, std::string_view boundary,
                                      size_t limit) {
    std::vector<Delimiter> out;
    if (boundary.empty()) {
        return out;
    }
    const size_t n = text.size();
    const char* data = text.data();
    size_t p = 0;
    while (p < n && out.size() < limit) {
        const void* hit = std::memchr(data + p, '-', n - p);
        if (!hit) {
            break;
        }
        size_t i = static_cast<size_t>(static_cast<const char*>(hit) - data);
        if ((i == 0 || data[i - 1] == '\n') && i + 1 < n && data[i + 1] == '-' &&
            n - (i + 2) >= boundary.size() &&
            std::memcmp(data + i + 2, boundary.data(), boundary.size()) == 0) {
            bool close = false;
            size_t end = DelimiterLineEnd(text, i + 2 + boundary.size(), &close);
            if (end != std::string_view::npos) {
                out.push_back({i, end, close});
                p = end;
                continue;
            }
        }
        p = i + 1;
    }
    return out;
}

bool IsCleanBoundary(std::string_view boundary) {
    // boundary := 0*69<bchars> bcharsnospace (RFC 2046)
    if (boundary.empty() || boundary.size() > 70 || boundary.back() == ' ') {
        return false;
    }
    for (char c : boundary) {
        if (!(IsAlpha(c) || IsDigit(c) ||
              std::string_view("'()+_,-./:=? ").find(c) != std::string_view::npos)) {
            return false;
        }
    }
    return true;
}

bool BoundaryOccursIn(const Body& body, std::string_view boundary) {
    String dash = "--" + String(boundary);
    if (body.preamble().find(dash) != std::string_view::npos ||
        body.epilogue().find(dash) != std::string_view::npos) {
        return true;
    }
    for (int i = 0; i < body.numBodyParts(); ++i) {
        String text;
        body.bodyPartAt(i).writeTo(text);
        if (text.find(dash) != String::npos) {
            return true;
        }
    }
    return false;
}

size_t CountParts(const std::vector<Delimiter>& delimiters) {
    if (delimiters.empty()) {
        return 0;
    }
    return delimiters.size() - (delimiters.back().close ? 1 : 0);
}

BoundaryChoice ChooseBoundary(const MediaType& type, std::string_view body, size_t limit) {
    BoundaryChoice choice;
    std::vector<String> written = type.parameterValues("boundary");
    choice.missing = written.empty();
    choice.several = written.size() > 1;
    std::vector<String> candidates;
    for (const String& value : written) {
        Normalised(candidates, value);
    }
    for (const String& candidate : candidates) {
        std::vector<Delimiter> found = FindDelimiters(body, candidate, limit);
        size_t parts = CountParts(found);
        if (parts > choice.parts) {
            choice.parts = parts;
            choice.boundary = candidate;
            choice.delimiters = std::move(found);
        }
    }
    if (choice.parts > 0) {
        // Literal: a plain boundary parameter as written. Anything else (an
        // RFC 2231 form, a normalised value) is a reading some parsers miss.
        bool literal = false;
        for (int i = 0; i < type.numParameters(); ++i) {
            const Parameter& p = type.parameterAt(i);
            if (Strcasecmp(p.attribute(), "boundary") == 0) {
                literal = literal || Unquote(p.writtenValue(), true) == choice.boundary;
            }
        }
        choice.normalised = !literal;
        return choice;
    }
    choice.notFound = !written.empty();
    for (const String& candidate : GuessedCandidates(body)) {
        std::vector<Delimiter> found = FindDelimiters(body, candidate, limit);
        size_t parts = CountParts(found);
        if (parts > choice.parts) {
            choice.parts = parts;
            choice.boundary = candidate;
            choice.delimiters = std::move(found);
            choice.guessed = true;
        }
    }
    return choice;
}

}  // namespace mime::parse
