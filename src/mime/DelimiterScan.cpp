// Finding the delimiter lines of every candidate boundary in one scan.
//
// A delimiter is recognised when "--" and the boundary stand at the start of
// a line, also when more text follows (RFC 2046 5.1.1: "--bxyz" is a
// delimiter of "b"), unless the line's text is the delimiter of a boundary
// that a Content-Type field inside the same text declares, so that a nested
// multipart whose boundary extends the outer one keeps its structure. Lines
// end in CR LF, LF or a bare CR.
//
// The text is scanned once for lines that begin with "--"; each such line is
// walked once through a tree of all candidates, so the cost is linear in the
// text and the candidates together, however many candidates there are.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "mime/BoundaryScan.h"
#include "mime/ParseSupport.h"

namespace mime::parse {

namespace {

// The candidates as a tree of their bytes, so that one walk along a line
// finds every candidate that begins it. A few candidates (nearly every
// body has one or two) are instead compared with the line one by one: a
// tree of hash map nodes cost more to build than such a body takes to scan.
class CandidateTree {
public:
    static constexpr size_t kFew = 8;

    explicit CandidateTree(const std::vector<String>& values) {
        if (values.size() <= kFew) {
            // As the tree: an empty value never matches, and of equal values
            // only the last counts.
            for (size_t i = 0; i < values.size(); ++i) {
                bool later = false;
                for (size_t j = i + 1; j < values.size(); ++j) {
                    later = later || values[j] == values[i];
                }
                if (!values[i].empty() && !later) {
                    m_few[m_fewCount++] = i;
                }
            }
            m_values = &values;
            return;
        }
        m_terminal.assign(1, kNone);
        for (size_t i = 0; i < values.size(); ++i) {
            uint32_t node = 0;
            for (char c : values[i]) {
                auto [it, added] = m_edges.emplace(Key(node, c), 0);
                if (added) {
                    it->second = static_cast<uint32_t>(m_terminal.size());
                    m_terminal.push_back(kNone);
                }
                node = it->second;
            }
            m_terminal[node] = i;
        }
    }
    static constexpr size_t kNone = static_cast<size_t>(-1);
    // The child of `node` by `c`, or 0 (the root is never a child).
    uint32_t child(uint32_t node, char c) const {
        auto it = m_edges.find(Key(node, c));
        return it == m_edges.end() ? 0 : it->second;
    }
    size_t terminal(uint32_t node) const { return m_terminal[node]; }
    // The few candidates compared one by one, or none when the tree is used.
    const size_t* fewBegin() const { return m_few; }
    const size_t* fewEnd() const { return m_few + m_fewCount; }
    const String& value(size_t at) const { return (*m_values)[at]; }
    bool usesTree() const { return m_values == nullptr; }

private:
    // Kept in place: a body's one or two candidates need no list of their own.
    size_t m_few[kFew] = {};
    size_t m_fewCount = 0;
    const std::vector<String>* m_values = nullptr;
    static uint64_t Key(uint32_t node, char c) {
        return (static_cast<uint64_t>(node) << 8) | static_cast<unsigned char>(c);
    }
    std::unordered_map<uint64_t, uint32_t> m_edges;
    std::vector<size_t> m_terminal;
};

// Every boundary parameter declared by a Content-Type field of `text` (the
// field's line and its continuation lines), each once.
std::unordered_set<String> DeclaredInside(std::string_view text) {
    std::unordered_set<String> out;
    static constexpr std::string_view kName = "content-type";
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = LineEnd(text, pos);
        if (end - pos > kName.size() && Strncasecmp(text.substr(pos), kName, kName.size()) == 0 &&
            IsFieldLine(text, pos)) {
            size_t fieldEnd = end;
            while (fieldEnd < text.size() && IsWsp(text[fieldEnd])) {
                fieldEnd = LineEnd(text, fieldEnd);
            }
            for (String& b : DeclaredBoundaries(text.substr(pos, fieldEnd - pos))) {
                out.insert(std::move(b));
            }
            end = fieldEnd;
        }
        pos = end;
    }
    return out;
}

}  // namespace

std::vector<std::vector<Delimiter>> FindDelimiters(std::string_view text,
                                                   const std::vector<String>& boundaries,
                                                   size_t limit, bool wholeLinesOnly) {
    std::vector<std::vector<Delimiter>> out(boundaries.size());
    if (boundaries.empty()) {
        return out;
    }
    CandidateTree tree(boundaries);
    bool declaredKnown = false;
    std::unordered_set<String> declared;
    const size_t n = text.size();
    const char* data = text.data();
    size_t p = 0;
    while (p < n) {
        const void* hit = std::memchr(data + p, '-', n - p);
        if (!hit) {
            break;
        }
        size_t i = static_cast<size_t>(static_cast<const char*>(hit) - data);
        size_t end = LineEnd(text, i);
        if ((i != 0 && data[i - 1] != '\n' && data[i - 1] != '\r') || i + 1 >= n ||
            data[i + 1] != '-') {
            p = end;  // no delimiter can begin later on this line
            continue;
        }
        size_t contentEnd = i + ContentLength(text, i, end);
        size_t textEnd = contentEnd;
        while (textEnd > i + 2 && IsWsp(data[textEnd - 1])) {
            --textEnd;
        }
        // Set once per line when a continued match needs it: the line's
        // text is the delimiter of a boundary declared inside the body.
        int inner = -1;
        // The candidate that begins the line at `at` and ends before `rest`.
        auto match = [&](size_t at, size_t rest) {
            Delimiter d{i, end, false, false};
            d.close = rest + 1 < contentEnd && data[rest] == '-' && data[rest + 1] == '-';
            // Whole lines: "--b", "--b--", each with white space after it.
            size_t more = d.close ? rest + 2 : rest;
            while (more < textEnd && IsWsp(data[more])) {
                ++more;
            }
            if (more < textEnd) {
                // A continued line ("--bxyz", "--b--xyz"), unless its text
                // is the delimiter of a boundary declared inside.
                if (wholeLinesOnly) {
                    return;
                }
                d.continued = true;
                if (inner < 0) {
                    if (!declaredKnown) {
                        declared = DeclaredInside(text);
                        declaredKnown = true;
                    }
                    std::string_view line = text.substr(i + 2, textEnd - (i + 2));
                    bool found = declared.count(String(line)) > 0;
                    if (!found && line.size() > 2 && line.substr(line.size() - 2) == "--") {
                        found = declared.count(String(line.substr(0, line.size() - 2))) > 0;
                    }
                    inner = found ? 1 : 0;
                }
                if (inner == 1) {
                    return;
                }
            }
            // Room for a usual body's lines at once (an opening line per
            // part and the close line), rather than growing line by line.
            constexpr size_t kUsualLines = 4;
            if (out[at].empty()) {
                out[at].reserve(std::min(kUsualLines, limit));
            }
            out[at].push_back(d);
        };
        if (tree.usesTree()) {
            uint32_t node = 0;
            for (size_t q = i + 2; q < contentEnd; ++q) {
                node = tree.child(node, data[q]);
                if (node == 0) {
                    break;
                }
                size_t at = tree.terminal(node);
                if (at != CandidateTree::kNone && out[at].size() < limit) {
                    match(at, q + 1);
                }
            }
        } else {
            for (const size_t* it = tree.fewBegin(); it != tree.fewEnd(); ++it) {
                const size_t at = *it;
                const String& b = tree.value(at);
                if (b.size() <= contentEnd - (i + 2) && out[at].size() < limit &&
                    std::memcmp(data + i + 2, b.data(), b.size()) == 0) {
                    match(at, i + 2 + b.size());
                }
            }
        }
        p = end;
    }
    return out;
}

std::vector<Delimiter> FindDelimiters(std::string_view text, std::string_view boundary,
                                      size_t limit) {
    return std::move(FindDelimiters(text, std::vector<String>{String(boundary)}, limit)[0]);
}

bool IsDelimiterLineOf(std::string_view text, size_t pos, const std::vector<String>& boundaries) {
    if (text.size() - pos < 2 || text[pos] != '-' || text[pos + 1] != '-') {
        return false;
    }
    std::string_view line = text.substr(pos + 2, ContentLength(text, pos, LineEnd(text, pos)) - 2);
    for (const String& b : boundaries) {
        if (!b.empty() && line.substr(0, b.size()) == b) {
            return true;
        }
    }
    return false;
}

}  // namespace mime::parse
