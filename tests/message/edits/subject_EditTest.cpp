// Subject editing on the tree and the records: each edit is read back from
// the record at once and from the assembled mail parsed again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../../records/LogCapture.h"
#include "mime/Headers.h"
#include "mime/Message.h"
#include "support/TestSupport.h"
#include "warning_Access.h"

namespace {

using namespace notice_test;

// Keeps the ANSI code page the test asks for and gives the old one back.
class SubjectEdit : public ::testing::Test {
protected:
    void TearDown() override { platform::testing::SetAnsiCodePage(0); }

    static std::u16string SubjectOf(CMimeMessage& obj, uint32_t dwMailIndex = 0) {
        return Text(obj.GetSubject(dwMailIndex));
    }
    // The subject a reader gets: the assembled mail parsed again.
    static std::u16string SavedSubject(CMimeMessage& obj, uint32_t dwMailIndex = 0) {
        ObjectPtr again = Parsed(Assembled(obj));
        return again == nullptr ? u"(no object)" : SubjectOf(*again, dwMailIndex);
    }
};

TEST_F(SubjectEdit, TagsOfEachKindOnceAndOnlyOnce) {
    const std::string mail = testsupport::ReadFixture("subject-hello.eml");
    struct Case {
        uint32_t nKind;
        std::u16string want;
    };
    const Case cases[] = {
        {0, u"[Virus Infected]Hello"}, {1, u"[SPAM]Hello"}, {2, u"[PHISHING]Hello"}, {3, u"Hello"},
        {0xFFFFFFFFu, u"Hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.nKind));
        ObjectPtr obj = Parsed(mail);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->TagSubjectByKind(c.nKind, 0), 1u);
        EXPECT_EQ(obj->TagSubjectByKind(c.nKind, 0), 1u);
        EXPECT_EQ(SubjectOf(*obj), c.want) << Show(SubjectOf(*obj));
        const std::string saved = Assembled(*obj);
        if (c.want == u"Hello") {
            // Nothing was changed, so nothing is written differently.
            EXPECT_EQ(saved, mail);
        } else {
            EXPECT_NE(saved.find("\r\nSubject: " + foundation::Utf16ToUtf8(c.want) + "\r\n"),
                      std::string::npos)
                << saved;
            // Every other line stays as it was.
            EXPECT_EQ(saved.substr(saved.find("\r\nDate:")), mail.substr(mail.find("\r\nDate:")));
        }
        EXPECT_EQ(SavedSubject(*obj), c.want);
    }
}

TEST_F(SubjectEdit, MailWithoutSubjectGetsTheTagAlone) {
    const std::string mail = testsupport::ReadFixture("subject-none.eml");
    ObjectPtr obj = Parsed(mail);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(SubjectOf(*obj), u"");
    EXPECT_EQ(obj->TagSubjectByKind(1, 0), 1u);
    EXPECT_EQ(SubjectOf(*obj), u"[SPAM]");
    const std::string saved = Assembled(*obj);
    EXPECT_NE(saved.find("\r\nSubject: [SPAM]\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\n\r\nA mail without a subject.\r\n"), std::string::npos) << saved;
    EXPECT_EQ(SavedSubject(*obj), u"[SPAM]");
}

TEST_F(SubjectEdit, ASecondSubjectFieldGoes) {
    std::string mail = testsupport::ReadFixture("subject-hello.eml");
    // Between lines without a name, two of which must not be left next to
    // each other to end the header block before the fields that follow.
    mail.insert(mail.find("To:"), "no colon here\r\n");
    mail.insert(mail.find("Date:"), "no colon either\r\nSubject: Buy now\r\nnor here\r\n");
    ObjectPtr obj = Parsed(mail);
    EXPECT_EQ(obj->TagSubjectByKind(1, 0), 1u);
    const std::u16string strTagged = SubjectOf(*obj);
    EXPECT_EQ(strTagged.rfind(u"[SPAM]", 0), 0u) << Show(strTagged);
    const std::string saved = Assembled(*obj);
    const size_t nFirst = saved.find("\r\nSubject: ");
    ASSERT_NE(nFirst, std::string::npos) << saved;
    EXPECT_EQ(saved.find("\r\nSubject: ", nFirst + 1), std::string::npos) << saved;
    ObjectPtr again = Parsed(saved);
    EXPECT_EQ(SubjectOf(*again), strTagged);
    EXPECT_EQ(Text(again->GetHeaderValue(ToHostText(u"Date"), 0)),
              u"Tue, 22 Dec 2026 10:00:00 +0000");
    EXPECT_EQ(Text(again->GetHeaderValue(ToHostText(u"To"), 0)), u"reader@example.com");
}

TEST_F(SubjectEdit, SetSubjectTakesAtMost1022Characters) {
    const std::string mail = testsupport::ReadFixture("subject-hello.eml");
    // Words, as subjects are: a line longer than mail allows is folded at a
    // space, which a reader unfolds to the same text.
    std::u16string strLong;
    while (strLong.size() < 1022) strLong += u"subject ";
    strLong.resize(1022);
    strLong.back() = u'!';
    {
        ObjectPtr obj = Parsed(mail);
        EXPECT_EQ(obj->SetSubject(ToHostText(strLong), 0), 1u);
        EXPECT_EQ(SubjectOf(*obj), strLong);
        const std::string saved = Assembled(*obj);
        for (size_t nLine = 0, nEnd; (nEnd = saved.find("\r\n", nLine)) != std::string::npos;
             nLine = nEnd + 2)
            EXPECT_LE(nEnd - nLine, 998u);
        EXPECT_EQ(SavedSubject(*obj), strLong);
    }
    {
        LogCapture log;
        ObjectPtr obj = Parsed(mail);
        const std::u16string strTooLong = strLong + u"x";
        EXPECT_EQ(obj->SetSubject(ToHostText(strTooLong), 0), 0u);
        EXPECT_EQ(
            log.Count("CMimeMessage.cpp", "StringCchLength(szName, MAX_PATH_LENGTH-1, &nLen)"), 1);
        EXPECT_EQ(SubjectOf(*obj), u"Hello");
        EXPECT_EQ(Assembled(*obj), mail);
    }
}

TEST_F(SubjectEdit, ALongSubjectIsTaggedAllTheSame) {
    std::string strLong;
    while (strLong.size() < 1015) strLong += "long subject ";
    std::string mail = testsupport::ReadFixture("subject-hello.eml");
    mail.replace(mail.find("Subject: Hello") + 9, 5, strLong);
    ObjectPtr obj = Parsed(mail);
    ASSERT_EQ(SubjectOf(*obj).size(), strLong.size());
    EXPECT_EQ(obj->TagSubjectByKind(0, 0), 1u);
    const std::u16string strWant = u"[Virus Infected]" + foundation::Utf8ToUtf16(strLong);
    EXPECT_EQ(SubjectOf(*obj), strWant);
    EXPECT_EQ(SavedSubject(*obj), strWant);
    EXPECT_EQ(obj->TagSubjectByKind(0, 0), 1u);
    EXPECT_EQ(SubjectOf(*obj), strWant);
}

TEST_F(SubjectEdit, PrependSubject) {
    const std::string mail = testsupport::ReadFixture("subject-hello.eml");
    {
        LogCapture log;
        ObjectPtr obj = Parsed(mail);
        EXPECT_EQ(obj->PrependSubject(ToHostText(u""), 0), 0u);
        EXPECT_EQ(log.Count("CMimeMessage.cpp", "0 >= nAppendLen"), 1);
        EXPECT_EQ(Assembled(*obj), mail);
    }
    ObjectPtr obj = Parsed(mail);
    EXPECT_EQ(obj->PrependSubject(ToHostText(u"[SPAM] "), 0), 1u);
    EXPECT_EQ(SubjectOf(*obj), u"[SPAM] Hello");
    // No length limit of its own, and each call starts from the subject now.
    std::u16string strLong;
    while (strLong.size() < 3000) strLong += u"prefix ";
    EXPECT_EQ(obj->PrependSubject(ToHostText(strLong), 0), 1u);
    EXPECT_EQ(SubjectOf(*obj), strLong + u"[SPAM] Hello");
    EXPECT_EQ(SavedSubject(*obj), strLong + u"[SPAM] Hello");
}

TEST_F(SubjectEdit, TextOutsideAsciiIsWrittenAsUtf8EncodedWords) {
    ObjectPtr obj = Parsed(testsupport::ReadFixture("subject-hello.eml"));
    EXPECT_EQ(obj->SetSubject(ToHostText(u"Caf\u00e9 \u4e2d\u6587"), 0), 1u);
    EXPECT_EQ(SubjectOf(*obj), u"Caf\u00e9 \u4e2d\u6587");
    const std::string saved = Assembled(*obj);
    // No raw 8-bit byte: one UTF-8 word of the whole text.
    EXPECT_NE(saved.find("\r\nSubject: =?UTF-8?B?Q2Fmw6kg5Lit5paH?=\r\n"), std::string::npos)
        << saved;
    EXPECT_EQ(SavedSubject(*obj), u"Caf\u00e9 \u4e2d\u6587");

    // The old subject is carried over whole, whatever the ANSI code page.
    EXPECT_EQ(obj->TagSubjectByKind(0, 0), 1u);
    EXPECT_EQ(SavedSubject(*obj), u"[Virus Infected]Caf\u00e9 \u4e2d\u6587");
}

TEST_F(SubjectEdit, NestedMessageKeepsItsOwnSubject) {
    ObjectPtr obj = Parsed(testsupport::ReadFixture("subject-nested.eml"));
    ASSERT_EQ(obj->GetMailCount(), 2u);
    EXPECT_EQ(obj->TagSubjectByKind(2, 1), 1u);
    EXPECT_EQ(SubjectOf(*obj, 0), u"Outer");
    EXPECT_EQ(SubjectOf(*obj, 1), u"[PHISHING]Inner");
    EXPECT_EQ(SavedSubject(*obj, 0), u"Outer");
    EXPECT_EQ(SavedSubject(*obj, 1), u"[PHISHING]Inner");
}

TEST_F(SubjectEdit, RefusalsChangeNothing) {
    const std::string mail = testsupport::ReadFixture("subject-hello.eml");
    LogCapture log;
    ObjectPtr obj = Parsed(mail);
    const PELLORI_WCHAR* szText = ToHostText(u"[x]");
    EXPECT_EQ(obj->SetSubject(szText, 1), 0u);
    EXPECT_EQ(obj->SetSubject(szText, -1), 0u);
    EXPECT_EQ(obj->PrependSubject(szText, 1), 0u);
    EXPECT_EQ(obj->TagSubject(szText, 1), 0u);
    EXPECT_EQ(obj->TagSubjectByKind(0, 0x80000000u), 0u);
    EXPECT_EQ(log.Count("CMimeMessage.cpp", "m_arrayMimeInfo.GetSize() <= (int)dwMailIndex"), 7);
    EXPECT_EQ(obj->SetSubject(nullptr, 0), 0u);
    EXPECT_EQ(obj->PrependSubject(nullptr, 0), 0u);
    EXPECT_EQ(log.Count("CMimeMessage.cpp", "NULL == szSubject"), 2);
    EXPECT_EQ(obj->TagSubject(nullptr, 0), 0u);
    EXPECT_EQ(NoticeAccess::ChangeSubject(*obj, nullptr, u"x"), false);
    EXPECT_EQ(log.Count("CMimeMessage.cpp", "NULL == pMessage"), 1);
    mime::Message stranger;
    EXPECT_EQ(NoticeAccess::ChangeSubject(*obj, &stranger, u"x"), false);
    EXPECT_EQ(SubjectOf(*obj), u"Hello");
    EXPECT_EQ(Assembled(*obj), mail);

    // An empty tag is held by every subject.
    EXPECT_EQ(obj->TagSubject(ToHostText(u""), 0), 1u);
    EXPECT_EQ(Assembled(*obj), mail);
}

TEST_F(SubjectEdit, ChangeSubjectLogsTheNewSubject) {
    LogCapture log;
    ObjectPtr obj = Parsed(testsupport::ReadFixture("subject-hello.eml"));
    EXPECT_EQ(obj->SetSubject(ToHostText(u"New"), 0), 1u);
    EXPECT_EQ(log.Count("CMimeMessage.cpp", "CMimeMessage::ChangeSubject SetSubject = New"), 1);
}

TEST(DecodeWord, DecodesOneWord) {
    if (!platform::testing::SetAnsiCodePage(1252))
        GTEST_SKIP() << "needs the ANSI code page 1252";
    struct Case {
        std::string text;
        uint32_t want;
        std::u16string wantText;
        uint32_t wantLength;
    };
    const Case cases[] = {
        {"=?iso-8859-1?Q?Caf=E9_au_lait?=", 0, u"Caf\u00e9 au lait", 12},
        {"=?iso-8859-1?q?Caf=E9?=", 0, u"Caf\u00e9", 4},
        {"=?utf-8?B?SGVsbG8=?=", 0, u"Hello", 5},
        {"=?utf-8?b?SGVsbG8=?=", 0, u"Hello", 5},
        // Read in the charset the word names; an unknown one in the ANSI
        // code page.
        {"=?utf-8?B?w6k=?=", 0, u"\u00e9", 2},
        {"=?x-unknown?B?w6k=?=", 0, u"\u00c3\u00a9", 2},
        {"SGVsbG8=", 0, u"Hello", 5},
        // Nothing of base64 in it: quoted-printable.
        {"!@#", 0, u"!@#", 3},
        // A zero byte is U+FFFD and hides nothing; the length counts bytes.
        {"=?us-ascii?Q?ab=00cd?=", 0, u"ab\ufffdcd", 5},
        {"=?us-ascii?Q?"
         "?=",
         1003, u"(null)", 0},
        {"", 1003, u"(null)", 0},
    };
    ObjectPtr obj(CMimeMessage::Create());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PELLORI_WCHAR* szResult = ToHostText(u"untouched");
        PELLORI_DWORD nLength = 99;
        EXPECT_EQ(obj->DecodeWord(c.text.c_str(), static_cast<int32_t>(c.text.size()) + 1,
                                  &szResult, &nLength),
                  c.want);
        EXPECT_EQ(Text(szResult), c.wantText) << Show(Text(szResult));
        EXPECT_EQ(nLength, c.wantLength);
    }
    platform::testing::SetAnsiCodePage(0);
}

TEST(DecodeWord, RefusesMissingArguments) {
    ObjectPtr obj(CMimeMessage::Create());
    const PELLORI_WCHAR* szResult = ToHostText(u"untouched");
    PELLORI_DWORD nLength = 99;
    EXPECT_EQ(obj->DecodeWord(nullptr, 5, &szResult, &nLength), 87u);
    EXPECT_EQ(szResult, nullptr);
    EXPECT_EQ(nLength, 0u);
    EXPECT_EQ(obj->DecodeWord("SGVsbG8=", 0, &szResult, &nLength), 87u);
    EXPECT_EQ(obj->DecodeWord("SGVsbG8=", -1, &szResult, &nLength), 87u);
    // nLength only has to be positive: the text runs to its terminator.
    EXPECT_EQ(obj->DecodeWord("SGVsbG8=", 1, &szResult, &nLength), 0u);
    EXPECT_EQ(Text(szResult), u"Hello");
    // Nowhere to put the result.
    EXPECT_EQ(obj->DecodeWord("SGVsbG8=", 9, nullptr, &nLength), 87u);
    EXPECT_EQ(obj->DecodeWord("SGVsbG8=", 9, &szResult, nullptr), 87u);
}

}  // namespace

#include "queries/query_Access.h"

namespace {

// A Japanese mail's subject written without encoded words is read once more
// from the field's raw text by GetSubject; a tag put on it must not be read
// away again.
TEST(SubjectEditJapanese, TheTaggedSubjectStaysWhatGetSubjectReturns) {
    query_test::ScopedInstallPath installed(query_test::ScopedInstallPath::Kind::Travic);
    notice_test::ObjectPtr obj =
        notice_test::Parsed(testsupport::ReadFixture("query-iso2022jp.eml"));
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(notice_test::Text(obj->GetSubject(0)), u"Re: \u65E5\u672C\u8A9E");
    EXPECT_EQ(obj->TagSubjectByKind(1, 0), 1u);
    const std::u16string strTagged = notice_test::Text(obj->GetSubject(0));
    EXPECT_EQ(strTagged.rfind(u"[SPAM]Re: ", 0), 0u) << notice_test::Show(strTagged);
    // Tagged once: the second call finds the tag.
    EXPECT_EQ(obj->TagSubjectByKind(1, 0), 1u);
    EXPECT_EQ(notice_test::Text(obj->GetSubject(0)), strTagged);
}

}  // namespace
