// The body of an entity: split into parts at its boundary (multipart), made
// a nested message (message/rfc822), or kept whole.
//
// Lenient on purpose, as common readers are:
// - a delimiter line may go on after the boundary (see BoundaryScan.cpp);
// - the last part of a body without a close delimiter ends at the end of the
//   body; a close delimiter that more delimiters follow does not end the
//   body (a reader that goes on would show those parts);
// - a multipart body whose boundary cannot be found stays whole, so that its
//   bytes still reach the scanner as one text;
// - a part without Content-Type in multipart/digest is message/rfc822
//   (RFC 2046 5.1.5);
// - at a bound (nesting, parts, budget) the rest stays whole in one entity
//   (Entity::bound()); nothing recurses past it.
#include "mime/Body.h"

#include <algorithm>

#include "mime/BodyPart.h"
#include "mime/BoundaryScan.h"
#include "mime/Field.h"
#include "mime/Headers.h"
#include "mime/Library.h"
#include "mime/MediaType.h"
#include "mime/Message.h"
#include "mime/ParseSupport.h"

namespace mime {

namespace {

// A part without Content-Type is message/rfc822 in a digest, text otherwise.
bool InDigest(const Entity& entity) {
    const Node* body = entity.parent();
    const Entity* holder = body ? node_cast<Entity>(body->parent()) : nullptr;
    if (!holder || entity.class_().id() != ClassId::BodyPart) {
        return false;
    }
    const MediaType* type = holder->headers().chosenMediaType();
    return type && type->typeAsEnum() == MediaType::MULTIPART &&
           EqualsNoCase(type->subtype(), "digest");
}

}  // namespace

const Class& Body::staticClass() {
    static const Class c(ClassId::Body, "Body", &Node::staticClass());
    return c;
}

Body::Body() = default;

Body::Body(const Body& other) : Node() {
    *this = other;
}

Body::~Body() = default;

Body& Body::operator=(const Body& other) {
    if (this == &other) {
        return *this;
    }
    copyPartsFrom(other);
    setModified();
    noteStructureChange();
    return *this;
}

Body& Body::operator=(Body&& other) {
    if (this == &other) {
        return *this;
    }
    m_parts = std::move(other.m_parts);
    other.m_parts.clear();
    for (auto& part : m_parts) {
        NodeAccess::setParent(*part, this);
    }
    m_message = std::move(other.m_message);
    if (m_message) {
        NodeAccess::setParent(*m_message, this);
    }
    m_preamble = other.m_preamble;
    m_epilogue = other.m_epilogue;
    m_split = m_split || !m_parts.empty();
    setModified();
    other.setModified();
    noteStructureChange();
    other.noteStructureChange();
    return *this;
}

void Body::copyPartsFrom(const Body& other) {
    m_parts.clear();
    m_message.reset();
    for (const auto& part : other.m_parts) {
        auto copy = std::make_unique<BodyPart>(*part);
        NodeAccess::setParent(*copy, this);
        m_parts.push_back(std::move(copy));
    }
    if (other.m_message) {
        String text;
        other.m_message->writeTo(text);
        m_message = std::make_unique<Message>(std::move(text), this);
        m_message->parse();
        NodeAccess::clearModified(*m_message);
    }
    m_preamble = other.m_preamble;
    m_epilogue = other.m_epilogue;
    m_split = m_split || !m_parts.empty();
}

void Body::addBodyPart(std::unique_ptr<BodyPart> part) {
    insertBodyPartAt(numBodyParts(), std::move(part));
}

void Body::addBodyPart(BodyPart* part) {
    addBodyPart(std::unique_ptr<BodyPart>(part));
}

void Body::insertBodyPartAt(int index, std::unique_ptr<BodyPart> part) {
    if (!part) {
        return;
    }
    NodeAccess::setParent(*part, this);
    size_t at = std::min(static_cast<size_t>(std::max(index, 0)), m_parts.size());
    m_parts.insert(m_parts.begin() + static_cast<std::ptrdiff_t>(at), std::move(part));
    m_split = true;
    setModified();
    noteStructureChange();
}

std::unique_ptr<BodyPart> Body::removeBodyPartAt(int index) {
    std::unique_ptr<BodyPart> part = NodeAccess::takeChildAt(m_parts, index);
    if (part) {
        setModified();
        noteStructureChange();
    }
    return part;
}

std::vector<std::unique_ptr<BodyPart>> Body::removeBodyPartsAt(std::vector<int> indexes) {
    std::sort(indexes.begin(), indexes.end());
    std::vector<std::unique_ptr<BodyPart>> taken;
    size_t kept = 0;
    size_t next = 0;
    for (size_t i = 0; i < m_parts.size(); ++i) {
        while (next < indexes.size() && indexes[next] < static_cast<int>(i)) {
            ++next;
        }
        if (next < indexes.size() && indexes[next] == static_cast<int>(i)) {
            NodeAccess::setParent(*m_parts[i], nullptr);
            taken.push_back(std::move(m_parts[i]));
        } else {
            m_parts[kept++] = std::move(m_parts[i]);
        }
    }
    m_parts.resize(kept);
    if (!taken.empty()) {
        setModified();
        noteStructureChange();
    }
    return taken;
}

void Body::deleteBodyParts() {
    m_parts.clear();
    setModified();
    noteStructureChange();
}

void Body::setMessage(std::unique_ptr<Message> message) {
    m_message = std::move(message);
    if (m_message) {
        NodeAccess::setParent(*m_message, this);
    }
    setModified();
    noteStructureChange();
}

std::string_view Body::preamble() const {
    return m_preamble.view();
}
std::string_view Body::epilogue() const {
    return m_epilogue.view();
}

void Body::setPreamble(std::string_view text) {
    m_preamble = TextSlice::Own(String(text));
    setModified();
}

void Body::setEpilogue(std::string_view text) {
    m_epilogue = TextSlice::Own(String(text));
    setModified();
}

void Body::parse() {
    const SettingsReading reading;
    m_parts.clear();
    m_message.reset();
    m_boundary.clear();
    m_preamble = TextSlice();
    m_epilogue = TextSlice();
    m_closeMissing = false;
    m_closeLineEnd = true;
    m_split = false;
    m_bound = Bound::None;
    m_omitClose = false;
    const Entity* entity = node_cast<Entity>(parent());
    if (!entity) {
        return;
    }
    std::string_view text = getString();
    const MediaType* type = entity->headers().chosenMediaType();
    MediaType::Type kind = type ? type->typeAsEnum() : MediaType::TEXT;
    bool rfc822 = false;
    if (type && kind == MediaType::MESSAGE) {
        rfc822 = EqualsNoCase(type->subtype(), "rfc822") ||
                 EqualsNoCase(type->subtype(), "global");
    } else if (!type && InDigest(*entity)) {
        kind = MediaType::MESSAGE;
        rfc822 = true;
    }
    if (kind == MediaType::MULTIPART && type) {
        if (entity->multipartDepth() >= kMaxMultipartDepth ||
            entity->entityDepth() >= kMaxEntityDepth) {
            report(RepairKind::MultipartDepthLimit, 0);
            m_bound = Bound::MultipartDepth;
            return;
        }
        split(*type);
    } else if (rfc822) {
        if (entity->messageDepth() + 1 > currentSettings().maxDepth ||
            entity->entityDepth() >= kMaxEntityDepth) {
            report(RepairKind::MessageDepthLimit, 0);
            m_bound = Bound::MessageDepth;
            return;
        }
        if (!parse::TakeEntityBudget(*this)) {
            m_bound = Bound::Budget;
            return;
        }
        m_message = std::make_unique<Message>();
        parse::ParseChild(*m_message, this, slice(0, text.size()));
    }
}

// multipart-body := [preamble CRLF] dash-boundary transport-padding CRLF
//                   body-part *encapsulation close-delimiter transport-padding
//                   [CRLF epilogue]
void Body::split(const MediaType& type) {
    std::string_view text = getString();
    parse::BoundaryChoice choice = parse::ChooseBoundary(type, text, kMaxBodyParts + 1);
    if (choice.several) {
        report(RepairKind::SeveralBoundaries, 0);
    }
    if (choice.missing) {
        report(RepairKind::BoundaryMissing, 0);
    } else if (choice.notFound) {
        report(RepairKind::BoundaryNotFound, 0);
    }
    if (choice.parts == 0) {
        return;
    }
    if (choice.guessed) {
        report(RepairKind::BoundaryGuessed, choice.delimiters.front().lineBegin);
    } else if (choice.normalised) {
        report(RepairKind::BoundaryNormalised, choice.delimiters.front().lineBegin);
    }
    if (choice.continued) {
        for (const parse::Delimiter& d : choice.delimiters) {
            if (d.continued) {
                report(RepairKind::DelimiterContinued, d.lineBegin);
                break;
            }
        }
    }
    const auto& d = choice.delimiters;
    m_boundary = std::move(choice.boundary);
    m_split = true;
    bool closed = d.back().close;
    size_t count = closed ? d.size() - 1 : d.size();
    m_preamble = slice(0, d.front().lineBegin);
    m_parts.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        if (d[k].close) {
            report(RepairKind::CloseDelimiterEarly, d[k].lineBegin);
        }
        size_t begin = d[k].lineEnd;
        size_t end = text.size();
        // Past the part bound, or once the budget is spent, one part holds
        // the rest of the body, kept whole.
        Bound rest = Bound::None;
        if (k == kMaxBodyParts) {
            report(RepairKind::PartLimit, d[k].lineBegin);
            rest = Bound::Parts;
        } else if (!parse::TakeEntityBudget(*this)) {
            rest = Bound::Budget;
        }
        if (rest != Bound::None) {
            auto part = std::make_unique<BodyPart>();
            NodeAccess::setParent(*part, this);
            NodeAccess::setText(*part, slice(begin, end - begin));
            part->keepWhole(rest, 0);
            NodeAccess::clearModified(*part);
            m_parts.push_back(std::move(part));
            return;
        }
        if (k + 1 < d.size()) {
            // The line end before a delimiter belongs to the delimiter.
            end = d[k + 1].lineBegin;
            if (end > begin && text[end - 1] == '\n') {
                --end;
            }
            if (end > begin && text[end - 1] == '\r') {
                --end;
            }
        }
        auto part = std::make_unique<BodyPart>();
        parse::ParseChild(*part, this, slice(begin, end - begin));
        m_parts.push_back(std::move(part));
    }
    if (closed) {
        m_epilogue = slice(d.back().lineEnd, text.size() - d.back().lineEnd);
        char last = text[d.back().lineEnd - 1];
        m_closeLineEnd = last == '\n' || last == '\r';
    } else {
        m_closeMissing = true;
        m_closeLineEnd = false;
        report(RepairKind::CloseDelimiterMissing, text.size());
    }
}

void Body::assembleChildren() {
    for (auto& part : m_parts) {
        part->assemble();
    }
    if (m_message) {
        m_message->assemble();
    }
}

void Body::writeChildren(String& out) const {
    if (m_message) {
        m_message->writeTo(out);
        return;
    }
    if (!m_split && m_parts.empty()) {
        out.append(getString());
        return;
    }
    const Settings settings = currentSettings();
    const std::string_view eol = settings.lineEnd();
    std::string_view preamble = m_preamble.view();
    if (!preamble.empty()) {
        out.append(preamble);
        if (preamble.back() != '\n' && preamble.back() != '\r') {
            out += eol;
        }
    }
    for (const auto& part : m_parts) {
        out += "--";
        out += m_boundary;
        out += eol;
        part->writeTo(out);
        if (m_omitClose && &part == &m_parts.back()) {
            return;  // the last part runs to the end, as it was read
        }
        out += eol;
    }
    out += "--";
    out += m_boundary;
    out += "--";
    // A close line that ended the text as parsed (a nested body, whose part
    // ends before its parent's line end) gets no line end of its own.
    if (m_closeLineEnd || !m_epilogue.view().empty()) {
        out += eol;
    }
    out.append(m_epilogue.view());
}

}  // namespace mime
