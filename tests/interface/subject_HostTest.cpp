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

// A subject outside ASCII is written as UTF-8 encoded words: the tag and the
// sender's text read back in every reader, whatever its code page, and the
// saved header holds no raw 8-bit byte.
TEST_F(SubjectHost, TaggedSubjectsRoundTripAsEncodedWords) {
    struct Case {
        const char* what;
        std::string field;
        std::u16string want;
    };
    std::u16string strLong;
    for (int i = 0; i < 40; ++i) strLong += u"\u4E2D\u6587\u90AE\u4EF6";
    const Case cases[] = {
        {"ASCII", "Hello", u"Hello"},
        {"Latin-1", "=?iso-8859-1?Q?Caf=E9?=", u"Caf\u00E9"},
        {"Cyrillic", "=?koi8-r?B?8NLJ18XUIM3J0g==?=",
         u"\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440"},
        {"Chinese", "=?gb2312?B?1tDOxNPKvP4=?=", u"\u4E2D\u6587\u90AE\u4EF6"},
        {"Japanese", "=?ISO-2022-JP?B?GyRCRnxLXDhsJE4lYSE8JWsbKEI=?=",
         u"\u65E5\u672C\u8A9E\u306E\u30E1\u30FC\u30EB"},
        {"long Chinese", "x", strLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        LoadText("From: a@example.com\r\nSubject: " + c.field +
                 "\r\nMIME-Version: 1.0\r\n\r\nbody\r\n");
        if (std::string(c.what) == "long Chinese") {
            ASSERT_EQ(m_obj->SetSubject(Wide(c.want).c_str(), 0), 1u);
        }
        ASSERT_EQ(Utf8(m_obj->GetSubject(0)), Utf8(Wide(c.want).c_str()));
        EXPECT_EQ(TagByKind(0), 1u);
        const std::string strWant = Utf8(Wide(u"[Virus Infected]" + c.want).c_str());
        EXPECT_EQ(Utf8(m_obj->GetSubject(0)), strWant);
        const std::string saved = Saved();
        const std::string header = saved.substr(0, saved.find("\r\n\r\n"));
        for (char ch : header)
            ASSERT_LT(static_cast<unsigned char>(ch), 0x80u) << header;
        // Every encoded word at most 75 characters, every line folded.
        for (size_t pos = header.find("=?UTF-8?B?"); pos != std::string::npos;
             pos = header.find("=?UTF-8?B?", pos + 2)) {
            const size_t end = header.find("?=", pos + 10);
            ASSERT_NE(end, std::string::npos) << header;
            EXPECT_LE(end + 2 - pos, 75u) << header;
        }
        for (size_t pos = 0, end = 0; pos < header.size(); pos = end + 2) {
            end = header.find("\r\n", pos);
            if (end == std::string::npos)
                end = header.size();
            EXPECT_LE(end - pos, 998u);
        }
        ObjectPtr again = Parse(saved);
        EXPECT_EQ(Utf8(again->GetSubject(0)), strWant);
    }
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
