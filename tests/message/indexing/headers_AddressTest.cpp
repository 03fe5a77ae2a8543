// Address fields into the message's record, through a parse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headers_Walk.h"
#include "support/TestSupport.h"

namespace {

using Names = std::vector<std::u16string>;

std::string ShowAll(const Names& names) {
    std::string strOut = "[";
    for (size_t i = 0; i < names.size(); ++i) strOut += (i ? ", \"" : "\"") + Show(names[i]) + "\"";
    return strOut + "]";
}

TEST(HeadersAddress, ListsGroupsAndSingleMailboxes) {
    WalkedMail mail(testsupport::ReadFixture("headers-addresses.eml"));
    ASSERT_TRUE(mail.Parsed()) << mail.ParseResult();
    const CMimeInfo* pMimeInfo = mail.Message();
    ASSERT_NE(pMimeInfo, nullptr);

    struct Row {
        const char* szWhat;
        const Names& got;
        Names want;
    };
    const Row rows[] = {
        {"From names", pMimeInfo->m_arrayFromName, {u"Alice A."}},
        {"From addresses", pMimeInfo->m_arrayFromAddress, {u"alice@example.com"}},
        // A mailbox without a domain is its bare local part.
        {"Reply-To names", pMimeInfo->m_arrayReplyToName, {u"", u"Rita"}},
        {"Reply-To addresses", pMimeInfo->m_arrayReplyToAddress, {u"replyer", u"rita@example.com"}},
        // To, Cc and Bcc in field order; group members flattened, the empty
        // group adding nothing; a mailbox without a display name has an empty
        // name at its index.
        {"receiver names", pMimeInfo->m_arrayReceiverName, {u"Bob", u"", u"Dave", u"Eve", u""}},
        {"receiver addresses",
         pMimeInfo->m_arrayReceiverAddress,
         {u"bob@example.com", u"carol@example.com", u"dave@example.org", u"eve@example.net",
          u"frank@example.net"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.got, row.want)
            << row.szWhat << ": got " << ShowAll(row.got) << ", want " << ShowAll(row.want);
    }
    // The sender keeps its "@" without a domain.
    EXPECT_EQ(pMimeInfo->m_strSenderName, u"");
    EXPECT_EQ(pMimeInfo->m_strSenderAddress, u"sender-only@");
}

// Faults found in real mail, each with the name and address it must give.
TEST(HeadersAddress, RealMailForms) {
    struct Row {
        const char* szHeaders;
        Names names;
        Names addresses;
    };
    const Row rows[] = {
        {"From: jane@home <jane@example.com>", {u"jane@home"}, {u"jane@example.com"}},
        {"From: @relay.example:bob!uucp.example.com", {u""}, {u"bob!uucp.example.com"}},
        {"From: jdoe@test   . example", {u""}, {u"jdoe@test.example"}},
    };
    for (const Row& row : rows) {
        WalkedMail mail(MailOf(row.szHeaders));
        ASSERT_TRUE(mail.Parsed()) << row.szHeaders;
        const CMimeInfo* pMimeInfo = mail.Message();
        ASSERT_NE(pMimeInfo, nullptr);
        EXPECT_EQ(pMimeInfo->m_arrayFromName, row.names)
            << row.szHeaders << ": got " << ShowAll(pMimeInfo->m_arrayFromName);
        EXPECT_EQ(pMimeInfo->m_arrayFromAddress, row.addresses)
            << row.szHeaders << ": got " << ShowAll(pMimeInfo->m_arrayFromAddress);
    }
}

TEST(HeadersAddress, AddressFieldsOfABodyPartChangeNothing) {
    WalkedMail mail(testsupport::ReadFixture("headers-kinds.eml"));
    ASSERT_TRUE(mail.Parsed());
    const CMimeInfo* pMimeInfo = mail.Message();
    ASSERT_NE(pMimeInfo, nullptr);
    const Names wantAddresses = {u"bob@example.com", u"carol@example.com", u"dave@example.org",
                                 u"eve@example.net"};
    EXPECT_EQ(pMimeInfo->m_arrayReceiverAddress, wantAddresses)
        << ShowAll(pMimeInfo->m_arrayReceiverAddress);
    EXPECT_EQ(pMimeInfo->m_arrayReceiverName, (Names{u"Bob", u"", u"Dave", u""}));
    EXPECT_EQ(pMimeInfo->m_arrayFromAddress, Names{u"alice@example.com"});
    EXPECT_EQ(pMimeInfo->m_strSenderAddress, u"");
    EXPECT_EQ(pMimeInfo->m_strSenderName, u"");
}

// Display names, local parts and domains whose text is the same in every
// ANSI code page.
TEST(HeadersAddress, DecodesEncodedWordsOfEachComponent) {
    struct Row {
        const char* szHeaders;
        const char16_t* szName;
        const char16_t* szAddress;
    };
    const Row rows[] = {
        {"From: =?us-ascii?Q?Jo?= =?us-ascii?Q?hn?= <john@example.com>", u"John",
         u"john@example.com"},
        {"From: =?us-ascii?B?Sm9obg==?= <john@example.com>", u"John", u"john@example.com"},
        {"From: \"John Smith\" <john@example.com>", u"John Smith", u"john@example.com"},
        {"From: john@example.com (John)", u"", u"john@example.com"},
        {"From: <john@>", u"", u"john"},
        {"From: Nobody <>", u"Nobody", u""},
    };
    for (const Row& row : rows) {
        WalkedMail mail(MailOf(row.szHeaders));
        ASSERT_TRUE(mail.Parsed()) << row.szHeaders;
        const CMimeInfo* pMimeInfo = mail.Message();
        ASSERT_NE(pMimeInfo, nullptr);
        ASSERT_EQ(pMimeInfo->m_arrayFromName.size(), 1u) << row.szHeaders;
        ASSERT_EQ(pMimeInfo->m_arrayFromAddress.size(), 1u) << row.szHeaders;
        EXPECT_EQ(pMimeInfo->m_arrayFromName[0], row.szName)
            << row.szHeaders << "\n got  " << Show(pMimeInfo->m_arrayFromName[0]);
        EXPECT_EQ(pMimeInfo->m_arrayFromAddress[0], row.szAddress)
            << row.szHeaders << "\n got  " << Show(pMimeInfo->m_arrayFromAddress[0]);
    }
}

TEST(HeadersAddress, SenderReplacesAndNeverTrims) {
    struct Row {
        const char* szHeaders;
        const char16_t* szName;
        const char16_t* szAddress;
    };
    const Row rows[] = {
        {"Sender: Sam <sam@example.com>", u"Sam", u"sam@example.com"},
        {"Sender: sam", u"", u"sam@"},
        {"Sender: Old <old@example.com>\nSender: New <new@example.net>", u"New",
         u"new@example.net"},
    };
    for (const Row& row : rows) {
        WalkedMail mail(MailOf(row.szHeaders));
        ASSERT_TRUE(mail.Parsed()) << row.szHeaders;
        const CMimeInfo* pMimeInfo = mail.Message();
        ASSERT_NE(pMimeInfo, nullptr);
        EXPECT_EQ(pMimeInfo->m_strSenderName, row.szName)
            << row.szHeaders << "\n got  " << Show(pMimeInfo->m_strSenderName);
        EXPECT_EQ(pMimeInfo->m_strSenderAddress, row.szAddress)
            << row.szHeaders << "\n got  " << Show(pMimeInfo->m_strSenderAddress);
    }
}

}  // namespace
