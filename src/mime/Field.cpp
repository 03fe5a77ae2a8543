// One header field: name, colon, field body, line end.
//
// Lenient on purpose: a line without a colon is a nameless field whose body
// is the whole line (kept so that its bytes survive); white space before the
// colon is allowed. A field written anew has its line breaks made into
// folds and is folded so that no line is longer than 998 bytes, and a line
// break in a new body can never start a new field.
#include "mime/Field.h"

#include "mime/AddressList.h"
#include "mime/DateTime.h"
#include "mime/DispositionType.h"
#include "mime/FieldBody.h"
#include "mime/Library.h"
#include "mime/MediaType.h"
#include "mime/ParseSupport.h"
#include "mime/Text.h"
#include "mime/TransferEncodingType.h"

namespace mime {

namespace {

constexpr size_t kMaxLine = 998;

// Appends `body` as the body of a field written anew: every line break
// becomes the library's line end followed by white space (so that no new
// field and no empty line can start inside it), and a line longer than the
// limit is folded at its last white space before the limit, or cut there
// when it has none. `column` is the length of the line written so far.
void AppendFolded(String& out, std::string_view body, size_t column) {
    const Settings settings = currentSettings();
    const std::string_view eol = settings.lineEnd();
    size_t lineStart = out.size() - column;
    size_t lastSpace = String::npos;
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
                ++i;
            }
            // Trailing line breaks are dropped; others become folds.
            if (i + 1 >= body.size()) {
                break;
            }
            out += eol;
            lineStart = out.size();
            lastSpace = String::npos;
            if (!parse::IsWsp(body[i + 1])) {
                out.push_back(' ');
            }
            continue;
        }
        if (out.size() - lineStart >= kMaxLine) {
            if (lastSpace != String::npos && lastSpace > lineStart) {
                out.insert(lastSpace, eol);
                lineStart = lastSpace + eol.size();
            } else {
                out += eol;
                out.push_back(' ');
                lineStart = out.size() - 1;
            }
            lastSpace = String::npos;
        }
        if (parse::IsWsp(c)) {
            lastSpace = out.size();
        }
        out.push_back(c);
    }
}

}  // namespace

const Class& Field::staticClass() {
    static const Class c(ClassId::Field, "Field", &Node::staticClass());
    return c;
}

Field::Field() : m_body(std::make_unique<Unstructured>()) {
    NodeAccess::setParent(*m_body, this);
}

Field::Field(std::string_view name, std::string_view bodyText)
    : m_name(name), m_body(NewFieldBody(name)) {
    NodeAccess::setParent(*m_body, this);
    parse::ParseChild(*m_body, this, TextSlice::Own(String(bodyText)));
    NodeAccess::markModified(*this);
}

Field::Field(ParsedLater) {}

Field::~Field() = default;

const String& Field::fieldName() const {
    return m_name;
}

void Field::setFieldName(std::string_view name) {
    m_name = String(name);
    setModified();
}

void Field::setFieldBody(std::unique_ptr<FieldBody> body) {
    if (!body) {
        return;
    }
    m_body = std::move(body);
    NodeAccess::setParent(*m_body, this);
    setModified();
}

namespace {

enum class BodyKind { Text, MailboxList, Mailbox, AddressList, DateTime, MediaType, Encoding, Disposition };

struct KnownName {
    std::string_view lower;  // the name in lower case
    BodyKind kind;
};

// The fields whose bodies have a structure of their own; every other field
// is unstructured.
constexpr KnownName kKnownNames[] = {
    {"subject", BodyKind::Text},
    {"comments", BodyKind::Text},
    {"from", BodyKind::MailboxList},
    {"resent-from", BodyKind::MailboxList},
    {"sender", BodyKind::Mailbox},
    {"resent-sender", BodyKind::Mailbox},
    {"to", BodyKind::AddressList},
    {"cc", BodyKind::AddressList},
    {"bcc", BodyKind::AddressList},
    {"reply-to", BodyKind::AddressList},
    {"resent-to", BodyKind::AddressList},
    {"resent-cc", BodyKind::AddressList},
    {"resent-bcc", BodyKind::AddressList},
    {"resent-reply-to", BodyKind::AddressList},
    {"date", BodyKind::DateTime},
    {"resent-date", BodyKind::DateTime},
    {"content-type", BodyKind::MediaType},
    {"content-transfer-encoding", BodyKind::Encoding},
    {"content-disposition", BodyKind::Disposition},
};

// EqualsNoCase against a name already in lower case: half the folding.
bool IsLowerName(std::string_view name, std::string_view lower) {
    if (name.size() != lower.size()) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        if (toLowerAscii(name[i]) != lower[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<FieldBody> Field::NewFieldBody(std::string_view name) {
    // Every known name begins with one of these letters: any other name
    // (most of a mail's Received, Message-ID, X- fields...) is unstructured
    // without a compare.
    const char first = name.empty() ? '\0' : toLowerAscii(name[0]);
    if (first != 's' && first != 'c' && first != 'f' && first != 'r' && first != 't' &&
        first != 'b' && first != 'd') {
        return std::make_unique<Unstructured>();
    }
    for (const KnownName& known : kKnownNames) {
        if (known.lower[0] != first || !IsLowerName(name, known.lower)) {
            continue;
        }
        switch (known.kind) {
            case BodyKind::Text:
                return std::make_unique<Text>();
            case BodyKind::MailboxList:
                return std::make_unique<MailboxList>();
            case BodyKind::Mailbox:
                return std::make_unique<Mailbox>();
            case BodyKind::AddressList:
                return std::make_unique<AddressList>();
            case BodyKind::DateTime:
                return std::make_unique<DateTime>();
            case BodyKind::MediaType:
                return std::make_unique<MediaType>();
            case BodyKind::Encoding:
                return std::make_unique<TransferEncodingType>();
            case BodyKind::Disposition:
                return std::make_unique<DispositionType>();
        }
    }
    return std::make_unique<Unstructured>();
}

// field = field-name [WSP] ":" [WSP] field-body CRLF (folding inside)
void Field::parse() {
    std::string_view text = getString();
    size_t colon = text.find(':');
    size_t lineEnd = parse::LineEnd(text, 0);
    size_t bodyBegin = 0;
    if (colon == std::string_view::npos || colon >= lineEnd || !parse::IsFieldLine(text, 0)) {
        m_name.clear();
        bodyBegin = 0;
    } else {
        size_t nameEnd = colon;
        while (nameEnd > 0 && parse::IsWsp(text[nameEnd - 1])) {
            --nameEnd;
        }
        m_name = String(text.substr(0, nameEnd));
        bodyBegin = colon + 1;
        // Leading white space, folds included, is not part of the body.
        while (bodyBegin < text.size()) {
            char c = text[bodyBegin];
            if (parse::IsWsp(c)) {
                ++bodyBegin;
            } else if ((c == '\r' || c == '\n') && bodyBegin + 2 < text.size()) {
                size_t next = parse::LineEnd(text, bodyBegin);
                if (next < text.size() && parse::IsWsp(text[next])) {
                    bodyBegin = next;
                } else {
                    break;
                }
            } else {
                break;
            }
        }
    }
    size_t bodyEnd = text.size();
    if (bodyEnd > bodyBegin && text[bodyEnd - 1] == '\n') {
        --bodyEnd;
    }
    if (bodyEnd > bodyBegin && text[bodyEnd - 1] == '\r') {
        --bodyEnd;  // CR LF, or a bare CR line end
    }
    if (bodyEnd < bodyBegin) {
        bodyEnd = bodyBegin;
    }
    m_body = NewFieldBody(m_name);
    parse::ParseChild(*m_body, this, slice(bodyBegin, bodyEnd - bodyBegin));
}

void Field::assembleChildren() {
    m_body->assemble();
}

void Field::writeChildren(String& out) const {
    size_t start = out.size();
    out += m_name;
    out += ": ";
    String body;
    m_body->writeTo(body);
    AppendFolded(out, body, out.size() - start);
    out += currentSettings().lineEnd();
}

}  // namespace mime
