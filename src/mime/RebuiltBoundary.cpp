// The checks a boundary passes before a rebuilt multipart body is written
// with it: that the mail, read again, splits where it was written and
// nowhere else, by the same rules the parser reads it with.
#include "mime/RebuiltBoundary.h"

#include <vector>

#include "mime/Body.h"
#include "mime/BoundaryScan.h"
#include "mime/Entity.h"
#include "mime/Field.h"
#include "mime/Headers.h"
#include "mime/MediaType.h"
#include "mime/ParseSupport.h"

namespace mime::parse {

namespace {

// True when a delimiter line of `inner` would also be a delimiter line of
// `outer`: the same boundary, or `outer` followed by "--" or white space.
// Callers test both ways: the close line of one may open the other.
bool Conflicts(std::string_view inner, std::string_view outer) {
    if (outer.empty() || inner.compare(0, outer.size(), outer) != 0) {
        return false;
    }
    std::string_view rest = inner.substr(outer.size());
    if (rest.size() >= 2 && rest[0] == '-' && rest[1] == '-') {
        rest.remove_prefix(2);
    }
    for (char c : rest) {
        if (!IsWsp(c)) {
            return false;
        }
    }
    return true;
}

// True when a line written for `boundary` ("--boundary" or "--boundary--")
// begins with "--" and `other`: a scan for `other` takes it for a delimiter
// line, whole or going on after the boundary.
bool WrittenLineOpens(std::string_view boundary, std::string_view other) {
    const String close = String(boundary) + "--";
    return !other.empty() && other.size() <= close.size() &&
           std::string_view(close).substr(0, other.size()) == other;
}

}  // namespace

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
    if (boundary.empty()) {
        return false;
    }
    const String dash = "--" + String(boundary);
    if (body.preamble().find(dash) != std::string_view::npos ||
        body.epilogue().find(dash) != std::string_view::npos) {
        return true;
    }
    for (int i = 0; i < body.numBodyParts(); ++i) {
        if (MediaType::boundaryOccursIn(body.bodyPartAt(i), boundary)) {
            return true;
        }
    }
    return false;
}

bool ConflictsWithAncestors(const Body& body, std::string_view boundary, bool fields) {
    for (const Node* n = body.parent(); n != nullptr; n = n->parent()) {
        if (const Body* outer = node_cast<Body>(n); outer && n != &body) {
            if (Conflicts(boundary, outer->boundary()) || Conflicts(outer->boundary(), boundary)) {
                return true;
            }
        }
        const Entity* entity = node_cast<Entity>(n);
        if (!fields || !entity || &entity->body() == &body) {
            continue;  // the body's own fields: see ReadsBack
        }
        const Headers& headers = entity->headers();
        for (int i = 0; i < headers.numFields(); ++i) {
            const auto* type = node_cast<MediaType>(&headers.fieldAt(i).fieldBody());
            if (!type || !EqualsNoCase(headers.fieldAt(i).fieldName(), "Content-Type")) {
                continue;
            }
            for (const String& value : BoundaryCandidates(*type)) {
                if (Conflicts(boundary, value) || Conflicts(value, boundary)) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool EnclosingLinesGoOnInto(const Body& body, std::string_view boundary) {
    auto goesOnInto = [&](std::string_view outer) {
        return !outer.empty() && outer.size() < boundary.size() &&
               boundary.substr(0, outer.size()) == outer;
    };
    for (const Node* n = body.parent(); n != nullptr; n = n->parent()) {
        if (const Body* outer = node_cast<Body>(n); outer && n != &body) {
            if (goesOnInto(outer->boundary())) {
                return true;
            }
        }
        const Entity* entity = node_cast<Entity>(n);
        if (!entity || &entity->body() == &body) {
            continue;
        }
        const Headers& headers = entity->headers();
        for (int i = 0; i < headers.numFields(); ++i) {
            const auto* type = node_cast<MediaType>(&headers.fieldAt(i).fieldBody());
            if (!type || !EqualsNoCase(headers.fieldAt(i).fieldName(), "Content-Type")) {
                continue;
            }
            for (const String& value : BoundaryCandidates(*type)) {
                if (goesOnInto(value)) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool OpenedByOwnFields(const Headers& headers, const MediaType& type, const String& boundary) {
    for (const String& form : BoundaryForms(boundary)) {
        if (form != boundary && WrittenLineOpens(boundary, form)) {
            return true;
        }
    }
    for (int i = 0; i < headers.numFields(); ++i) {
        const auto* t = node_cast<MediaType>(&headers.fieldAt(i).fieldBody());
        if (!t || t == &type || !EqualsNoCase(headers.fieldAt(i).fieldName(), "Content-Type")) {
            continue;
        }
        for (const String& value : BoundaryCandidates(*t)) {
            if (value != boundary && WrittenLineOpens(boundary, value)) {
                return true;
            }
        }
    }
    return false;
}

bool ReadsBack(const Headers& headers, const MediaType& type, std::string_view text,
               const String& boundary, size_t parts, bool closed) {
    std::vector<std::vector<String>> lists;
    size_t chosen = static_cast<size_t>(-1);
    for (int i = 0; i < headers.numFields(); ++i) {
        const auto* t = node_cast<MediaType>(&headers.fieldAt(i).fieldBody());
        if (!t || !EqualsNoCase(headers.fieldAt(i).fieldName(), "Content-Type")) {
            continue;
        }
        if (t == &type) {
            chosen = lists.size();
            lists.push_back(BoundaryForms(boundary));
        } else if (t->typeAsEnum() == MediaType::MULTIPART) {
            lists.push_back(BoundaryCandidates(*t));
        } else {
            lists.emplace_back();  // only a multipart field is chosen
        }
    }
    if (chosen == static_cast<size_t>(-1)) {
        chosen = lists.size();
        lists.push_back(BoundaryForms(boundary));
    }
    if (lists.size() == 1) {
        lists = {BoundaryForms(boundary)};  // a lone field is not compared
        chosen = 0;
    }
    // Every delimiter line counts (the lines past a limit would change how
    // the last part is judged), as many as the entity looks at.
    std::vector<BoundaryChoice> choices = ChooseAmong(lists, text, parts + kDelimitersJudged);
    // As the entity chooses between its fields: the first that shows most.
    size_t best = 0;
    BoundaryChoice none;
    const BoundaryChoice* bestChoice = &none;
    for (size_t i = 0; i < choices.size(); ++i) {
        if (ShowsMore(choices[i], *bestChoice)) {
            best = i;
            bestChoice = &choices[i];
        }
    }
    const BoundaryChoice& c = choices[chosen];
    return best == chosen && c.boundary == boundary &&
           c.delimiters.size() == parts + (closed ? 1 : 0) && !c.delimiters.empty() &&
           c.delimiters.back().close == closed;
}

bool DelimiterInHeaders(const Headers& headers, const MediaType& type, std::string_view boundary) {
    // In every form: the header block ends at a delimiter line of any.
    // A line that reads as a field ("--b:") is one, whatever it begins with:
    // the block goes on past it.
    const std::vector<String> boundaries = BoundaryForms(boundary);
    int from = 0;
    for (int i = 0; i < headers.numFields(); ++i) {
        if (&headers.fieldAt(i).fieldBody() == &type) {
            from = i + 1;
            break;
        }
    }
    for (int i = from; i < headers.numFields(); ++i) {
        const std::string_view line = headers.fieldAt(i).getString();
        if (!IsFieldLine(line, 0) && IsDelimiterLineOf(line, 0, boundaries)) {
            return true;
        }
    }
    return false;
}

}  // namespace mime::parse
