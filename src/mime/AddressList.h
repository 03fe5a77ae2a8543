// Lists of addresses: MailboxList (From, Resent-From) and AddressList (To,
// Cc, Bcc, Reply-To, ...: mailboxes and groups).
//
// Use:
//     for (int i = 0; i < from.numMailboxes(); ++i) from.mailboxAt(i).localPart();
//     for (int i = 0; i < to.numAddresses(); ++i) to.addressAt(i).class_();
// Items that parse to nothing (empty list elements, stray separators) are
// skipped; a group such as "undisclosed-recipients:;" is a Group with no
// mailboxes.
#pragma once

#include <memory>
#include <vector>

#include "mime/Address.h"

namespace mime {

class MailboxList : public FieldBody {
public:
    MailboxList();
    ~MailboxList() override;

    int numMailboxes() const { return static_cast<int>(m_mailboxes.size()); }
    Mailbox& mailboxAt(int index) { return *m_mailboxes[static_cast<size_t>(index)]; }
    const Mailbox& mailboxAt(int index) const { return *m_mailboxes[static_cast<size_t>(index)]; }
    void addMailbox(std::unique_ptr<Mailbox> mailbox);
    std::unique_ptr<Mailbox> removeMailboxAt(int index);

    // mailbox-list = (mailbox *("," mailbox)) / obs-mbox-list
    void parse() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

protected:
    void assembleChildren() override;
    void writeChildren(String& out) const override;

private:
    std::vector<std::unique_ptr<Mailbox>> m_mailboxes;
};

class AddressList : public FieldBody {
public:
    AddressList();
    ~AddressList() override;

    int numAddresses() const { return static_cast<int>(m_addresses.size()); }
    Address& addressAt(int index) { return *m_addresses[static_cast<size_t>(index)]; }
    const Address& addressAt(int index) const { return *m_addresses[static_cast<size_t>(index)]; }
    void addAddress(std::unique_ptr<Address> address);
    std::unique_ptr<Address> removeAddressAt(int index);

    // address-list = (address *("," address)) / obs-addr-list
    void parse() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

protected:
    void assembleChildren() override;
    void writeChildren(String& out) const override;

private:
    std::vector<std::unique_ptr<Address>> m_addresses;
};

}  // namespace mime
