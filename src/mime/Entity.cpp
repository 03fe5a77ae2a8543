// An entity: header block, separator, body; and the choice between
// duplicate content fields.
//
// Ambiguities resolved here the way that shows the scanner more (each one is
// reported):
// - several Content-Type fields: the one that makes a multipart whose
//   delimiter lines really occur in the body and bring the most parts with
//   their own header fields or content to light (a tie goes to the first),
//   else the first;
// - several Content-Transfer-Encoding fields: the one whose decoding succeeds,
//   base64 before quoted-printable before the rest, else the first.
//
// A rebuilt multipart body is written with a boundary only when the text it
// would write reads back by those same rules to the same parts (ReadsBack):
// the entity's other fields, the forms a reader takes a value for, lines
// that go on after a boundary and the line that ends the header block all
// count as the parser counts them.
#include "mime/Entity.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "mime/AssemblyRun.h"
#include "mime/Base64.h"
#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/BoundaryScan.h"
#include "mime/Field.h"
#include "mime/Headers.h"
#include "mime/HexDigits.h"
#include "mime/Library.h"
#include "mime/MediaType.h"
#include "mime/Message.h"
#include "mime/ParseSupport.h"
#include "mime/RebuiltBoundary.h"
#include "mime/TransferEncodingType.h"

namespace mime {

namespace {

std::vector<Field*> FieldsNamed(Headers& headers, std::string_view name) {
    std::vector<Field*> out;
    for (int i = 0; i < headers.numFields(); ++i) {
        if (EqualsNoCase(headers.fieldAt(i).fieldName(), name)) {
            out.push_back(&headers.fieldAt(i));
        }
    }
    return out;
}

// Whether the block has the field more than once (nearly no block has).
bool HasSeveral(const Headers& headers, std::string_view name) {
    int seen = 0;
    for (int i = 0; i < headers.numFields() && seen < 2; ++i) {
        seen += EqualsNoCase(headers.fieldAt(i).fieldName(), name) ? 1 : 0;
    }
    return seen > 1;
}

// base64 decodes cleanly: only alphabet, '=' and white space, and some data.
bool LooksBase64(std::string_view body) {
    size_t data = 0;
    for (char ch : body) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (isBase64Letter(c)) {
            ++data;
        } else if (c != '=' && !parse::IsSpace(static_cast<char>(c))) {
            return false;
        }
    }
    return data > 0;
}

// quoted-printable decodes cleanly: every '=' begins "=XX" or a soft break.
bool LooksQuotedPrintable(std::string_view body) {
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '=') {
            continue;
        }
        if (i + 2 < body.size() && hexDigitValue(body[i + 1]) >= 0 &&
            hexDigitValue(body[i + 2]) >= 0) {
            i += 2;
            continue;
        }
        size_t j = i + 1;
        while (j < body.size() && parse::IsWsp(body[j])) {
            ++j;
        }
        if (j == body.size() || body[j] == '\n' || body[j] == '\r') {
            continue;
        }
        return false;
    }
    return true;
}

// New boundaries tried for a rebuilt body (each try writes the body once).
constexpr int kNewBoundaryTries = 4;

// Moves the field at `from` to `to` among the header block's fields.
void MoveField(std::vector<std::unique_ptr<Field>>& fields, size_t from, size_t to) {
    auto at = [&](size_t i) { return fields.begin() + static_cast<std::ptrdiff_t>(i); };
    if (from > to) {
        std::rotate(at(to), at(from), at(from + 1));
    } else if (from < to) {
        std::rotate(at(from), at(from + 1), at(to + 1));
    }
}

}  // namespace

const Class& Entity::staticClass() {
    static const Class c(ClassId::Entity, "Entity", &Node::staticClass());
    return c;
}

Entity::Entity() {
    NodeAccess::setParent(m_headers, this);
    NodeAccess::setParent(m_body, this);
}

Entity::~Entity() = default;

std::string_view Entity::separator() const {
    return m_hasSeparator ? getString().substr(m_separatorBegin, m_separatorLength)
                          : std::string_view();
}

int Entity::messageDepth() const {
    int messages = 0;
    for (const Node* n = this; n != nullptr; n = n->parent()) {
        if (n->class_().id() == ClassId::Message) {
            ++messages;
        }
    }
    return messages > 0 ? messages - 1 : 0;
}

int Entity::multipartDepth() const {
    int levels = 0;
    for (const Node* n = this; n != nullptr; n = n->parent()) {
        ClassId id = n->class_().id();
        if (id == ClassId::Message) {
            break;
        }
        if (id == ClassId::BodyPart) {
            ++levels;
        }
    }
    return levels;
}

int Entity::entityDepth() const {
    int levels = 0;
    for (const Node* n = this; n != nullptr; n = n->parent()) {
        if (n->class_().isA(ClassId::Entity)) {
            ++levels;
        }
    }
    return levels;
}

// entity = header-block [CRLF body]; see Headers.cpp for the header block.
void Entity::parse() {
    const SettingsReading reading;
    std::string_view text = getString();
    const bool isPart = class_().id() == ClassId::BodyPart;
    parse::HeaderBlockExtent x = parse::ScanHeaderBlock(text, *this, isPart);
    parse::ParseChild(m_headers, this, slice(0, x.headerEnd));
    m_hasSeparator = x.hasSeparator;
    m_separatorBegin = x.separatorBegin;
    m_separatorLength = x.bodyBegin - x.separatorBegin;
    m_bound = Bound::None;
    m_restOfHeadersInBody = false;
    NodeAccess::setText(m_body, slice(x.bodyBegin, text.size() - x.bodyBegin));
    if (m_headers.m_budgetStop != npos) {
        keepWhole(Bound::Budget, isPart ? 0 : m_headers.m_budgetStop);
        return;
    }
    chooseDuplicates();
    parse::ParseChild(m_body, this, slice(x.bodyBegin, text.size() - x.bodyBegin));
    if (m_body.m_bound != Bound::None) {
        keepWhole(m_body.m_bound, isPart ? 0 : x.bodyBegin);
    }
}

void Entity::keepWhole(Bound bound, size_t bodyBegin) {
    m_bound = bound;
    std::string_view text = getString();
    if (bodyBegin == 0) {
        parse::ParseChild(m_headers, this, slice(0, 0));
    } else if (bodyBegin < m_headers.getString().size()) {
        // The budget ran out in the header block: the field that holds the
        // rest of the block goes, and the rest is the body's.
        auto& fields = m_headers.m_fields;
        if (!fields.empty() && fields.back()->offset() == offset() + bodyBegin) {
            if (fields.back().get() == m_headers.m_chosenContentType) {
                m_headers.m_chosenContentType = nullptr;
            }
            if (fields.back().get() == m_headers.m_chosenTransferEncoding) {
                m_headers.m_chosenTransferEncoding = nullptr;
            }
            fields.pop_back();
        }
        NodeAccess::setText(m_headers, slice(0, bodyBegin));
        m_restOfHeadersInBody = true;
    }
    if (bodyBegin < m_separatorBegin + m_separatorLength || bodyBegin == 0) {
        m_hasSeparator = false;
        m_separatorBegin = bodyBegin;
        m_separatorLength = 0;
    }
    // The body is not parsed again: what it holds is kept whole.
    Body& body = m_body;
    body.m_parts.clear();
    body.m_message.reset();
    body.m_bound = bound;
    NodeAccess::setText(body, slice(bodyBegin, text.size() - bodyBegin));
    NodeAccess::clearModified(body);
}

void Entity::chooseDuplicates() {
    std::string_view body = m_body.getString();
    if (HasSeveral(m_headers, "Content-Type")) {
        std::vector<Field*> types = FieldsNamed(m_headers, "Content-Type");
        NodeAccess::report(*types[1], RepairKind::DuplicateContentType, 0);
        // Every multipart field's boundaries are looked for in one scan of
        // the body, however many fields there are.
        std::vector<const MediaType*> multiparts;
        for (Field* f : types) {
            auto* type = node_cast<MediaType>(&f->fieldBody());
            multiparts.push_back(type && type->typeAsEnum() == MediaType::MULTIPART ? type
                                                                                    : nullptr);
        }
        std::vector<parse::BoundaryChoice> choices =
            parse::ChooseBoundaries(multiparts, body, parse::kDelimitersJudged);
        size_t best = 0;
        parse::BoundaryChoice none;
        const parse::BoundaryChoice* bestChoice = &none;
        for (size_t i = 0; i < types.size(); ++i) {
            if (multiparts[i] && parse::ShowsMore(choices[i], *bestChoice)) {
                best = i;
                bestChoice = &choices[i];
            }
        }
        m_headers.m_chosenContentType = types[best];
    }
    if (HasSeveral(m_headers, "Content-Transfer-Encoding")) {
        std::vector<Field*> encodings = FieldsNamed(m_headers, "Content-Transfer-Encoding");
        NodeAccess::report(*encodings[1], RepairKind::DuplicateTransferEncoding, 0);
        Field* best = nullptr;
        for (int pass = 0; pass < 2 && !best; ++pass) {
            for (Field* f : encodings) {
                auto* enc = node_cast<TransferEncodingType>(&f->fieldBody());
                if (!enc) {
                    continue;
                }
                if (pass == 0 && enc->asEnum() == TransferEncodingType::BASE64 &&
                    LooksBase64(body)) {
                    best = f;
                    break;
                }
                if (pass == 1 && enc->asEnum() == TransferEncodingType::QUOTED_PRINTABLE &&
                    LooksQuotedPrintable(body)) {
                    best = f;
                    break;
                }
            }
        }
        m_headers.m_chosenTransferEncoding = best ? best : encodings[0];
    }
}

void Entity::reconcileBoundary() {
    Body& body = m_body;
    if (body.m_message || (body.m_parts.empty() && !body.m_split)) {
        return;
    }
    MediaType& type = m_headers.contentType();
    String written = type.boundary();
    // A boundary that readers might normalise (quotes, odd bytes), or one
    // whose lines would also split an enclosing body (a nested part with its
    // parent's boundary), is never written for a rebuilt body.
    // Nor one whose delimiter occurs inside the parts (a part that ran to the
    // end of its body, a part added by hand).
    // Nor one that a junk line of the header block would delimit.
    // Nor one with which the body would be read another way (ReadsBack).
    auto readsBack = [&](const String& b) {
        const String kept = body.m_boundary;
        body.m_boundary = b;
        AssemblyRun* run = AssemblyRun::current();
        String text = run ? run->takeScratch() : String();
        body.writeChildren(text);
        body.m_boundary = kept;
        const bool same =
            parse::ReadsBack(m_headers, type, text, b, body.m_parts.size(), !body.m_omitClose);
        if (run) {
            run->returnScratch(std::move(text));
        }
        return same;
    };
    // The boundary the body was read with may stand inside a line of its
    // text ("x--b" in the preamble): the mail came so, and only a line that
    // begins with it delimits, which ReadsBack counts.
    const String readWith = body.m_split ? body.m_boundary : String();
    // A boundary the header declares, that the body was read with and that
    // an enclosing body's line goes on into (asRead), may also stand in an enclosing
    // entity's Content-Type field: the mail came so, and without it the
    // enclosing body would split at that line (the enclosing entity judges
    // its body with this one's lines as written).
    bool asRead = false;
    auto usable = [&](const String& b) {
        const bool fieldsToo = !(asRead && b == readWith);
        return parse::IsCleanBoundary(b) && !parse::ConflictsWithAncestors(body, b, fieldsToo) &&
               (b == readWith || !parse::BoundaryOccursIn(body, b)) &&
               !parse::DelimiterInHeaders(m_headers, type, b) && readsBack(b);
    };
    body.m_omitClose = false;
    if (type.isModified() && usable(written)) {
        // The user set the type or boundary: the parts follow it.
        if (written != body.m_boundary) {
            body.m_boundary = written;
            body.setModified();
        }
        m_boundaryUnsound = false;
    } else if (body.isModified() || type.isModified()) {
        // A body read without a close line is written so again when only
        // that reads back the same: a written close line after its last
        // part can make that part's lines count as content, so that another
        // field's boundary, which some line there begins with, wins.
        auto fits = [&](const String& b, bool strict) {
            if (strict && parse::OpenedByOwnFields(m_headers, type, b)) {
                return false;
            }
            body.m_omitClose = false;
            if (usable(b)) {
                return true;
            }
            body.m_omitClose = body.m_closeMissing;
            if (body.m_omitClose && usable(b)) {
                return true;
            }
            body.m_omitClose = false;
            return false;
        };
        // First a boundary whose lines no other field's boundary begins:
        // the one the body was read with, the one the header names, a new
        // one; else the first two when they read back all the same (a new
        // one can lose to another field that shows as much).
        // A boundary the header declares comes first, wherever it reads
        // back, when a line of an enclosing body would go on into it: written
        // with another, the header would no longer declare it, and that line
        // would delimit the enclosing body.
        String declared;
        for (const String& b : parse::BoundaryCandidates(type)) {
            if (parse::EnclosingLinesGoOnInto(body, b)) {
                declared = b;
                break;
            }
        }
        auto choose = [&]() {
            String chosen;
            if (!declared.empty()) {
                if (fits(declared, false)) {
                    return declared;
                }
                asRead = true;
                const bool kept = fits(declared, false);
                asRead = false;
                if (kept) {
                    return declared;
                }
            }
            for (const bool strict : {true, false}) {
                for (const String& b : {body.m_boundary, written}) {
                    if (chosen.empty() && fits(b, strict)) {
                        chosen = b;
                    }
                }
                // A new boundary passes the same checks; one that fails them
                // fails by the body's lines, which another try hardly changes.
                for (int attempt = 0; strict && chosen.empty() && attempt < kNewBoundaryTries;
                     ++attempt) {
                    type.createBoundary(multipartDepth());
                    if (fits(type.boundary(), true)) {
                        chosen = type.boundary();
                    }
                }
            }
            return chosen;
        };
        String chosen = choose();
        // When none reads back, the lines the body cannot change are those
        // of the parts it keeps, and another of the entity's Content-Type
        // fields can show more there, or as much and win the tie by coming
        // first. Two more tries, each kept only when it reads back:
        //
        // A close line written for an inner body that was read without one
        // can give the other field's boundary a part with content (the lines
        // after its last delimiter line are no longer empty): those bodies
        // are written without it again, where every inner body still reads
        // back so.
        std::vector<Body*> reopened;
        if (chosen.empty()) {
            std::vector<Body*> inner;
            collectInnerBodies(inner);
            for (Body* b : inner) {
                if (b->m_closeMissing && !b->m_omitClose) {
                    b->m_omitClose = true;
                    reopened.push_back(b);
                }
            }
            if (!reopened.empty() && !innerBodiesReadBack()) {
                for (Body* b : reopened) {
                    b->m_omitClose = false;
                }
                reopened.clear();
            }
            if (!reopened.empty()) {
                chosen = choose();
            }
        }
        // A junk line in a kept part's header block may be a delimiter line
        // of the other field's boundary: the field that names the written
        // boundary is then put before the entity's other Content-Type fields.
        std::vector<std::unique_ptr<Field>>& fields = m_headers.m_fields;
        std::optional<size_t> first;
        for (size_t i = 0; chosen.empty() && i < fields.size(); ++i) {
            if (!EqualsNoCase(fields[i]->fieldName(), "Content-Type")) {
                continue;
            }
            if (!first) {
                first = i;
            }
            if (&fields[i]->fieldBody() == &type) {
                if (i != *first) {
                    MoveField(fields, i, *first);
                    m_headers.setModified();
                    chosen = choose();
                    if (chosen.empty()) {
                        MoveField(fields, *first, i);
                    }
                }
                break;
            }
        }
        if (chosen.empty()) {
            for (Body* b : reopened) {
                b->m_omitClose = false;
            }
        }
        // None at all: the body is still written (with the header's
        // boundary, so that the tree's text stays whole), and the entity
        // says so: that text is no copy of the tree to hand on. A body left
        // with no parts and no text around them is its close line alone,
        // which reads back as one empty text and hides nothing; it reads
        // back by no boundary because no boundary shows a part there.
        const bool closeLineAlone = body.m_parts.empty() && body.m_preamble.view().empty() &&
                                    body.m_epilogue.view().empty();
        m_boundaryUnsound = chosen.empty() && !closeLineAlone;
        body.m_boundary = chosen.empty() ? type.boundary() : chosen;
        body.setModified();
    }
    // The header names exactly the boundary the parts are written with, and
    // no other value a reader might split by (boundary=a beside boundary*=cd):
    // ReadsBack judged the body by that alone.
    if (body.isModified() && !body.m_boundary.empty() &&
        parse::BoundaryCandidates(type) != parse::BoundaryForms(body.m_boundary)) {
        type.setBoundary(body.m_boundary);
    }
    if (body.isModified() && type.typeAsEnum() != MediaType::MULTIPART) {
        type.setType("multipart");
        type.setSubtype("mixed");
    }
}

bool Entity::readsBackAsWritten() const {
    // Iterative: a nested tree may be as deep as the bounds allow.
    std::vector<const Entity*> stack{this};
    while (!stack.empty()) {
        const Entity& entity = *stack.back();
        stack.pop_back();
        if (entity.m_boundaryUnsound) {
            return false;
        }
        for (const auto& part : entity.m_body.m_parts) {
            stack.push_back(part.get());
        }
        if (entity.m_body.m_message) {
            stack.push_back(entity.m_body.m_message.get());
        }
    }
    return true;
}

void Entity::collectInnerBodies(std::vector<Body*>& out) const {
    const Body& body = m_body;
    const auto visit = [&out](Entity& inner) {
        Body& b = inner.m_body;
        if (!b.m_message && (!b.m_parts.empty() || b.m_split)) {
            out.push_back(&b);
        }
        inner.collectInnerBodies(out);
    };
    for (const auto& part : body.m_parts) {
        visit(*part);
    }
    if (body.m_message) {
        visit(*body.m_message);
    }
}

bool Entity::innerBodiesReadBack() const {
    std::vector<Body*> inner;
    collectInnerBodies(inner);
    for (const Body* b : inner) {
        const auto* entity = node_cast<Entity>(b->parent());
        const MediaType* type = entity ? entity->m_headers.chosenMediaType() : nullptr;
        if (!type || b->m_boundary.empty()) {
            return false;
        }
        String text;
        b->writeChildren(text);
        if (!parse::ReadsBack(entity->m_headers, *type, text, b->m_boundary, b->m_parts.size(),
                              !b->m_omitClose)) {
            return false;
        }
    }
    return true;
}

void Entity::assemble() {
    if (!isModified()) {
        return;
    }
    // The outermost entity writes the whole text once (AssemblyRun.h); the
    // run begins before its boundary is reconciled, so that the parts
    // assembled meanwhile wait for that write too.
    std::optional<AssemblyRun> run;
    if (AssemblyRun::current() == nullptr || !AssemblyRun::current()->holds(*this)) {
        run.emplace(*this);
    }
    // Before the parts, so that theirs are judged beside this one; and
    // again after them: a rebuilt part may declare another boundary than it
    // was read with, which a line of this body went on into.
    reconcileBoundary();
    m_body.assembleChildren();
    reconcileBoundary();
    Node::assemble();
}

void Entity::assembleChildren() {
    m_headers.assemble();
    m_body.assemble();
}

void Entity::writeChildren(String& out) const {
    writeHead(out);
    m_body.writeTo(out);
}

void Entity::writeHead(String& out) const {
    const Settings settings = currentSettings();
    size_t start = out.size();
    m_headers.writeTo(out);
    if (m_restOfHeadersInBody && !m_body.isModified()) {
        // The body begins with the rest of the header block.
        if (out.size() > start && out.back() != '\n') {
            out += TextUtil::EOL_CHARS;
        }
        return;
    }
    if (out.size() == start) {
        // No fields: a part still needs its empty line, or the first line of
        // its body could be read as a field; a message is all body.
        if (class_().id() == ClassId::BodyPart) {
            out += settings.lineEnd();
        }
        return;
    }
    if (out.back() != '\n' && out.back() != '\r') {
        out += settings.lineEnd();
    }
    out += settings.lineEnd();
}

}  // namespace mime
