// Content-Type field bodies.
//
// Lenient on purpose: comments and white space may stand anywhere around the
// type, the '/' and the subtype; a missing subtype is empty; a type without
// '/' followed by parameters still gives its parameters; text between the
// subtype and the first ';' is dropped.
#include "mime/MediaType.h"

#include <atomic>

#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/Entity.h"
#include "mime/Field.h"
#include "mime/Headers.h"
#include "mime/HexDigits.h"
#include "mime/Parameter.h"
#include "mime/ParseSupport.h"
#include "mime/RebuiltBoundary.h"

namespace mime {

namespace {

// Shared by all threads; the atomic increment gives two simultaneous callers different numbers.
std::atomic<unsigned> g_boundaryCounter{0};

String Hex(unsigned long long v, int digits) {
    String out(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        out[static_cast<size_t>(i)] = kUpperHexDigits[v & 15];
        v >>= 4;
    }
    return out;
}

}  // namespace

const Class& MediaType::staticClass() {
    static const Class c(ClassId::MediaType, "MediaType", &ParameterizedFieldBody::staticClass());
    return c;
}

MediaType::MediaType() = default;

MediaType::MediaType(std::string_view type, std::string_view subtype)
    : m_type(type), m_subtype(subtype) {
    // The new node has no text yet; without the mark Node::assemble() would return early and leave
    // it empty.
    NodeAccess::markModified(*this);
}

MediaType::~MediaType() = default;

MediaType::Type MediaType::typeAsEnum() const {
    static const struct {
        const char* name;
        Type type;
    } kTypes[] = {{"text", TEXT},       {"multipart", MULTIPART},
                  {"message", MESSAGE}, {"application", APPLICATION},
                  {"image", IMAGE},     {"audio", AUDIO},
                  {"video", VIDEO},     {"model", MODEL},
                  {"font", FONT}};
    if (m_type.empty()) {
        return NULL_TYPE;
    }
    for (const auto& t : kTypes) {
        if (EqualsNoCase(m_type, t.name)) {
            return t.type;
        }
    }
    return OTHER;
}

void MediaType::setType(std::string_view type) {
    m_type = String(type);
    setModified();
}

void MediaType::setSubtype(std::string_view subtype) {
    m_subtype = String(subtype);
    setModified();
}

void MediaType::fromEnum(int type) {
    // Indexed by the enumeration value, so the order must match Type: 2 is MULTIPART and gives
    // "multipart". NULL_TYPE, OTHER and values outside the enumeration leave the type as it is.
    static const char* kNames[] = {"",      "text",  "multipart", "message", "application",
                                   "image", "audio", "video",     "model",   "font"};
    if (type > NULL_TYPE && type < OTHER) {
        setType(kNames[type]);
    }
}

void MediaType::setBoundary(std::string_view boundary) {
    setParameter("boundary", boundary);
}

// Climbs from this field body to its field, header block and entity. If one of these links is
// absent, there is no body to search and the first candidate is taken.
void MediaType::createBoundary(int level) {
    const Field* field = node_cast<Field>(parent());
    const Headers* headers = field ? node_cast<Headers>(field->parent()) : nullptr;
    const Entity* entity = headers ? node_cast<Entity>(headers->parent()) : nullptr;
    for (int attempt = 0;; ++attempt) {
        unsigned n = ++g_boundaryCounter;
        unsigned long long mix = (static_cast<unsigned long long>(n) * 0x9E3779B97F4A7C15ull) ^
                                 reinterpret_cast<unsigned long long>(this) ^
                                 (static_cast<unsigned long long>(attempt) << 40);
        String boundary =
            "----=_Part_" + std::to_string(level) + "_" + Hex(n, 8) + "." + Hex(mix, 16);
        // Each rejected candidate is followed by one with a new counter value. After 100
        // rejections the next is taken without a search, which bounds the loop.
        if (!entity || attempt >= 100 || !parse::BoundaryOccursIn(entity->body(), boundary)) {
            setBoundary(boundary);
            return;
        }
    }
}

bool MediaType::boundaryOccursIn(const Node& node, std::string_view boundary) {
    if (boundary.empty()) {
        return false;
    }
    return node.writtenContains("--" + String(boundary));
}

// content := type "/" subtype *(";" parameter)
void MediaType::parse() {
    std::string_view text = getString();
    clearParameters();
    m_type.clear();
    m_subtype.clear();
    size_t pos = parse::SkipCfws(text, 0);
    size_t end = parse::TokenEnd(text, pos, true);
    m_type = String(text.substr(pos, end - pos));
    pos = parse::SkipCfws(text, end);
    if (pos < text.size() && text[pos] == '/') {
        pos = parse::SkipCfws(text, pos + 1);
        end = parse::TokenEnd(text, pos);
        m_subtype = String(text.substr(pos, end - pos));
        pos = end;
    }
    size_t semicolon = text.find(';', pos);
    if (semicolon != std::string_view::npos) {
        parseParameters(semicolon);
    }
}

void MediaType::writeChildren(String& out) const {
    out += m_type;
    // Without a subtype the '/' is left out too, so a bare "text" is written as "text".
    if (!m_subtype.empty()) {
        out += '/';
        out += m_subtype;
    }
    writeParameters(out);
}

}  // namespace mime
