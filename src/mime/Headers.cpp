// The header block: finding it in an entity and splitting it into fields.
//
// Lenient on purpose, as common readers are:
// - a UTF-8 byte order mark before the first line, and white space before the
//   first field name, still begin a header block (reported), so that a mail
//   made to look header-less to the scanner is read as the reader reads it;
// - a line inside the block that is no field and no continuation is kept as
//   a nameless junk field when a field follows it (a reader goes on reading
//   fields there); otherwise the block ends before it and the body begins
//   with it (the empty line is missing);
// - a delimiter line of a boundary the block declares ends the block, also
//   when fields follow it (the first part's own fields; the empty line is
//   missing);
// - a nested message may begin with an mbox "From " envelope line (forwarded
//   and bounced mail); its fields follow that line;
// - lines end in CR LF, LF or a bare CR (reported in a header block); NUL
//   and 8-bit bytes are ordinary bytes of the line.
#include "mime/Headers.h"

#include <algorithm>

#include "mime/BoundaryScan.h"
#include "mime/DispositionType.h"
#include "mime/Field.h"
#include "mime/FieldBody.h"
#include "mime/Library.h"
#include "mime/MediaType.h"
#include "mime/ParseSupport.h"
#include "mime/Text.h"
#include "mime/TransferEncodingType.h"

namespace mime {

namespace parse {

namespace {

bool StartsWithBom(std::string_view text) {
    return text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
           static_cast<unsigned char>(text[1]) == 0xBB &&
           static_cast<unsigned char>(text[2]) == 0xBF;
}

// Where the first header line's name begins: after a byte order mark and
// white space of the first line.
size_t FirstFieldStart(std::string_view text, const Node* node) {
    size_t pos = 0;
    if (StartsWithBom(text)) {
        if (node) {
            NodeAccess::report(*node, RepairKind::ByteOrderMark, 0);
        }
        pos = 3;
    }
    size_t name = pos;
    while (name < text.size() && IsWsp(text[name])) {
        ++name;
    }
    if (name != pos && node && IsFieldLine(text, name)) {
        NodeAccess::report(*node, RepairKind::HeaderStartsWithSpace, pos);
    }
    return name;
}

}  // namespace

size_t EnvelopeLineEnd(std::string_view text, const Node& entity) {
    if (entity.class_().id() != ClassId::Message || entity.parent() == nullptr ||
        text.substr(0, 5) != "From " || IsFieldLine(text, 0)) {
        return 0;
    }
    size_t end = LineEnd(text, 0);
    return IsFieldLine(text, end) ? end : 0;
}

namespace {

bool IsContentTypeLine(std::string_view text, size_t pos) {
    static constexpr std::string_view kName = "content-type";
    return text.size() - pos > kName.size() &&
           Strncasecmp(text.substr(pos), kName, kName.size()) == 0 && IsFieldLine(text, pos);
}

// The boundaries declared by the Content-Type fields whose lines begin in
// [*from, to) (each field with its continuation lines), appended to `out`;
// *from becomes `to`. The lines are those the block's scan walked, read
// again only when a line that may be a delimiter needs them (rarely).
void AddDeclared(std::string_view text, size_t* from, size_t to, std::vector<String>& out) {
    for (size_t start = *from; start < to; start = LineEnd(text, start)) {
        if (IsWsp(text[start]) || !IsContentTypeLine(text, start)) {
            continue;
        }
        size_t end = LineEnd(text, start);
        while (end < text.size() && IsWsp(text[end])) {
            end = LineEnd(text, end);
        }
        for (String& b : DeclaredBoundaries(text.substr(start, end - start))) {
            out.push_back(std::move(b));
        }
    }
    *from = to;
}

}  // namespace

HeaderBlockExtent ScanHeaderBlock(std::string_view text, const Node& node, bool isPart) {
    HeaderBlockExtent x;
    // A nested message may begin with its mbox "From " envelope line (a
    // forwarded or bounced mail): its fields follow it.
    size_t envelope = EnvelopeLineEnd(text, node);
    size_t first = envelope > 0 ? envelope : FirstFieldStart(text, nullptr);
    if (!IsFieldLine(text, first)) {
        // No header block: a junk first line (an mbox "From " line) or an
        // empty line. Everything is body; but a body part that begins with
        // its empty line has no fields and its body after it (RFC 2046).
        size_t end = LineEnd(text, 0);
        if (isPart && end > 0 && ContentLength(text, 0, end) == 0) {
            x.hasSeparator = true;
            x.bodyBegin = end;
        }
        return x;
    }
    if (envelope > 0) {
        NodeAccess::report(node, RepairKind::EnvelopeLine, 0);
    } else {
        FirstFieldStart(text, &node);
    }
    bool sawBareCr = false;
    bool sawNul = false;
    // Where the lines not yet read for Content-Type boundaries begin, and
    // the boundaries read: a delimiter line of one of them ends the block.
    size_t pendingFrom = first;
    std::vector<String> declared;
    size_t pos = LineEnd(text, first);
    size_t lineStart = first;
    auto checkLine = [&](size_t b, size_t e) {
        if (sawBareCr && sawNul) {
            return;
        }
        if (!sawBareCr && e > b && text[e - 1] == '\r') {
            sawBareCr = true;
            NodeAccess::report(node, RepairKind::HeaderBareCr, e - 1);
        }
        std::string_view line = text.substr(b, e - b);
        size_t nul = line.find('\0');
        if (!sawNul && nul != std::string_view::npos) {
            sawNul = true;
            NodeAccess::report(node, RepairKind::HeaderNulByte, b + nul);
        }
    };
    checkLine(lineStart, pos);
    while (pos < text.size()) {
        size_t end = LineEnd(text, pos);
        size_t content = ContentLength(text, pos, end);
        if (content == 0) {
            x.headerEnd = pos;
            x.separatorBegin = pos;
            x.bodyBegin = end;
            x.hasSeparator = true;
            return x;
        }
        char c = text[pos];
        if (IsWsp(c) || IsFieldLine(text, pos)) {
            checkLine(pos, end);
            pos = end;
            continue;
        }
        // A delimiter line of the boundary the block declares: the empty
        // line is missing and the first part begins here.
        if (c == '-') {
            AddDeclared(text, &pendingFrom, pos, declared);
            if (IsDelimiterLineOf(text, pos, declared)) {
                NodeAccess::report(node, RepairKind::HeaderBlockUnterminated, pos);
                x.headerEnd = pos;
                x.separatorBegin = pos;
                x.bodyBegin = pos;
                return x;
            }
        }
        // A junk line: a field after it keeps the block going.
        if (end < text.size() && IsFieldLine(text, end)) {
            NodeAccess::report(node, RepairKind::HeaderJunkLine, pos);
            pos = end;
            continue;
        }
        NodeAccess::report(node, RepairKind::HeaderBlockUnterminated, pos);
        x.headerEnd = pos;
        x.separatorBegin = pos;
        x.bodyBegin = pos;
        return x;
    }
    x.headerEnd = text.size();
    x.separatorBegin = text.size();
    x.bodyBegin = text.size();
    return x;
}

void ParseChild(Node& child, Node* parent, TextSlice text) {
    NodeAccess::setParent(child, parent);
    NodeAccess::setText(child, std::move(text));
    child.parse();
    NodeAccess::clearModified(child);
}

}  // namespace parse

const Class& Headers::staticClass() {
    static const Class c(ClassId::Headers, "Headers", &Node::staticClass());
    return c;
}

Headers::Headers() = default;
Headers::~Headers() = default;

// fields = *(field-name ":" unstructured CRLF) with folded continuation
// lines; see the file comment for the junk lines kept as nameless fields.
void Headers::parse() {
    m_fields.clear();
    m_chosenContentType = nullptr;
    m_chosenTransferEncoding = nullptr;
    m_budgetStop = npos;
    std::string_view text = getString();
    // An envelope line before a nested message's fields stays with them,
    // written back as it was.
    size_t envelope = parent() ? parse::EnvelopeLineEnd(text, *parent()) : 0;
    size_t pos = envelope > 0 ? envelope : parse::FirstFieldStart(text, nullptr);
    m_prefix = slice(0, pos);
    // Sized from the block's bytes: an ordinary block's list is made once
    // (a longer one grows as the budget lets its fields in).
    constexpr size_t kReservedFields = 64;
    constexpr size_t kShortestLine = 24;  // a field line is rarely shorter
    m_fields.reserve(std::min(kReservedFields, text.size() / kShortestLine + 1));
    while (pos < text.size()) {
        size_t end = parse::LineEnd(text, pos);
        if (parse::ContentLength(text, pos, end) == 0) {
            pos = end;  // an empty line set by hand: skipped
            continue;
        }
        size_t fieldEnd = end;
        while (fieldEnd < text.size() && parse::IsWsp(text[fieldEnd])) {
            fieldEnd = parse::LineEnd(text, fieldEnd);
        }
        if (!takeBudget(parse::kFieldCost)) {
            fieldEnd = text.size();  // the rest of the block in one field
            m_budgetStop = pos;
        }
        std::unique_ptr<Field> field(new Field(Field::ParsedLater{}));
        parse::ParseChild(*field, this, slice(pos, fieldEnd - pos));
        m_fields.push_back(std::move(field));
        pos = fieldEnd;
    }
    m_chosenContentType = findField("Content-Type");
    m_chosenTransferEncoding = findField("Content-Transfer-Encoding");
}

bool Headers::hasField(std::string_view name) const {
    for (const auto& f : m_fields) {
        if (EqualsNoCase(f->fieldName(), name) &&
            !(f->m_createdEmpty && f->fieldBody().getString().empty() && !f->isModified())) {
            return true;
        }
    }
    return false;
}

Field* Headers::findField(std::string_view name) {
    for (auto& f : m_fields) {
        if (EqualsNoCase(f->fieldName(), name)) {
            return f.get();
        }
    }
    return nullptr;
}

const Field* Headers::findField(std::string_view name) const {
    return const_cast<Headers*>(this)->findField(name);
}

std::unique_ptr<Field> Headers::removeFieldAt(int index) {
    std::unique_ptr<Field> field = NodeAccess::takeChildAt(m_fields, index);
    if (!field) {
        return nullptr;
    }
    if (field.get() == m_chosenContentType) {
        m_chosenContentType = findField("Content-Type");
    }
    if (field.get() == m_chosenTransferEncoding) {
        m_chosenTransferEncoding = findField("Content-Transfer-Encoding");
    }
    setModified();
    return field;
}

void Headers::insertFieldAt(int index, std::unique_ptr<Field> field) {
    if (!field) {
        return;
    }
    NodeAccess::setParent(*field, this);
    size_t at = std::min(static_cast<size_t>(std::max(index, 0)), m_fields.size());
    Field* added = field.get();
    m_fields.insert(m_fields.begin() + static_cast<std::ptrdiff_t>(at), std::move(field));
    if (!m_chosenContentType && EqualsNoCase(added->fieldName(), "Content-Type")) {
        m_chosenContentType = added;
    }
    if (!m_chosenTransferEncoding &&
        EqualsNoCase(added->fieldName(), "Content-Transfer-Encoding")) {
        m_chosenTransferEncoding = added;
    }
    // A new field is written anew by the next assembly.
    added->setModified();
}

void Headers::addField(std::unique_ptr<Field> field) {
    insertFieldAt(numFields(), std::move(field));
}

void Headers::addField(Field* field) {
    addField(std::unique_ptr<Field>(field));
}

Field& Headers::addField(std::string_view name, std::string_view bodyText) {
    auto field = std::make_unique<Field>(name, bodyText);
    Field& ref = *field;
    addField(std::move(field));
    return ref;
}

Field& Headers::findOrCreate(std::string_view name, const Field* chosen) {
    if (chosen) {
        return *const_cast<Field*>(chosen);
    }
    if (Field* f = findField(name)) {
        return *f;
    }
    // A field made only because someone asked for it changes nothing: it is
    // not written while its body stays empty, and asking marks no change.
    auto field = std::make_unique<Field>(name, "");
    field->m_createdEmpty = true;
    NodeAccess::clearModified(*field);
    Field& ref = *field;
    NodeAccess::setParent(ref, this);
    m_fields.push_back(std::move(field));
    if (!m_chosenContentType && EqualsNoCase(name, "Content-Type")) {
        m_chosenContentType = &ref;
    }
    if (!m_chosenTransferEncoding && EqualsNoCase(name, "Content-Transfer-Encoding")) {
        m_chosenTransferEncoding = &ref;
    }
    return ref;
}

namespace {

// The field's body as class T; a body of another class (set by hand) is
// replaced by a T over the same text.
template <class T>
T& BodyAs(Field& field) {
    if (T* body = node_cast<T>(&field.fieldBody())) {
        return *body;
    }
    auto body = std::make_unique<T>();
    T& ref = *body;
    String text = field.fieldBody().text();
    field.setFieldBody(std::move(body));
    ref.setText(text);
    return ref;
}

}  // namespace

MediaType& Headers::contentType() {
    return BodyAs<MediaType>(findOrCreate("Content-Type", m_chosenContentType));
}

TransferEncodingType& Headers::contentTransferEncoding() {
    return BodyAs<TransferEncodingType>(
        findOrCreate("Content-Transfer-Encoding", m_chosenTransferEncoding));
}

DispositionType& Headers::contentDisposition() {
    return BodyAs<DispositionType>(findOrCreate("Content-Disposition", nullptr));
}

Text& Headers::subject() {
    return BodyAs<Text>(findOrCreate("Subject", nullptr));
}

FieldBody& Headers::fieldBody(std::string_view name) {
    return findOrCreate(name, nullptr).fieldBody();
}

const Field* Headers::chosenContentType() const {
    return m_chosenContentType;
}
const MediaType* Headers::chosenMediaType() const {
    return m_chosenContentType ? node_cast<MediaType>(&m_chosenContentType->fieldBody()) : nullptr;
}
const Field* Headers::chosenTransferEncoding() const {
    return m_chosenTransferEncoding;
}

void Headers::assembleChildren() {
    for (auto& f : m_fields) {
        f->assemble();
    }
}

void Headers::writeChildren(String& out) const {
    // A byte order mark or white space before the first field stays: without
    // it the first line would read differently.
    out.append(m_prefix.view());
    for (const auto& f : m_fields) {
        if (f->m_createdEmpty) {
            String body;
            f->fieldBody().writeTo(body);
            if (body.empty()) {
                continue;
            }
        }
        f->writeTo(out);
        // An unchanged field keeps its own line end (CR LF, LF or bare CR).
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') {
            out += currentSettings().lineEnd();
        }
    }
}

}  // namespace mime
