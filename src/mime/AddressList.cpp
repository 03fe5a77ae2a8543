// Address lists and mailbox lists.
//
// Lenient on purpose: empty elements (",,") are skipped; ';' outside a group
// separates like ','; a group in a mailbox list (From) gives its members, so
// that none is lost; a group without its ';' ends at the end of the field
// (so "undisclosed-recipients:" is an empty group).
#include "mime/AddressList.h"

#include "mime/AddressLexer.h"
#include "mime/Library.h"
#include "mime/ParseSupport.h"

namespace mime {

namespace {

// A route does not count: "<>" and "<@a:>" both leave the three fields empty, so the parsers below
// drop them.
bool IsEmpty(const Mailbox& m) {
    return m.localPart().empty() && m.domain().empty() && m.encodedDisplayName().empty();
}

// Each item is written to a scratch string first, because only its text shows whether it needs a
// separator. An item that writes nothing leaves no stray ", " and does not use up the first place.
template <class List>
void WriteList(const List& items, String& out) {
    bool first = true;
    for (const auto& item : items) {
        String text;
        item->writeTo(text);
        if (text.empty()) {
            continue;
        }
        if (!first) {
            out += ", ";
        }
        out += text;
        first = false;
    }
}

}  // namespace

const Class& MailboxList::staticClass() {
    static const Class c(ClassId::MailboxList, "MailboxList", &FieldBody::staticClass());
    return c;
}

MailboxList::MailboxList() = default;
MailboxList::~MailboxList() = default;

// Takes ownership; null is ignored. The pointer is empty after the move into the vector, so the
// parent link and the modified mark are set before it.
void MailboxList::addMailbox(std::unique_ptr<Mailbox> mailbox) {
    if (!mailbox) {
        return;
    }
    NodeAccess::setParent(*mailbox, this);
    mailbox->setModified();
    m_mailboxes.push_back(std::move(mailbox));
    setModified();
}

std::unique_ptr<Mailbox> MailboxList::removeMailboxAt(int index) {
    std::unique_ptr<Mailbox> m = NodeAccess::takeChildAt(m_mailboxes, index);
    if (m) {
        setModified();
    }
    return m;
}

// Rebuilds the list from the text, so references from mailboxAt() do not survive a new parse.
void MailboxList::parse() {
    m_mailboxes.clear();
    std::string_view text = getString();
    for (const parse::AddressItem& item : parse::SplitAddressList(text, true)) {
        // Charged once per top-level element, a group counting as one; on refusal the mailboxes
        // read so far stay.
        if (!takeBudget(parse::kItemCost)) {
            break;
        }
        size_t begin = item.begin;
        size_t end = item.end;
        if (item.group) {
            // Its members only: a mailbox list holds no groups.
            for (const parse::AddressItem& member : parse::SplitAddressList(
                     text.substr(item.colon + 1, item.membersEnd - item.colon - 1), false)) {
                auto m = std::make_unique<Mailbox>();
                // Member offsets count from just after the colon and are shifted back to this
                // text. In "G: a@b, c@d;" the colon is at 1 and the second member is [5, 9), so
                // the slice starts at 7.
                parse::ParseChild(*m, this,
                                  slice(item.colon + 1 + member.begin, member.end - member.begin));
                if (!IsEmpty(*m)) {
                    m_mailboxes.push_back(std::move(m));
                }
            }
            continue;
        }
        auto m = std::make_unique<Mailbox>();
        parse::ParseChild(*m, this, slice(begin, end - begin));
        // An element holding just a comment passes the splitter's blank test but yields no tokens,
        // so emptiness is tested after parsing.
        if (!IsEmpty(*m)) {
            m_mailboxes.push_back(std::move(m));
        }
    }
}

void MailboxList::assembleChildren() {
    for (auto& m : m_mailboxes) {
        m->assemble();
    }
}

void MailboxList::writeChildren(String& out) const {
    WriteList(m_mailboxes, out);
}

const Class& AddressList::staticClass() {
    static const Class c(ClassId::AddressList, "AddressList", &FieldBody::staticClass());
    return c;
}

AddressList::AddressList() = default;
AddressList::~AddressList() = default;

// Same order as addMailbox(); a Group goes in as one element with its members inside.
void AddressList::addAddress(std::unique_ptr<Address> address) {
    if (!address) {
        return;
    }
    NodeAccess::setParent(*address, this);
    address->setModified();
    m_addresses.push_back(std::move(address));
    setModified();
}

std::unique_ptr<Address> AddressList::removeAddressAt(int index) {
    std::unique_ptr<Address> a = NodeAccess::takeChildAt(m_addresses, index);
    if (a) {
        setModified();
    }
    return a;
}

void AddressList::parse() {
    m_addresses.clear();
    std::string_view text = getString();
    for (const parse::AddressItem& item : parse::SplitAddressList(text, true)) {
        if (!takeBudget(parse::kItemCost)) {
            break;
        }
        if (item.group) {
            auto g = std::make_unique<Group>();
            // The slice keeps the name, colon and ';', since Group::parse() splits it again to
            // find them. There is no emptiness test, so a group without members stays.
            parse::ParseChild(*g, this, slice(item.begin, item.end - item.begin));
            m_addresses.push_back(std::move(g));
            continue;
        }
        auto m = std::make_unique<Mailbox>();
        parse::ParseChild(*m, this, slice(item.begin, item.end - item.begin));
        if (!IsEmpty(*m)) {
            m_addresses.push_back(std::move(m));
        }
    }
}

void AddressList::assembleChildren() {
    for (auto& a : m_addresses) {
        a->assemble();
    }
}

// A group followed by a mailbox gives "G: a@b;, c@d". Read back, the ';' ends the group and the
// comma then ends a blank element, which the splitter drops.
void AddressList::writeChildren(String& out) const {
    WriteList(m_addresses, out);
}

}  // namespace mime
