// Subject editing and DecodeWord as a host uses them: through the table,
// checked on the saved mail parsed again. Runs under the ANSI code page 1252.
#include <string>

#include "subject_Host.h"

namespace edit_test {
namespace {

// Loads a fixture mail, changes its subject by tag, replacement or prefix, and reads the result
// from the edited object, from the saved bytes, or from a second object that parsed them. The base
// fixture supplies m_obj and m_strMail, the bytes as loaded, so Load has to run before an edit or
// a comparison. Refused edits return 0 and must leave Saved() equal to m_strMail. The DecodeWord
// cases load no mail and call their slot by number.
class SubjectHost : public EditTest {
protected:
    // Slot 30 by its position, as a host that has only the slot numbers
    // calls it.
    DWORD TagByKind(DWORD nKind) { return CallSlot<DWORD>(m_obj, 30, nKind, DWORD{0}); }
};

TEST_F(SubjectHost, TagsOfEachKindAreSavedOnce) {
    struct Case {
        DWORD nKind;
        std::string want;
    };
    const Case cases[] = {
        {0, "[Virus Infected]Hello"},
        {1, "[SPAM]Hello"},
        {2, "[PHISHING]Hello"},
        {3, "Hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.nKind));
        // gtest runs SetUp and TearDown once per test, so each case repeats them by hand to start
        // from a new fixture, not from the mail tagged in the pass before.
        TearDown();
        SetUp();
        Load("subject-hello.eml");
        EXPECT_EQ(TagByKind(c.nKind), 1u);
        // The repeated call still reports 1 but must not add a second tag. Kind 3 also returns 1,
        // although it adds no tag.
        EXPECT_EQ(TagByKind(c.nKind), 1u);
        EXPECT_EQ(Utf8(m_obj->GetSubject(0)), c.want);
        const std::string saved = Saved();
        // Only the Subject line may differ.
        const size_t nSubject = m_strMail.find("Subject: ");
        // The search starts at the Subject line, so nAfter is the end of that line and its CRLF
        // stays in the compared tail.
        const size_t nAfter = m_strMail.find("\r\n", nSubject);
        EXPECT_EQ(saved,
                  m_strMail.substr(0, nSubject) + "Subject: " + c.want + m_strMail.substr(nAfter));
        ObjectPtr again = Parse(saved);
        EXPECT_EQ(Utf8(again->GetSubject(0)), c.want);
        EXPECT_EQ(again->GetBodyCount(0), 1u);
    }
}

TEST_F(SubjectHost, MailWithoutSubjectGetsOne) {
    Load("subject-none.eml");
    EXPECT_EQ(TagByKind(0), 1u);
    ObjectPtr again = SavedAndParsed();
    EXPECT_EQ(Utf8(again->GetSubject(0)), "[Virus Infected]");
    // The lower-case name must find the same field, since the lookup ignores case.
    EXPECT_EQ(Utf8(again->GetHeaderValue(Wide(u"subject").c_str(), 0)), "[Virus Infected]");
    EXPECT_EQ(Utf8(again->GetFirstBodyMessage(0)), "A mail without a subject.\r\n");
}

TEST_F(SubjectHost, SetSubjectAt1022And1023Characters) {
    Load("subject-hello.eml");
    std::u16string strSubject;
    while (strSubject.size() < 1022) strSubject += u"word ";
    // The loop adds five characters at a time and stops at 1025, so the text is cut to 1022, the
    // longest accepted length. One more character is refused.
    strSubject.resize(1022);
    strSubject.back() = u'.';
    const HostString strTooLong = Wide(strSubject + u"x");
    EXPECT_EQ(m_obj->SetSubject(strTooLong.c_str(), 0), 0u);
    EXPECT_EQ(Saved(), m_strMail);
    EXPECT_EQ(m_obj->SetSubject(Wide(strSubject).c_str(), 0), 1u);
    ObjectPtr again = SavedAndParsed();
    EXPECT_EQ(Utf8(again->GetSubject(0)), Utf8(Wide(strSubject).c_str()));
}

TEST_F(SubjectHost, ALongSubjectIsTaggedAllTheSame) {
    Load("subject-long.eml");
    const std::string strOld = Utf8(m_obj->GetSubject(0));
    // Guards the fixture: with a short subject the test would pass without coming near the length
    // SetSubject refuses.
    ASSERT_GT(strOld.size(), 1010u);
    EXPECT_EQ(TagByKind(1), 1u);
    ObjectPtr again = SavedAndParsed();
    EXPECT_EQ(Utf8(again->GetSubject(0)), "[SPAM]" + strOld);
}

TEST_F(SubjectHost, PrependSubject) {
    Load("subject-hello.eml");
    EXPECT_EQ(m_obj->PrependSubject(Wide(u"").c_str(), 0), 0u);
    EXPECT_EQ(Saved(), m_strMail);
    EXPECT_EQ(m_obj->PrependSubject(Wide(u"[SPAM] ").c_str(), 0), 1u);
    EXPECT_EQ(Utf8(m_obj->GetSubject(0)), "[SPAM] Hello");
    ObjectPtr again = SavedAndParsed();
    EXPECT_EQ(Utf8(again->GetSubject(0)), "[SPAM] Hello");
}

TEST_F(SubjectHost, CharactersOutsideTheCodePageAreReplaced) {
    Load("subject-hello.eml");
    EXPECT_EQ(m_obj->SetSubject(Wide(u"Caf\u00e9 \u4e2d\u6587 \u0416").c_str(), 0), 1u);
    const std::string saved = Saved();
    // U+00E9 has the single byte E9 in code page 1252. The other three letters have none, so each
    // becomes one question mark.
    EXPECT_NE(saved.find("\r\nSubject: Caf\xe9 ?? ?\r\n"), std::string::npos) << saved;
    ObjectPtr again = Parse(saved);
    EXPECT_EQ(Utf8(again->GetSubject(0)), "Caf\u00e9 ?? ?");
}

TEST_F(SubjectHost, DecodeWord) {
    struct Case {
        std::string text;
        DWORD want;
        std::string wantText;
        DWORD wantLength;
    };
    // The encoding letter works in either case, and bare base64 without the =? frame is decoded
    // too. Lengths count characters: U+00E9 is two bytes in UTF-8 but adds one, giving 4.
    const Case cases[] = {
        {"=?iso-8859-1?Q?Caf=E9?=", 0, "Caf\u00e9", 4},
        {"=?iso-8859-1?q?Caf=E9?=", 0, "Caf\u00e9", 4},
        {"=?us-ascii?B?SGVsbG8=?=", 0, "Hello", 5},
        {"=?us-ascii?b?SGVsbG8=?=", 0, "Hello", 5},
        {"SGVsbG8=", 0, "Hello", 5},
        {"", 87, "(null)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const WCHAR* szResult = nullptr;
        // No case expects 99, so a call that leaves the length unset fails.
        DWORD nLength = 99;
        EXPECT_EQ(CallSlot<DWORD>(m_obj, 39, c.text.c_str(), static_cast<int32_t>(c.text.size()),
                                  &szResult, &nLength),
                  c.want);
        EXPECT_EQ(Utf8(szResult), c.wantText);
        EXPECT_EQ(nLength, c.wantLength);
    }
}

}  // namespace
}  // namespace edit_test
