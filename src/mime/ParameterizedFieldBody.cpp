// Parameter lists and their RFC 2231 forms.
//
// Lenient on purpose:
// - parameters are split at ';' outside quoted strings; a quote that never
//   closes is an ordinary byte for the split, so the parameters after it are
//   still read; empty elements (";;") are skipped;
// - RFC 2231 sections are joined in section order even when some are
//   missing or repeated (reported); a '%' not followed by two hex digits is
//   kept as it stands;
// - the extended form (name* or sections) wins over a plain name= of the
//   same name, as in readers that know RFC 2231.
#include "mime/ParameterizedFieldBody.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "mime/Base64.h"
#include "mime/HexDigits.h"
#include "mime/Parameter.h"
#include "mime/ParseSupport.h"

namespace mime {

namespace {

String PercentDecode(std::string_view text, bool* malformed) {
    String out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
            hexDigitValue(text[i + 2]) >= 0) {
            out.push_back(
                static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2])));
            i += 2;
        } else {
            if (text[i] == '%') {
                *malformed = true;
            }
            out.push_back(text[i]);
        }
    }
    return out;
}

// `present` tells an extended value that is empty from no extended value at all. `bytes` is
// percent-decoded but still in `charset`, and stays usable when `malformed` is set.
struct ExtendedValue {
    bool present = false;
    String charset;
    String bytes;
    bool malformed = false;
};

// ext-value = [charset] "'" [language] "'" ext-octets, possibly in sections
// name*0*=, name*1=, ... (RFC 2231 sections 3 and 4).
ExtendedValue JoinExtended(const std::vector<const Parameter*>& params) {
    ExtendedValue out;
    // The map puts sections in numeric order, whatever order they were written in.
    std::map<int, const Parameter*> sections;
    const Parameter* single = nullptr;
    for (const Parameter* p : params) {
        int n = p->section();
        if (n >= 0) {
            // emplace keeps the entry already there, so of two sections with one number the first
            // written counts.
            if (!sections.emplace(n, p).second) {
                out.malformed = true;
            }
        } else if (p->isExtended() && !single) {
            // The first "name*" is kept; it is used only when there are no numbered sections.
            single = p;
        }
    }
    // Takes the charset off the front and returns the rest; the language between the apostrophes
    // is dropped. "utf-8''a%20b" sets the charset to "utf-8" and returns "a%20b". With fewer than
    // two apostrophes the whole text is value and the charset stays empty.
    auto splitCharset = [&](std::string_view v) -> std::string_view {
        size_t q1 = v.find('\'');
        size_t q2 = q1 == std::string_view::npos ? q1 : v.find('\'', q1 + 1);
        if (q2 == std::string_view::npos) {
            return v;
        }
        out.charset = String(v.substr(0, q1));
        return v.substr(q2 + 1);
    };
    if (!sections.empty()) {
        out.present = true;
        int expected = 0;
        for (const auto& [n, p] : sections) {
            // Numbering must start at 0 and have no gaps: sections 0 and 2, or 1 alone, are still
            // joined but flagged.
            if (n != expected) {
                out.malformed = true;
            }
            expected = n + 1;
            std::string_view v = p->value();
            if (p->isExtended()) {
                // Only the lowest section present can carry the charset prefix; apostrophes in
                // later sections are data.
                if (n == sections.begin()->first) {
                    v = splitCharset(v);
                }
                out.bytes += PercentDecode(v, &out.malformed);
            } else {
                // A section without the final '*' is literal, so a '%' in it is kept and is no
                // error.
                out.bytes += String(v);
            }
        }
    } else if (single) {
        out.present = true;
        out.bytes = PercentDecode(splitCharset(single->value()), &out.malformed);
    }
    return out;
}

}  // namespace

const Class& ParameterizedFieldBody::staticClass() {
    static const Class c(ClassId::ParameterizedFieldBody, "ParameterizedFieldBody",
                         &FieldBody::staticClass());
    return c;
}

ParameterizedFieldBody::ParameterizedFieldBody() = default;
ParameterizedFieldBody::~ParameterizedFieldBody() = default;

void ParameterizedFieldBody::addParameter(std::unique_ptr<Parameter> parameter) {
    if (!parameter) {
        return;
    }
    // The parent link is what ties the parameter to this body; a null parameter leaves the body
    // unchanged and unmodified.
    NodeAccess::setParent(*parameter, this);
    m_parameters.push_back(std::move(parameter));
    setModified();
}

// Takes ownership at once, so the pointer must come from `new` and the caller must not delete it.
void ParameterizedFieldBody::addParameter(Parameter* parameter) {
    addParameter(std::unique_ptr<Parameter>(parameter));
}

std::unique_ptr<Parameter> ParameterizedFieldBody::removeParameterAt(int index) {
    std::unique_ptr<Parameter> p = NodeAccess::takeChildAt(m_parameters, index);
    if (p) {
        setModified();
    }
    return p;
}

bool ParameterizedFieldBody::hasParameter(std::string_view name) const {
    for (const auto& p : m_parameters) {
        if (EqualsNoCase(p->baseName(), name)) {
            return true;
        }
    }
    return false;
}

String ParameterizedFieldBody::parameterValue(std::string_view name) const {
    std::vector<const Parameter*> named;
    const Parameter* plain = nullptr;
    for (const auto& p : m_parameters) {
        if (!EqualsNoCase(p->baseName(), name)) {
            continue;
        }
        named.push_back(p.get());
        if (!plain && p->section() < 0 && !p->isExtended()) {
            plain = p.get();
        }
    }
    ExtendedValue ext = JoinExtended(named);
    if (ext.present) {
        if (ext.charset.empty()) {
            return ext.bytes;
        }
        return "=?" + ext.charset + "?B?" + base64OneLine(ext.bytes) + "?=";
    }
    return plain ? plain->value() : String();
}

std::vector<String> ParameterizedFieldBody::parameterValues(std::string_view name) const {
    std::vector<String> out;
    // One plain parameter of the name (a boundary nearly always): its value
    // as read and as written, without the lists the general case builds.
    const Parameter* only = nullptr;
    size_t count = 0;
    for (const auto& p : m_parameters) {
        if (EqualsNoCase(p->baseName(), name)) {
            only = p.get();
            ++count;
        }
    }
    if (count == 0) {
        return out;
    }
    if (count == 1 && only->section() < 0 && !only->isExtended()) {
        out.reserve(2);
        out.push_back(only->value());
        std::string_view written;
        if (parse::UnquotedInPlace(only->writtenView(), &written)) {
            if (written != out[0]) {
                out.emplace_back(written);
            }
        } else if (String w = parse::Unquote(only->writtenView(), true); w != out[0]) {
            out.push_back(std::move(w));
        }
        return out;
    }
    std::vector<const Parameter*> named;
    for (const auto& p : m_parameters) {
        if (EqualsNoCase(p->baseName(), name)) {
            named.push_back(p.get());
        }
    }
    ExtendedValue ext = JoinExtended(named);
    if (ext.present && !ext.bytes.empty()) {
        out.push_back(ext.bytes);
    }
    std::unordered_set<String> seen(out.begin(), out.end());
    for (const Parameter* p : named) {
        if (p->section() < 0 && !p->isExtended()) {
            // The value as the parameter reads it, and as written (folds and
            // text after the closing quote kept) for the normalised forms.
            for (String v : {p->value(), parse::Unquote(p->writtenValue(), true)}) {
                if (seen.insert(v).second) {
                    out.push_back(std::move(v));
                }
            }
        }
    }
    return out;
}

void ParameterizedFieldBody::setParameter(std::string_view name, std::string_view value) {
    for (size_t i = 0; i < m_parameters.size();) {
        if (EqualsNoCase(m_parameters[i]->baseName(), name)) {
            m_parameters.erase(m_parameters.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    addParameter(std::make_unique<Parameter>(name, value));
}

// parameters = *(";" [CFWS] parameter [CFWS])
void ParameterizedFieldBody::parseParameters(size_t from) {
    m_parameters.clear();
    std::string_view text = getString();
    size_t pos = from;
    bool reportedDuplicate = false;
    bool unclosed = false;  // a quote found no closing quote before the end
    // By lower-cased base name, to find duplicates and RFC 2231 groups in
    // time proportional to the number of parameters.
    std::map<String, std::vector<const Parameter*>> byName;
    // The first parameter waits outside the table until a second one comes:
    // most fields have one, which can have no duplicate.
    const Parameter* single = nullptr;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ';' || parse::IsSpace(text[pos]))) {
            ++pos;
        }
        if (pos >= text.size()) {
            break;
        }
        size_t begin = pos;
        while (pos < text.size() && text[pos] != ';') {
            if (text[pos] == '"' && !unclosed) {
                size_t end = parse::QuotedEnd(text, pos);
                if (end != std::string_view::npos) {
                    pos = end;
                    continue;
                }
                // No later quote closes either: the search from it would
                // resume where this one was in step, so it is made once.
                unclosed = true;
            }
            ++pos;
        }
        std::string_view item = parse::Trim(text.substr(begin, pos - begin));
        if (item.empty()) {
            continue;
        }
        if (!takeBudget(parse::kItemCost)) {
            break;
        }
        auto p = std::make_unique<Parameter>();
        parse::ParseChild(*p, this, slice(begin, item.size()));
        if (p->attribute().empty()) {
            continue;
        }
        if (m_parameters.empty()) {
            single = p.get();
            m_parameters.push_back(std::move(p));
            continue;
        }
        if (single != nullptr) {
            byName[lowerCased(single->baseName())].push_back(single);
            single = nullptr;
        }
        auto& group = byName[lowerCased(p->baseName())];
        if (!reportedDuplicate && p->section() < 0) {
            for (const Parameter* q : group) {
                if (EqualsNoCase(q->attribute(), p->attribute())) {
                    reportedDuplicate = true;
                    report(RepairKind::ParameterDuplicate, begin);
                    break;
                }
            }
        }
        group.push_back(p.get());
        m_parameters.push_back(std::move(p));
    }
    if (single != nullptr) {
        if ((single->section() >= 0 || single->isExtended()) &&
            JoinExtended(std::vector<const Parameter*>{single}).malformed) {
            report(RepairKind::Rfc2231Malformed, 0);
        }
        return;
    }
    for (const auto& [name, group] : byName) {
        bool extended = false;
        for (const Parameter* p : group) {
            extended = extended || p->section() >= 0 || p->isExtended();
        }
        if (extended && JoinExtended(group).malformed) {
            report(RepairKind::Rfc2231Malformed, 0);
            break;
        }
    }
}

void ParameterizedFieldBody::writeParameters(String& out) const {
    // Every parameter is written anew, also an unchanged one: a parameter as
    // written may hold an unbalanced quote that would swallow the ones after it.
    for (const auto& p : m_parameters) {
        String text;
        p->writeNormalised(text);
        // The separator is written only with a parameter behind it, as writeNormalised() gives
        // nothing for a name that is empty or no token.
        if (!text.empty()) {
            out += "; ";
            out += text;
        }
    }
}

void ParameterizedFieldBody::assembleChildren() {
    for (auto& p : m_parameters) {
        p->assemble();
    }
}

}  // namespace mime
