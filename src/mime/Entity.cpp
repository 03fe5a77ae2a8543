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
#include "mime/Entity.h"

#include <vector>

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
#include "mime/TransferEncodingType.h"

namespace mime {

namespace {

std::vector<Field*> FieldsNamed(Headers& headers, std::string_view name) {
    std::vector<Field*> out;
    for (int i = 0; i < headers.numFields(); ++i) {
        if (Strcasecmp(headers.fieldAt(i).fieldName(), name) == 0) {
            out.push_back(&headers.fieldAt(i));
        }
    }
    return out;
}

// base64 decodes cleanly: only alphabet, '=' and white space, and some data.
bool LooksBase64(std::string_view body) {
    size_t data = 0;
    for (char ch : body) {
        unsigned char c = static_cast<unsigned char>(ch);
        bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '+' || c == '/';
        if (alpha) {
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
        if (!parse::IsWsp(c)) {
            return false;
        }
    }
    return true;
}

// True when the body's boundary would split one of the bodies that hold it:
// by the boundary they were split with, or by any boundary one of their
// Content-Type fields names (a reader may take another of them); or when its
// lines would split the body by another boundary its own fields name.
bool ConflictsWithAncestors(const Body& body, std::string_view boundary) {
    for (const Node* n = body.parent(); n != nullptr; n = n->parent()) {
        if (const Body* outer = node_cast<Body>(n); outer && n != &body) {
            if (Conflicts(boundary, outer->boundary()) || Conflicts(outer->boundary(), boundary)) {
                return true;
            }
        }
        const Entity* entity = node_cast<Entity>(n);
        if (!entity) {
            continue;
        }
        // The body's own entity counts too: beside boundary=inner, another
        // field's boundary=inner-- is opened by the close line --inner--.
        const bool own = &entity->body() == &body;
        const Headers& headers = entity->headers();
        for (int i = 0; i < headers.numFields(); ++i) {
            const auto* type = node_cast<MediaType>(&headers.fieldAt(i).fieldBody());
            if (!type || Strcasecmp(headers.fieldAt(i).fieldName(), "Content-Type") != 0) {
                continue;
            }
            for (const String& value : type->parameterValues("boundary")) {
                std::string_view trimmed = parse::Trim(value);
                if (own && (value == boundary || trimmed == boundary)) {
                    continue;  // the boundary itself, named by its own field
                }
                if (Conflicts(boundary, value) || Conflicts(boundary, trimmed) ||
                    Conflicts(value, boundary) || Conflicts(trimmed, boundary)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// True when a line of the header block (a junk line kept as a nameless
// field) is a delimiter line of `boundary`: written into the Content-Type,
// the boundary would end the header block there when the mail is read again.
bool DelimiterInHeaders(const Headers& headers, std::string_view boundary) {
    const std::vector<String> boundaries{String(boundary)};
    for (int i = 0; i < headers.numFields(); ++i) {
        if (parse::IsDelimiterLineOf(headers.fieldAt(i).getString(), 0, boundaries)) {
            return true;
        }
    }
    return false;
}

}  // namespace

const Class& Entity::staticClass() {
    static const Class c(ClassId::Entity, "Entity", &Node::staticClass());
    return c;
}

Entity::Entity() : m_headers(std::make_unique<Headers>()), m_body(std::make_unique<Body>()) {
    NodeAccess::setParent(*m_headers, this);
    NodeAccess::setParent(*m_body, this);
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
    parse::ParseChild(*m_headers, this, slice(0, x.headerEnd));
    m_hasSeparator = x.hasSeparator;
    m_separatorBegin = x.separatorBegin;
    m_separatorLength = x.bodyBegin - x.separatorBegin;
    m_bound = Bound::None;
    m_restOfHeadersInBody = false;
    NodeAccess::setText(*m_body, slice(x.bodyBegin, text.size() - x.bodyBegin));
    if (m_headers->m_budgetStop != npos) {
        keepWhole(Bound::Budget, isPart ? 0 : m_headers->m_budgetStop);
        return;
    }
    chooseDuplicates();
    parse::ParseChild(*m_body, this, slice(x.bodyBegin, text.size() - x.bodyBegin));
    if (m_body->m_bound != Bound::None) {
        keepWhole(m_body->m_bound, isPart ? 0 : x.bodyBegin);
    }
}

void Entity::keepWhole(Bound bound, size_t bodyBegin) {
    m_bound = bound;
    std::string_view text = getString();
    if (bodyBegin == 0) {
        parse::ParseChild(*m_headers, this, slice(0, 0));
    } else if (bodyBegin < m_headers->getString().size()) {
        // The budget ran out in the header block: the field that holds the
        // rest of the block goes, and the rest is the body's.
        auto& fields = m_headers->m_fields;
        if (!fields.empty() && fields.back()->offset() == offset() + bodyBegin) {
            if (fields.back().get() == m_headers->m_chosenContentType) {
                m_headers->m_chosenContentType = nullptr;
            }
            if (fields.back().get() == m_headers->m_chosenTransferEncoding) {
                m_headers->m_chosenTransferEncoding = nullptr;
            }
            fields.pop_back();
        }
        NodeAccess::setText(*m_headers, slice(0, bodyBegin));
        m_restOfHeadersInBody = true;
    }
    if (bodyBegin < m_separatorBegin + m_separatorLength || bodyBegin == 0) {
        m_hasSeparator = false;
        m_separatorBegin = bodyBegin;
        m_separatorLength = 0;
    }
    // The body is not parsed again: what it holds is kept whole.
    Body& body = *m_body;
    body.m_parts.clear();
    body.m_message.reset();
    body.m_bound = bound;
    NodeAccess::setText(body, slice(bodyBegin, text.size() - bodyBegin));
    NodeAccess::clearModified(body);
}

void Entity::chooseDuplicates() {
    std::string_view body = m_body->getString();
    std::vector<Field*> types = FieldsNamed(*m_headers, "Content-Type");
    if (types.size() > 1) {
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
            parse::ChooseBoundaries(multiparts, body, 1000);
        size_t best = 0;
        parse::BoundaryChoice none;
        const parse::BoundaryChoice* bestChoice = &none;
        for (size_t i = 0; i < types.size(); ++i) {
            if (multiparts[i] && parse::ShowsMore(choices[i], *bestChoice)) {
                best = i;
                bestChoice = &choices[i];
            }
        }
        m_headers->m_chosenContentType = types[best];
    }
    std::vector<Field*> encodings = FieldsNamed(*m_headers, "Content-Transfer-Encoding");
    if (encodings.size() > 1) {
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
        m_headers->m_chosenTransferEncoding = best ? best : encodings[0];
    }
}

void Entity::reconcileBoundary() {
    Body& body = *m_body;
    if (body.m_message || (body.m_parts.empty() && !body.m_split)) {
        return;
    }
    MediaType& type = m_headers->contentType();
    String written = type.boundary();
    // A boundary that readers might normalise (quotes, odd bytes), or one
    // whose lines would also split an enclosing body (a nested part with its
    // parent's boundary), is never written for a rebuilt body.
    // Nor one whose delimiter occurs inside the parts (a part that ran to the
    // end of its body, a part added by hand).
    // Nor one that a junk line of the header block would delimit.
    auto usable = [&](const String& b) {
        return parse::IsCleanBoundary(b) && !ConflictsWithAncestors(body, b) &&
               !parse::BoundaryOccursIn(body, b) && !DelimiterInHeaders(*m_headers, b);
    };
    if (type.isModified() && usable(written)) {
        // The user set the type or boundary: the parts follow it.
        if (written != body.m_boundary) {
            body.m_boundary = written;
            body.setModified();
        }
    } else if (body.isModified() || type.isModified()) {
        if (!usable(body.m_boundary)) {
            body.m_boundary = usable(written) ? written : String();
        }
        if (body.m_boundary.empty()) {
            type.createBoundary(multipartDepth());
            body.m_boundary = type.boundary();
        } else if (written != body.m_boundary) {
            // The header names exactly the boundary the parts are written with.
            type.setBoundary(body.m_boundary);
        }
        body.setModified();
    }
    if (body.isModified() && type.typeAsEnum() != MediaType::MULTIPART) {
        type.setType("multipart");
        type.setSubtype("mixed");
    }
}

void Entity::assemble() {
    if (!isModified()) {
        return;
    }
    reconcileBoundary();
    Node::assemble();
}

void Entity::assembleChildren() {
    m_headers->assemble();
    m_body->assemble();
}

void Entity::writeChildren(String& out) const {
    const Settings settings = currentSettings();
    size_t start = out.size();
    m_headers->writeTo(out);
    if (m_restOfHeadersInBody && !m_body->isModified()) {
        // The body begins with the rest of the header block.
        if (out.size() > start && out.back() != '\n') {
            out += TextUtil::EOL_CHARS;
        }
        m_body->writeTo(out);
        return;
    }
    if (out.size() == start) {
        // No fields: a part still needs its empty line, or the first line of
        // its body could be read as a field; a message is all body.
        if (class_().id() == ClassId::BodyPart) {
            out += settings.lineEnd();
        }
        m_body->writeTo(out);
        return;
    }
    if (out.back() != '\n' && out.back() != '\r') {
        out += settings.lineEnd();
    }
    out += settings.lineEnd();
    m_body->writeTo(out);
}

}  // namespace mime
