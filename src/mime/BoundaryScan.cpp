// Delimiter lines and the choice of a multipart body's boundary.
//
// Lenient on purpose, because attackers write boundaries that one parser
// reads and another does not (the scanner must see the parts a reader shows):
// - every boundary parameter is a candidate (several are reported), with its
//   RFC 2231 form, and each candidate also in normalised forms: trimmed,
//   unfolded (the fold removed with or without its white space), stray quote
//   marks removed, an encoded word decoded;
// - a delimiter is recognised when the boundary stands whole at the start of
//   a line, also when more text follows it (RFC 2046 5.1.1), unless the
//   line's text is the delimiter of a boundary declared inside the body (a
//   nested multipart whose boundary extends the outer one);
// - the candidate whose delimiter lines bring the most parts with their own
//   header fields or content to light wins; empty and headerless parts,
//   which the sender can add at will, do not count; a tie goes to the first
//   declared;
// - when none occurs (or there is no parameter) the boundary of the body's
//   first delimiter-like line is taken;
// - all candidates are found in one scan of the body (DelimiterScan.cpp).
#include "mime/BoundaryScan.h"

#include <unordered_map>
#include <unordered_set>

#include "mime/EncodedWord.h"
#include "mime/MediaType.h"
#include "mime/Parameter.h"
#include "mime/ParseSupport.h"

namespace mime::parse {

namespace {

// Up to this many values a list is searched as it stands; a body rarely
// has more than a few candidates, and a hash index for them cost more than
// the search. Beyond it (a hostile list of thousands) the index keeps each
// search constant.
constexpr size_t kLinearSearch = 16;

// Candidate values in order, each once.
struct Candidates {
    std::vector<String> values;
    std::unordered_map<String, size_t> index;  // filled once past kLinearSearch

    // The value's position (added when new); npos for a value no delimiter
    // line can hold.
    size_t add(String value) {
        if (value.empty() || value.find_first_of("\r\n") != String::npos) {
            return String::npos;
        }
        if (values.size() < kLinearSearch) {
            for (size_t i = 0; i < values.size(); ++i) {
                if (values[i] == value) {
                    return i;
                }
            }
            values.push_back(std::move(value));
            return values.size() - 1;
        }
        if (index.empty()) {
            for (size_t i = 0; i < values.size(); ++i) {
                index.emplace(values[i], i);
            }
        }
        auto [it, added] = index.emplace(value, values.size());
        if (added) {
            values.push_back(std::move(value));
        }
        return it->second;
    }
};

constexpr size_t kNone = static_cast<size_t>(-1);

// One type's candidates: positions in the shared list, in order, each once.
struct Order {
    std::vector<size_t> positions;
    std::unordered_set<size_t> seen;  // filled once past kLinearSearch

    bool insert(size_t at) {
        if (positions.size() < kLinearSearch) {
            for (size_t p : positions) {
                if (p == at) {
                    return false;
                }
            }
            positions.push_back(at);
            return true;
        }
        if (seen.empty()) {
            seen.insert(positions.begin(), positions.end());
        }
        if (!seen.insert(at).second) {
            return false;
        }
        positions.push_back(at);
        return true;
    }
};

void AddCandidate(Candidates& out, Order& order, String value) {
    size_t at = out.add(std::move(value));
    if (at != String::npos) {
        order.insert(at);
    }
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

// The forms a reader might take a written boundary value for, most literal
// first, appended to `order`.
void Normalised(Candidates& out, Order& order, String value) {
    // A value without line breaks, quote marks, an encoded word or white
    // space at its ends (nearly every one) is each of its forms.
    if (value.find_first_of("\r\n\"'") == String::npos && value.find("=?") == String::npos &&
        Trim(value).size() == value.size()) {
        AddCandidate(out, order, std::move(value));
        return;
    }
    AddCandidate(out, order, value);
    AddCandidate(out, order, String(Trim(value)));
    AddCandidate(out, order, String(Trim(Unfold(value))));
    AddCandidate(out, order, String(Trim(RemoveFolds(value))));
    AddCandidate(out, order, RemoveQuotes(Unfold(value)));
    if (value.find("=?") != String::npos) {
        EncodedWord word(value);
        word.parse();
        if (word.isEncoded()) {
            AddCandidate(out, order, String(Trim(word.decodedText())));
        }
    }
}

// The boundaries of the first lines that look like delimiters: "--", then
// text that does not begin with white space (a few, so that one stray line
// does not hide the real delimiters), no longer than a line should be.
void GuessedCandidates(std::string_view body, Candidates& out, Order& order) {
    constexpr size_t kMaxGuesses = 8;
    constexpr size_t kMaxLine = 998;  // RFC 5322 2.1.1
    size_t pos = 0;
    while (pos < body.size() && out.values.size() < kMaxGuesses) {
        size_t end = LineEnd(body, pos);
        size_t len = ContentLength(body, pos, end);
        if (len > 2 && len <= kMaxLine && body[pos] == '-' && body[pos + 1] == '-' &&
            !IsSpace(body[pos + 2])) {
            std::string_view b = Trim(body.substr(pos + 2, len - 2));
            if (b.size() > 2 && b.substr(b.size() - 2) == "--") {
                AddCandidate(out, order, String(b.substr(0, b.size() - 2)));
            }
            AddCandidate(out, order, String(b));
        }
        pos = end;
    }
}

// The parts of `text` that carry their own header fields, or content after
// an empty first line, judged once per part start for all candidates.
class PartJudge {
public:
    // With a single candidate each part start is judged once: nothing to
    // keep for later.
    explicit PartJudge(std::string_view text, bool keep = true) : m_text(text), m_keep(keep) {}
    bool real(size_t begin, size_t end) {
        if (begin >= end) {
            return false;
        }
        Start fresh;
        Start* s = &fresh;
        bool added = true;
        if (m_keep) {
            auto [it, inserted] = m_starts.emplace(begin, Start{});
            s = &it->second;
            added = inserted;
        }
        if (added) {
            size_t lineEnd = LineEnd(m_text, begin);
            s->fieldEnd = FieldNameEnd(begin);
            if (ContentLength(m_text, begin, lineEnd) == 0) {
                size_t p = lineEnd;
                while (p < m_text.size() && IsSpace(m_text[p])) {
                    ++p;
                }
                s->content = p;
            }
        }
        return (s->fieldEnd != std::string_view::npos && s->fieldEnd < end) ||
               (s->content != std::string_view::npos && s->content < end);
    }

private:
    struct Start {
        size_t fieldEnd = std::string_view::npos;  // the colon of a field line
        size_t content = std::string_view::npos;   // first byte after an empty line
    };
    size_t FieldNameEnd(size_t pos) const {
        if (!IsFieldLine(m_text, pos)) {
            return std::string_view::npos;
        }
        return m_text.find(':', pos);
    }
    std::string_view m_text;
    bool m_keep;
    std::unordered_map<size_t, Start> m_starts;
};

// The candidate of `order` whose delimiters show the most (see ShowsMore).
// `last`: no other order is judged after this one, so the chosen value and
// its delimiter lines are moved out rather than copied.
BoundaryChoice Judge(Candidates& candidates, const Order& order,
                     std::vector<std::vector<Delimiter>>& found, PartJudge& judge,
                     std::string_view body, bool last) {
    BoundaryChoice best;
    size_t bestAt = kNone;
    for (size_t at : order.positions) {
        BoundaryChoice c;
        c.parts = CountParts(found[at]);
        if (c.parts == 0) {
            continue;
        }
        const auto& d = found[at];
        for (const Delimiter& line : d) {
            c.continuedLines += line.continued ? 1 : 0;
        }
        for (size_t k = 0; k < c.parts; ++k) {
            size_t end = k + 1 < d.size() ? d[k + 1].lineBegin : body.size();
            if (judge.real(d[k].lineEnd, end)) {
                ++c.realParts;
            }
        }
        if (bestAt == kNone || ShowsMore(c, best)) {
            best = c;
            bestAt = at;
        }
    }
    if (bestAt != kNone) {
        if (last) {
            best.boundary = std::move(candidates.values[bestAt]);
            best.delimiters = std::move(found[bestAt]);
        } else {
            best.boundary = candidates.values[bestAt];
            best.delimiters = found[bestAt];
        }
        best.continued = best.continuedLines > 0;
    }
    return best;
}

// The candidates of one type's boundary parameters.
Order TypeCandidates(const MediaType& type, Candidates& candidates, size_t* written) {
    Order order;
    std::vector<String> values = type.parameterValues("boundary");
    *written = values.size();
    for (String& value : values) {
        Normalised(candidates, order, std::move(value));
    }
    return order;
}

// Literal: a plain boundary parameter as written. Anything else (an RFC 2231
// form, a normalised value) is a reading some parsers miss.
bool IsLiteral(const MediaType& type, const String& boundary) {
    for (int i = 0; i < type.numParameters(); ++i) {
        const Parameter& p = type.parameterAt(i);
        if (!EqualsNoCase(p.attribute(), "boundary")) {
            continue;
        }
        std::string_view written;
        if (UnquotedInPlace(p.writtenView(), &written) ? written == boundary
                                                       : Unquote(p.writtenView(), true) == boundary) {
            return true;
        }
    }
    return false;
}

// The flags of a type's choice: how its boundary parameters were written
// and whether the chosen value is one of them as it stands.
void Describe(BoundaryChoice& choice, const MediaType* type, size_t written) {
    choice.missing = written == 0;
    choice.several = written > 1;
    if (choice.parts > 0) {
        choice.normalised = !IsLiteral(*type, choice.boundary);
    } else {
        choice.notFound = written > 0;
    }
}

}  // namespace

std::vector<String> DeclaredBoundaries(std::string_view field) {
    size_t colon = field.find(':');
    if (colon == std::string_view::npos) {
        return {};
    }
    // Read by the parser itself, so that every form it would split a body
    // with (RFC 2231 sections, quoted, folded, encoded) counts.
    MediaType type;
    NodeAccess::setText(type, TextSlice::Own(String(field.substr(colon + 1))));
    type.parse();
    return BoundaryCandidates(type);
}

std::vector<String> BoundaryCandidates(const MediaType& type) {
    Candidates candidates;
    size_t written = 0;
    TypeCandidates(type, candidates, &written);
    return std::move(candidates.values);
}

std::vector<String> BoundaryForms(std::string_view value) {
    Candidates candidates;
    Order order;
    Normalised(candidates, order, String(value));
    return std::move(candidates.values);
}

size_t CountParts(const std::vector<Delimiter>& delimiters) {
    if (delimiters.empty()) {
        return 0;
    }
    return delimiters.size() - (delimiters.back().close ? 1 : 0);
}

size_t CountRealParts(std::string_view text, const std::vector<Delimiter>& delimiters) {
    PartJudge judge(text);
    size_t parts = CountParts(delimiters);
    size_t real = 0;
    for (size_t k = 0; k < parts; ++k) {
        size_t end = k + 1 < delimiters.size() ? delimiters[k + 1].lineBegin : text.size();
        real += judge.real(delimiters[k].lineEnd, end) ? 1 : 0;
    }
    return real;
}

bool ShowsMore(const BoundaryChoice& a, const BoundaryChoice& b) {
    if (a.realParts != b.realParts) {
        return a.realParts > b.realParts;
    }
    if ((a.parts > 0) != (b.parts > 0)) {
        return a.parts > 0;
    }
    // As many parts: the reading whose delimiter lines are whole lines.
    return a.continuedLines < b.continuedLines;
}

std::vector<BoundaryChoice> ChooseBoundaries(const std::vector<const MediaType*>& types,
                                             std::string_view body, size_t limit) {
    Candidates candidates;
    std::vector<Order> orders;
    std::vector<size_t> written(types.size(), 0);
    for (size_t t = 0; t < types.size(); ++t) {
        orders.push_back(types[t] ? TypeCandidates(*types[t], candidates, &written[t]) : Order{});
    }
    std::vector<std::vector<Delimiter>> found = FindDelimiters(body, candidates.values, limit);
    PartJudge judge(body, candidates.values.size() > 1);
    std::vector<BoundaryChoice> out;
    out.reserve(types.size());
    for (size_t t = 0; t < types.size(); ++t) {
        BoundaryChoice choice = Judge(candidates, orders[t], found, judge, body, false);
        Describe(choice, types[t], written[t]);
        out.push_back(std::move(choice));
    }
    return out;
}

std::vector<BoundaryChoice> ChooseAmong(const std::vector<std::vector<String>>& lists,
                                        std::string_view body, size_t limit) {
    Candidates candidates;
    std::vector<Order> orders(lists.size());
    for (size_t t = 0; t < lists.size(); ++t) {
        for (const String& value : lists[t]) {
            AddCandidate(candidates, orders[t], value);
        }
    }
    std::vector<std::vector<Delimiter>> found = FindDelimiters(body, candidates.values, limit);
    PartJudge judge(body);
    std::vector<BoundaryChoice> out;
    for (const Order& order : orders) {
        out.push_back(Judge(candidates, order, found, judge, body, false));
    }
    return out;
}

BoundaryChoice ChooseBoundary(const MediaType& type, std::string_view body, size_t limit) {
    // As ChooseBoundaries({&type}) judges it, without the lists for many types.
    Candidates candidates;
    size_t written = 0;
    Order typeOrder = TypeCandidates(type, candidates, &written);
    std::vector<std::vector<Delimiter>> typeFound = FindDelimiters(body, candidates.values, limit);
    PartJudge typeJudge(body, candidates.values.size() > 1);
    BoundaryChoice choice = Judge(candidates, typeOrder, typeFound, typeJudge, body, true);
    Describe(choice, &type, written);
    if (choice.parts > 0) {
        return choice;
    }
    Candidates guesses;
    Order order;
    GuessedCandidates(body, guesses, order);
    // A guess has no declaration behind it: only whole delimiter lines, so
    // that a stray line that merely begins like another does not split.
    std::vector<std::vector<Delimiter>> found = FindDelimiters(body, guesses.values, limit, true);
    PartJudge judge(body);
    BoundaryChoice guess = Judge(guesses, order, found, judge, body, true);
    if (guess.parts > 0) {
        guess.guessed = true;
        guess.several = choice.several;
        guess.missing = choice.missing;
        guess.notFound = choice.notFound;
        return guess;
    }
    return choice;
}

}  // namespace mime::parse
