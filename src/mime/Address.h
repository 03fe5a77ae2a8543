// Addresses: Mailbox and Group, the two kinds of item of an address list.
//
// Use:
//     for (int i = 0; i < list.numAddresses(); ++i) {
//         mime::Address& a = list.addressAt(i);
//         if (a.class_().isA(mime::ClassId::Group)) { static_cast<mime::Group&>(a).mailboxList(); }
//         else if (auto* m = mime::node_cast<mime::Mailbox>(&a)) { m->localPart(); m->domain(); }
//     }
// encodedDisplayName() is the display name as written (encoded words left
// encoded) without its quotes and comments; localPart() and domain() are as
// written, comments and folding removed.
#pragma once

#include <memory>
#include <string_view>

#include "mime/FieldBody.h"

namespace mime {

class MailboxList;

class Address : public FieldBody {
public:
    ~Address() override;
    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

protected:
    Address();
};

// mailbox = name-addr / bare-address; name-addr = [display-name] angle-addr;
// angle-addr = [CFWS] "<" [obs-route] bare-address ">" [CFWS]
class Mailbox : public Address {
public:
    Mailbox();
    ~Mailbox() override;

    const String& encodedDisplayName() const { return m_displayName; }
    const String& displayName() const { return m_displayName; }
    const String& localPart() const { return m_localPart; }
    const String& domain() const { return m_domain; }
    // The obsolete route ("@a,@b") as written, without its colon.
    const String& route() const { return m_route; }
    void setDisplayName(std::string_view name);
    void setLocalPart(std::string_view localPart);
    void setDomain(std::string_view domain);

    void parse() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

protected:
    void writeChildren(String& out) const override;

private:
    String m_displayName;
    String m_localPart;
    String m_domain;
    String m_route;
};

// group = display-name ":" [group-list] ";" [CFWS]
class Group : public Address {
public:
    Group();
    ~Group() override;

    const String& groupName() const { return m_name; }
    void setGroupName(std::string_view name);
    MailboxList& mailboxList() { return *m_mailboxes; }
    const MailboxList& mailboxList() const { return *m_mailboxes; }

    void parse() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

protected:
    void assembleChildren() override;
    void writeChildren(String& out) const override;

private:
    String m_name;
    std::unique_ptr<MailboxList> m_mailboxes;
};

}  // namespace mime
