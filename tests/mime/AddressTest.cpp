// Address lists, groups and mailboxes, strict and broken side by side.
#include <gtest/gtest.h>

#include "TreeTestSupport.h"
#include "mime/AddressLexer.h"

namespace {

// Every mailbox of an address list (groups flattened) as
// "name|local|domain" joined by "; ", groups as "[group:...]".
std::string Dump(const mime::AddressList& list) {
    // Shows what the parser made of the field in one line. Display names appear still encoded, a
    // missing name or domain leaves its place empty, and a route is not shown:
    // "<@relay1,@relay2:user@host>" gives "|user|host".
    std::string out;
    auto mailbox = [](const mime::Mailbox& m) {
        return m.encodedDisplayName() + "|" + m.localPart() + "|" + m.domain();
    };
    for (int i = 0; i < list.numAddresses(); ++i) {
        if (!out.empty()) {
            out += "; ";
        }
        const mime::Address& a = list.addressAt(i);
        // The cast gives null for anything but a group. The other branch relies on an address
        // being either a group or a mailbox.
        if (const auto* g = mime::node_cast<mime::Group>(&a)) {
            out += "[" + g->groupName() + ":";
            for (int k = 0; k < g->mailboxList().numMailboxes(); ++k) {
                // The separator goes before each member but the first, as in "[Team:|a|x; B|b|y]".
                out += (k ? "; " : "") + mailbox(g->mailboxList().mailboxAt(k));
            }
            out += "]";
        } else {
            out += mailbox(static_cast<const mime::Mailbox&>(a));
        }
    }
    return out;
}

struct AddressCase {
    std::string text;
    std::string want;
};

TEST(AddressListTest, Table) {
    const AddressCase cases[] = {
        {"a@example.com", "|a|example.com"},
        {"Ann <ann@example.com>", "Ann|ann|example.com"},
        {"\"Smith, Ann\" <ann@example.com>, bob@example.org",
         "Smith, Ann|ann|example.com; |bob|example.org"},
        {"\"quoted \\\"inner\\\"\" <q@x>", "quoted \"inner\"|q|x"},
        {"Ann (the boss) Smith <ann@x> (comment)", "Ann Smith|ann|x"},
        {"bob@example.org (Bob Jones)", "|bob|example.org"},
        {"=?utf-8?Q?J=C3=B6rg?= <j@x>", "=?utf-8?Q?J=C3=B6rg?=|j|x"},
        {"=?utf-8?B?SsO2cmc=?= =?utf-8?B?IE0=?= <j@x>",
         "=?utf-8?B?SsO2cmc=?= =?utf-8?B?IE0=?=|j|x"},
        {"\"john doe\"@example.com", "|\"john doe\"|example.com"},
        {"<@relay1,@relay2:user@host>", "|user|host"},
        {"bob", "|bob|"},
        {"Bob <bob>", "Bob|bob|"},
        {"undisclosed-recipients:;", "[undisclosed-recipients:]"},
        {"undisclosed-recipients:", "[undisclosed-recipients:]"},
        {"Team: a@x, \"B\" <b@y>; c@z", "[Team:|a|x; B|b|y]; |c|z"},
        {"a@x,, ,b@y", "|a|x; |b|y"},
        {"a@x; b@y", "|a|x; |b|y"},
        // Broken: unclosed angle bracket, unbalanced quote, stray '>'.
        {"Ann <ann@x, bob@y", "Ann|ann|x; |bob|y"},
        {"\"Ann <ann@x>", "\"Ann|ann|x"},
        {"ann@x>", "|ann|x"},
        {"John a@b.c", "John|a|b.c"},
        // Found in real mail: "@" in a display name kept as written; a route
        // without angle brackets; blanks around the dots of a domain.
        {"jane@home <jane@example.com>", "jane@home|jane|example.com"},
        {"@relay.example:bob!uucp.example.com", "|bob!uucp.example.com|"},
        {"@relay.example:bob@host.example", "|bob|host.example"},
        {"jdoe@test   . example", "|jdoe|test.example"},
        {"jdoe@test .example, b@y", "|jdoe|test.example; |b|y"},
        {"Jo jdoe@test. example", "Jo|jdoe|test.example"},
        {"<a@x> <b@y>", "|a|x"},
        {"", ""},
    };
    for (const AddressCase& c : cases) {
        mime::Field field("To", c.text);
        auto* list = mime::node_cast<mime::AddressList>(&field.fieldBody());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Dump(*list), c.want) << "To: " << c.text;
    }
}

// Members take their places in field order, with the group itself gone: a, b, c and d are 0 to 3.
TEST(MailboxListTest, GroupsGiveTheirMembers) {
    mime::Field field("From", "a@x, Team: b@y, c@z;, d@w");
    auto* list = mime::node_cast<mime::MailboxList>(&field.fieldBody());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->numMailboxes(), 4);
    EXPECT_EQ(list->mailboxAt(1).localPart(), "b");
    EXPECT_EQ(list->mailboxAt(3).domain(), "w");
}

TEST(MailboxTest, SenderIsOneMailbox) {
    mime::Field field("Sender", "\"Ann\" <ann@example.com>");
    auto* m = mime::node_cast<mime::Mailbox>(&field.fieldBody());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->encodedDisplayName(), "Ann");
    EXPECT_EQ(m->localPart(), "ann");
    EXPECT_EQ(m->domain(), "example.com");
    m->setDisplayName("Ann, B.");
    // The new name reaches the field's text through assemble. It is quoted there because a bare
    // comma would split it into two addresses.
    field.assemble();
    EXPECT_EQ(field.getString(), "Sender: \"Ann, B.\" <ann@example.com>\r\n");
}

// The route is what stands before the colon, commas included; those commas must not separate
// addresses.
TEST(MailboxTest, RoutesAreKeptApart) {
    mime::Field field("To", "<@a.example,@b.example:user@host>");
    auto& list = static_cast<mime::AddressList&>(field.fieldBody());
    ASSERT_EQ(list.numAddresses(), 1);
    EXPECT_EQ(static_cast<mime::Mailbox&>(list.addressAt(0)).route(), "@a.example,@b.example");
}

}  // namespace

namespace {

// A huge address field is read in time and memory proportional to it: past
// the bounds the rest stays in one item, and no input is lost from the
// field's text.
TEST(AddressListTest, HugeFieldStaysBounded) {
    // 100000 short addresses and one bracket with 20000 at signs, about 420 KB. The first part
    // tests the number of items, the second a long run inside one item.
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += "a@b,";
    }
    text += "<" + std::string(20000, '@') + ">";
    mime::Field field("To", text);
    auto& list = static_cast<mime::AddressList&>(field.fieldBody());
    // Exactly the limit: reading stops splitting there and does not reject the field.
    EXPECT_EQ(list.numAddresses(), static_cast<int>(mime::parse::kMaxItems));
    EXPECT_EQ(field.fieldBody().getString(), text);
}

}  // namespace
