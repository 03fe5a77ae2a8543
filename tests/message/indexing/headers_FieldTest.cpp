// Header fields: kinds, the header list, subjects and dates, through a parse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headers_Walk.h"
#include "message/indexing/HeaderFields.h"
#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/Headers.h"
#include "mime/Message.h"
#include "support/TestSupport.h"

namespace {

// A recorded field's name and value as a host reads them.
std::u16string NameText(const CHeaderValues& values, size_t nIndex) {
    std::u16string strName;
    EXPECT_EQ(ConvertHeaderText(values.Name(nIndex), &strName), CConversion::Converted);
    FoldHeaderName(strName);
    return strName;
}

std::u16string ValueText(const CHeaderValues& values, size_t nIndex) {
    std::u16string strValue;
    if (ConvertRawValue(values.Value(nIndex), &strValue) == CConversion::NoMemory)
        ADD_FAILURE() << "no memory for a value";
    return strValue;
}

TEST(HeadersFieldKind, NamesInAnyCaseAndTheBlockDecide) {
    struct Row {
        const char* szName;
        bool bBodyPart;
        uint32_t dwWant;
    };
    const Row rows[] = {
        {"Sender", false, kFieldSender},
        {"REPLY-TO", false, kFieldReplyTo},
        {"from", false, kFieldFrom},
        {"To", false, kFieldReceiver},
        {"Cc", false, kFieldReceiver},
        {"bcc", false, kFieldReceiver},
        {"Subject", false, kFieldSubject},
        {"dAtE", false, kFieldDate},
        {"X-Mailer", false, kFieldOther},
        {"X-Mailer", true, kFieldPartOther},
        {"Content-Type", false, kFieldOther},
        {"Content-Type", true, kFieldPartOther},
        {"Subject", true, kFieldSubject},
        {"Cc", true, kFieldReceiver},
        {"", false, kFieldOther},
        {"Tox", false, kFieldOther},
        {"Resent-To", true, kFieldPartOther},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(HeaderFieldKind(row.szName, row.bBodyPart), row.dwWant)
            << "HeaderFieldKind(\"" << row.szName << "\", " << row.bBodyPart << ")";
    }
}

TEST(HeadersList, RecordsEveryFieldOfMessageAndLeafPartsInOrder) {
    WalkedMail mail(testsupport::ReadFixture("headers-kinds.eml"));
    ASSERT_TRUE(mail.Parsed()) << mail.ParseResult();
    const CMimeInfo* pMimeInfo = mail.Message();
    ASSERT_NE(pMimeInfo, nullptr);

    struct Want {
        const char16_t* szField;
        const char16_t* szValue;
    };
    const std::vector<Want> wants = {
        {u"FROM", u"Alice <alice@example.com>"},
        {u"TO", u"Bob <bob@example.com>, carol@example.com"},
        {u"CC", u"Dave <dave@example.org>"},
        {u"BCC", u"eve@example.net"},
        {u"X-MAILER", u"Kinds 1.0"},
        {u"SUBJECT", u"kinds"},
        {u"DATE", u"Tue, 1 Mar 2011 09:07:02 +0900"},
        {u"MIME-VERSION", u"1.0"},
        {u"CONTENT-TYPE", u"multipart/mixed; boundary=\"b1\""},
        {u"CONTENT-TRANSFER-ENCODING", u"7bit"},
        {u"CONTENT-DISPOSITION", u"attachment; filename=\"outer.bin\""},
        {u"EMPTY-FIELD", u""},
        {u"CONTENT-TYPE", u"text/plain; charset=iso-2022-jp"},
        {u"CONTENT-TRANSFER-ENCODING", u"Quoted-Printable"},
        {u"X-PART-NOTE", u"inner"},
        {u"CC", u"Part Cc <partcc@example.com>"},
        {u"FROM", u"Part From <partfrom@example.com>"},
        {u"SENDER", u"Part Sender <partsender@example.com>"},
        {u"SUBJECT", u"part subject"},
        {u"DATE", u"Wed, 2 Mar 2011 10:00:00 +0000"},
        {u"CONTENT-TYPE", u"application/octet-stream; name=\"a.bin\""},
        {u"CONTENT-TRANSFER-ENCODING", u"BASE64"},
        {u"CONTENT-DISPOSITION", u"attachment; filename=\"a.bin\""},
    };
    const CHeaderValues& got = pMimeInfo->m_headerValues;
    ASSERT_EQ(got.size(), wants.size());
    for (size_t i = 0; i < wants.size(); ++i) {
        EXPECT_EQ(NameText(got, i), wants[i].szField)
            << "entry " << i << ": got " << Show(NameText(got, i));
        EXPECT_EQ(ValueText(got, i), wants[i].szValue)
            << "entry " << i << ": got " << Show(ValueText(got, i));
    }
}

TEST(HeadersList, UpperCasingIsTheSameForRecordAndLookup) {
    EXPECT_EQ(UpperCaseHeaderName(u"x-MixEd-case"), u"X-MIXED-CASE");
    // Bytes outside ASCII are left alone, so a name is found only as written.
    EXPECT_EQ(UpperCaseHeaderName(u"x-\u00e9t\u00e9"), u"X-\u00e9T\u00e9");
}

TEST(HeadersList, FieldsAfterANestedMessageStayOutOfTheOuterList) {
    WalkedMail mail(testsupport::ReadFixture("headers-nested.eml"));
    ASSERT_TRUE(mail.Parsed()) << mail.ParseResult();
    const CMimeInfo* pOuter = mail.Message(0);
    const CMimeInfo* pInner = mail.Message(1);
    ASSERT_NE(pOuter, nullptr);
    ASSERT_NE(pInner, nullptr);
    auto has = [](const CMimeInfo* pMimeInfo, const std::u16string& strField) {
        const CHeaderValues& values = pMimeInfo->m_headerValues;
        for (size_t i = 0; i < values.size(); ++i) {
            if (NameText(values, i) == strField)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(has(pOuter, u"X-BEFORE"));
    EXPECT_FALSE(has(pOuter, u"X-AFTER"));
    EXPECT_FALSE(has(pOuter, u"X-INNER"));
    EXPECT_TRUE(has(pInner, u"X-INNER"));
    EXPECT_FALSE(has(pInner, u"X-BEFORE"));
}

// A header block other than the message's own needs a part record; without a
// record or a block nothing is stored and nothing breaks.
TEST(HeadersList, BlocksWithoutTheirRecordsStoreNothing) {
    MessagePtr pObject(CMimeMessage::Create());
    ASSERT_NE(pObject, nullptr);
    mime::Message tree(testsupport::ReadFixture("headers-kinds.eml"));
    tree.parse();
    ASSERT_GE(tree.body().numBodyParts(), 1);
    mime::Headers& partHeaders = tree.body().bodyPartAt(0).headers();
    ASSERT_GT(partHeaders.numFields(), 0);

    CMimeInfo mimeInfo;
    mimeInfo.m_pRootHeaders = &tree.headers();
    HeadersAccess::TraverseHeaders(*pObject, &mimeInfo, &partHeaders, nullptr);
    HeadersAccess::TraverseHeaders(*pObject, &mimeInfo, nullptr, nullptr);
    HeadersAccess::TraverseHeaders(*pObject, nullptr, &tree.headers(), nullptr);
    EXPECT_TRUE(mimeInfo.m_headerValues.empty());
    EXPECT_TRUE(mimeInfo.m_arrayReceiverAddress.empty());
    EXPECT_TRUE(mimeInfo.m_strSubject.empty());
    EXPECT_TRUE(mimeInfo.m_strDate.empty());

    // The same block with its record is recorded.
    CMimeBodyInfo partInfo;
    HeadersAccess::TraverseHeaders(*pObject, &mimeInfo, &partHeaders, &partInfo);
    EXPECT_EQ(mimeInfo.m_headerValues.size(), static_cast<size_t>(partHeaders.numFields()));
    EXPECT_EQ(partInfo.m_strTransferEncoding, u"QUOTED-PRINTABLE");
}

// Subjects whose text is the same in every ANSI code page.
TEST(HeadersSubject, DecodesTheWordsOfTheMessagesOwnSubject) {
    struct Row {
        const char* szHeaders;
        const char16_t* szWant;
    };
    const Row rows[] = {
        {"Subject: plain text", u"plain text"},
        {"Subject: =?us-ascii?B?SGVsbG8gV29ybGQ=?=", u"Hello World"},
        {"Subject: =?us-ascii?Q?Hello_World?=", u"Hello World"},
        {"Subject: =?US-ASCII?b?SGk=?= =?us-ascii?q?_there?=", u"Hi there"},
        {"Subject: first\nSubject: =?us-ascii?Q?second?=", u"firstsecond"},
        {"Subject: start\n folded", u"start folded"},
        // A word the library cannot read (a charset with a space) is decoded
        // from the base64 after its "?B?".
        {"Subject: =?us ascii?B?SGVsbG8=?=", u"Hello"},
        {"Subject:", u""},
        {"Comments: =?us-ascii?Q?not_a_subject?=", u""},
    };
    for (const Row& row : rows) {
        WalkedMail mail(MailOf(row.szHeaders));
        ASSERT_TRUE(mail.Parsed()) << row.szHeaders;
        ASSERT_NE(mail.Message(), nullptr) << row.szHeaders;
        EXPECT_EQ(mail.Message()->m_strSubject, row.szWant)
            << row.szHeaders << "\n got  " << Show(mail.Message()->m_strSubject) << "\n want "
            << Show(row.szWant);
    }
}

TEST(HeadersSubject, IsoJapaneseWordByMLangThenAsciiByTheAnsiCodePage) {
    WalkedMail mail(MailOf("Subject: =?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?= tail"));
    ASSERT_TRUE(mail.Parsed());
    ASSERT_NE(mail.Message(), nullptr);
    EXPECT_EQ(mail.Message()->m_strSubject, u"\u65e5\u672c\u8a9e tail")
        << Show(mail.Message()->m_strSubject);
    EXPECT_EQ(mail.Iso2022JpSubject(), 1u);
    EXPECT_EQ(mail.Message()->m_strRawSubject, "=?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?= tail");
}

TEST(HeadersSubject, SubjectOfABodyPartChangesNothing) {
    WalkedMail mail(testsupport::ReadFixture("headers-kinds.eml"));
    ASSERT_TRUE(mail.Parsed());
    ASSERT_NE(mail.Message(), nullptr);
    EXPECT_EQ(mail.Message()->m_strSubject, u"kinds");
    EXPECT_EQ(mail.Message()->m_strRawSubject, "kinds");
    EXPECT_EQ(mail.Iso2022JpSubject(), 0u);
}

// The raw subject belongs to each message and comes only from its own
// Subject fields: neither a later Text field nor a nested message's subject
// replaces it.
TEST(HeadersSubject, RawSubjectIsEachMessagesOwn) {
    WalkedMail mail(testsupport::ReadFixture("headers-nested.eml"));
    ASSERT_TRUE(mail.Parsed()) << mail.ParseResult();
    ASSERT_NE(mail.Message(0), nullptr);
    ASSERT_NE(mail.Message(1), nullptr);
    EXPECT_EQ(mail.Message(0)->m_strRawSubject, "=?us-ascii?Q?outer?= subject");
    EXPECT_EQ(mail.Message(0)->m_strSubject, u"outer subject");
    EXPECT_EQ(mail.Message(1)->m_strRawSubject, "inner");
    EXPECT_EQ(mail.Message(1)->m_strSubject, u"inner");
}

TEST(HeadersDate, ReadsTheFormsOfTheDateField) {
    struct Row {
        const char* szHeaders;
        const char16_t* szWant;
        int64_t tWant;
    };
    const Row rows[] = {
        {"Date: Tue, 1 Mar 2011 09:07:02 +0900", u"2011-3-1 9:7:2", 1298938022},
        {"Date: 5 Mar 2011 23:59:59 -0500", u"2011-3-5 23:59:59", 1299387599},
        {"Date: Sat, 05 Mar 2011 09:07:02 GMT", u"2011-3-5 9:7:2", 1299316022},
        {"Date: Sat, 5 Mar 2011 09:07:02 +0000 (UTC)", u"2011-3-5 9:7:2", 1299316022},
        {"Date: Sat, 5 Mar 11 09:07 +0000", u"2011-3-5 9:7:0", 1299316020},
        {"Date: Fri, 31 Dec 1999 23:59:59 +0100", u"1999-12-31 23:59:59", 946681199},
        // The last Date field wins.
        {"Date: 1 Jan 2000 00:00:00 +0000\nDate: 5 Mar 2011 23:59:59 -0500", u"2011-3-5 23:59:59",
         1299387599},
        // A zone of a day or more keeps the date, counted as +0000.
        {"Date: Sat, 5 Mar 2011 09:07:02 -3000", u"2011-3-5 9:7:2", 1299316022},
        // The Date field is the message's date; a Resent-Date stands for it
        // only when there is no Date, before or after it.
        {"Resent-Date: 1 Jan 2012 00:00:00 +0000\nDate: 5 Mar 2011 23:59:59 -0500",
         u"2011-3-5 23:59:59", 1299387599},
        {"Date: 5 Mar 2011 23:59:59 -0500\nResent-Date: 1 Jan 2012 00:00:00 +0000",
         u"2011-3-5 23:59:59", 1299387599},
        {"Resent-Date: 1 Jan 2000 00:00:00 +0000", u"2000-1-1 0:0:0", 946684800},
        {"Subject: no date", u"", 0},
    };
    for (const Row& row : rows) {
        WalkedMail mail(MailOf(row.szHeaders));
        ASSERT_TRUE(mail.Parsed()) << row.szHeaders;
        const CMimeInfo* pMimeInfo = mail.Message();
        ASSERT_NE(pMimeInfo, nullptr) << row.szHeaders;
        EXPECT_EQ(pMimeInfo->m_strDate, row.szWant)
            << row.szHeaders << "\n got  " << Show(pMimeInfo->m_strDate);
        EXPECT_EQ(pMimeInfo->m_tDate, row.tWant) << row.szHeaders;
    }
}

TEST(HeadersDate, DateOfABodyPartIsIgnored) {
    WalkedMail mail(testsupport::ReadFixture("headers-kinds.eml"));
    ASSERT_TRUE(mail.Parsed());
    ASSERT_NE(mail.Message(), nullptr);
    EXPECT_EQ(mail.Message()->m_strDate, u"2011-3-1 9:7:2");
    EXPECT_EQ(mail.Message()->m_tDate, 1298938022);
}

// The date text reads as "%d-%d-%d %d:%d:%d" would print it, for any values.
TEST(HeadersDate, DateTextPrintsEveryValueAsDecimal) {
    const int values[] = {0, 1, 9, 10, 59, 2011, -1, -2011, 2147483647, -2147483647 - 1};
    for (int v : values) {
        const std::string want = std::to_string(v) + "-2-3 " + std::to_string(v) + ":0:" +
                                 std::to_string(v);
        EXPECT_EQ(DateText(v, 2, 3, v, 0, v), std::u16string(want.begin(), want.end())) << v;
    }
}

}  // namespace
