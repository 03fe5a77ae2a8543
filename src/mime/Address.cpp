// Mailboxes and groups (RFC 5322 section 3.4 with the obsolete forms of 4.4).
//
// Lenient on purpose, so that every address a reader shows is seen:
// - a mailbox without '<' may still have a display name before its
//   bare-address ("John a@b.c"); one without '@' is a local part alone;
// - an obsolete route ("<@a,@b:c@d>", also without the brackets) is kept
//   apart from the address;
// - a bare address's domain may have blanks around its dots (obs-domain);
// - specials in a display name before '<' ("jane@home <j@x>") stay in it;
// - an unclosed '<' ends at the end of the mailbox (reported); unclosed
//   quotes and comments are text (reported);
// - the display name is the phrase as written without quotes and comments,
//   encoded words left encoded; local part and domain are the tokens as
//   written without white space and comments.
#include "mime/Address.h"

#include <algorithm>

#include "mime/AddressLexer.h"
#include "mime/AddressList.h"
#include "mime/ParseSupport.h"

namespace mime {

namespace {

using parse::AddressToken;

bool IsWord(const AddressToken& t) {
    return t.kind == AddressToken::Atom || t.kind == AddressToken::Quoted ||
           t.kind == AddressToken::Literal;
}

// Appends parse::Unfold(text) (its CR and LF dropped) without a copy of
// its own.
void AppendUnfolded(String& out, std::string_view text) {
    size_t p = 0;
    while (p < text.size()) {
        size_t brk = text.find_first_of("\r\n", p);
        if (brk == std::string_view::npos) {
            out.append(text.substr(p));
            return;
        }
        out.append(text.substr(p, brk - p));
        p = brk + 1;
    }
}

// phrase = 1*word, words joined by one space where the text had a gap.
// With `keepSpecials` the specials stay as written: a display name before
// '<' such as "jane@home" is shown by readers as it stands.
String Phrase(std::string_view text, const std::vector<AddressToken>& tokens, size_t from,
              size_t to, bool keepSpecials = false) {
    String out;
    for (size_t k = from; k < to; ++k) {
        const AddressToken& t = tokens[k];
        if (t.kind == AddressToken::Special && t.special != '.' && !keepSpecials) {
            continue;
        }
        if (!out.empty() && t.gapBefore) {
            out += ' ';
        }
        std::string_view raw = text.substr(t.begin, t.end - t.begin);
        if (t.kind == AddressToken::Quoted) {
            out += parse::Unquote(raw);
        } else {
            AppendUnfolded(out, raw);
        }
    }
    return out;
}

// The tokens joined as written, without gaps (local part, domain).
String Joined(std::string_view text, const std::vector<AddressToken>& tokens, size_t from,
              size_t to) {
    String out;
    if (from < to) {
        out.reserve(tokens[to - 1].end - tokens[from].begin);
    }
    for (size_t k = from; k < to; ++k) {
        AppendUnfolded(out, text.substr(tokens[k].begin, tokens[k].end - tokens[k].begin));
    }
    return out;
}

// obs-route = obs-domain-list ":" at tokens[*specBegin] (an '@' first): the
// route is taken into *route and *specBegin moves past its ':'. Without a
// ':' before specEnd nothing is taken.
void TakeRoute(std::string_view text, const std::vector<AddressToken>& tokens, size_t* specBegin,
               size_t specEnd, String* route) {
    if (*specBegin >= specEnd || tokens[*specBegin].kind != AddressToken::Special ||
        tokens[*specBegin].special != '@') {
        return;
    }
    for (size_t k = *specBegin; k < specEnd; ++k) {
        if (tokens[k].kind == AddressToken::Special && tokens[k].special == ':') {
            *route = Joined(text, tokens, *specBegin, k);
            *specBegin = k + 1;
            return;
        }
    }
}

bool StartsWithDot(std::string_view text, const AddressToken& t) {
    return t.kind == AddressToken::Atom && t.end > t.begin && text[t.begin] == '.';
}

bool EndsWithDot(std::string_view text, const AddressToken& t) {
    return t.kind == AddressToken::Atom && t.end > t.begin && text[t.end - 1] == '.';
}

bool NeedsQuotes(std::string_view phrase) {
    for (char c : phrase) {
        if (std::string_view("()<>[]:;@\\,.\"").find(c) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

const Class& Address::staticClass() {
    static const Class c(ClassId::Address, "Address", &FieldBody::staticClass());
    return c;
}

Address::Address() = default;
Address::~Address() = default;

const Class& Mailbox::staticClass() {
    static const Class c(ClassId::Mailbox, "Mailbox", &Address::staticClass());
    return c;
}

Mailbox::Mailbox() = default;
Mailbox::~Mailbox() = default;

void Mailbox::setDisplayName(std::string_view name) {
    m_displayName = String(name);
    setModified();
}

void Mailbox::setLocalPart(std::string_view localPart) {
    m_localPart = String(localPart);
    setModified();
}

void Mailbox::setDomain(std::string_view domain) {
    m_domain = String(domain);
    setModified();
}

// mailbox = name-addr / bare-address
// angle-addr = [CFWS] "<" [obs-route] bare-address ">" [CFWS]
// bare-address = local-part "@" domain
void Mailbox::parse() {
    m_displayName.clear();
    m_localPart.clear();
    m_domain.clear();
    m_route.clear();
    std::string_view text = getString();
    bool unbalanced = false;
    std::vector<AddressToken> tokens = parse::LexAddress(text, &unbalanced);
    if (unbalanced) {
        report(RepairKind::QuoteUnbalanced, 0);
    }
    size_t n = tokens.size();
    size_t open = n;
    for (size_t k = 0; k < n; ++k) {
        if (tokens[k].kind == AddressToken::Special && tokens[k].special == '<') {
            open = k;
            break;
        }
    }
    size_t specBegin = 0;
    size_t specEnd = n;
    if (open < n) {
        m_displayName = Phrase(text, tokens, 0, open, true);
        size_t close = n;
        for (size_t k = open + 1; k < n; ++k) {
            if (tokens[k].kind == AddressToken::Special && tokens[k].special == '>') {
                close = k;
                break;
            }
        }
        if (close == n) {
            report(RepairKind::AngleUnbalanced, tokens[open].begin);
        }
        specBegin = open + 1;
        specEnd = close;
        TakeRoute(text, tokens, &specBegin, specEnd, &m_route);
    }
    if (open == n) {
        // An obsolete route without angle brackets ("@relay:bob@host"): the
        // address is what follows the route, as inside brackets.
        TakeRoute(text, tokens, &specBegin, specEnd, &m_route);
    }
    size_t at = specEnd;
    for (size_t k = specBegin; k < specEnd; ++k) {
        if (tokens[k].kind == AddressToken::Special && tokens[k].special == '@') {
            at = k;
        }
    }
    if (at == specEnd) {
        // No '@': a local part alone (obsolete, or a name used as address).
        m_localPart = Joined(text, tokens, specBegin, specEnd);
        if (open == n) {
            m_localPart = Phrase(text, tokens, specBegin, specEnd);
        }
        return;
    }
    size_t localBegin = specBegin;
    size_t domainEnd = specEnd;
    if (open == n) {
        // bare-address without angle brackets: the words joined to the '@'
        // without a gap are the local part; earlier words are a name.
        localBegin = at;
        while (localBegin > specBegin && IsWord(tokens[localBegin - 1]) &&
               (localBegin == at || !tokens[localBegin].gapBefore)) {
            --localBegin;
        }
        // obs-domain = atom *("." atom), with CFWS around the dots: a word
        // next to a dot belongs to the domain across blanks too.
        domainEnd = at + 1;
        while (domainEnd < specEnd && IsWord(tokens[domainEnd]) &&
               (domainEnd == at + 1 || !tokens[domainEnd].gapBefore ||
                EndsWithDot(text, tokens[domainEnd - 1]) ||
                StartsWithDot(text, tokens[domainEnd]))) {
            ++domainEnd;
        }
        m_displayName = Phrase(text, tokens, specBegin, localBegin);
    }
    m_localPart = Joined(text, tokens, localBegin, at);
    m_domain = Joined(text, tokens, at + 1, domainEnd);
}

void Mailbox::writeChildren(String& out) const {
    String address = m_localPart;
    if (!m_domain.empty()) {
        address += '@';
        address += m_domain;
    }
    if (m_displayName.empty()) {
        out += address;
        return;
    }
    if (NeedsQuotes(m_displayName)) {
        out += '"';
        for (char c : m_displayName) {
            if (c == '"' || c == '\\') {
                out += '\\';
            }
            out += c;
        }
        out += '"';
    } else {
        out += m_displayName;
    }
    out += " <";
    out += address;
    out += '>';
}

const Class& Group::staticClass() {
    static const Class c(ClassId::Group, "Group", &Address::staticClass());
    return c;
}

Group::Group() : m_mailboxes(std::make_unique<MailboxList>()) {
    NodeAccess::setParent(*m_mailboxes, this);
}

Group::~Group() = default;

void Group::setGroupName(std::string_view name) {
    m_name = String(name);
    setModified();
}

// group = display-name ":" [group-list] ";" [CFWS]
void Group::parse() {
    std::string_view text = getString();
    m_name.clear();
    m_mailboxes = std::make_unique<MailboxList>();
    std::vector<parse::AddressItem> items = parse::SplitAddressList(text, true);
    if (items.empty() || !items.front().group) {
        parse::ParseChild(*m_mailboxes, this, slice(0, text.size()));
        return;
    }
    const parse::AddressItem& g = items.front();
    bool unbalanced = false;
    std::string_view nameText = text.substr(g.begin, g.colon - g.begin);
    std::vector<AddressToken> tokens = parse::LexAddress(nameText, &unbalanced);
    m_name = Phrase(nameText, tokens, 0, tokens.size());
    size_t membersBegin = g.colon + 1;
    size_t membersEnd = std::max(g.membersEnd, membersBegin);
    parse::ParseChild(*m_mailboxes, this, slice(membersBegin, membersEnd - membersBegin));
}

void Group::assembleChildren() {
    m_mailboxes->assemble();
}

void Group::writeChildren(String& out) const {
    out += m_name;
    out += ':';
    String members;
    m_mailboxes->writeTo(members);
    if (!members.empty()) {
        out += ' ';
        out += members;
    }
    out += ';';
}

}  // namespace mime
