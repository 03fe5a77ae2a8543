// Notice texts and the warning part as a host uses them: through the table,
// checked on the saved mail parsed again through the getters.
#include <string>
#include <vector>

#include "subject_Host.h"

namespace edit_test {
namespace {

// Adds notices and warning parts to fixture mails, saves them, and compares the part types and
// text bodies a second object finds in the saved bytes. Parts and Bodies turn the index getters
// into vectors, so one comparison covers count, order and content. Where an edit must be refused
// outright, Saved() is compared with m_strMail, the bytes as loaded. Several tests make more than
// one edit before saving, to show that the edits do not disturb each other.
class WarningHost : public EditTest {
protected:
    // The length passed is in WCHAR units. The converted text is kept in a local because the call
    // only borrows its buffer.
    DWORD AddWarning(std::u16string_view text) {
        const HostString wide = Wide(text);
        return m_obj->AddWarningBodyPart(wide.c_str(), static_cast<int32_t>(wide.size()), 0);
    }

    // "type/subtype" of every part the saved mail's index lists, in order.
    static std::vector<std::string> Parts(IMimeMessage* obj) {
        // Multipart containers are listed as well, so a position here is not a position in Bodies:
        // an alternative mail starts with "multipart/alternative".
        std::vector<std::string> parts;
        for (DWORD i = 0; i < obj->GetContentsCount(0); ++i)
            parts.push_back(Utf8(obj->GetContentsType(static_cast<int32_t>(i), 0)) + "/" +
                            Utf8(obj->GetContentsSubType(static_cast<int32_t>(i), 0)));
        return parts;
    }
    // Attachments are not counted but the warning part is: the mixed fixture with a warning gives
    // four parts and three bodies.
    static std::vector<std::string> Bodies(IMimeMessage* obj) {
        std::vector<std::string> bodies;
        for (DWORD i = 0; i < obj->GetBodyCount(0); ++i)
            bodies.push_back(Utf8(obj->GetBodyMessage(static_cast<int32_t>(i), 0)));
        return bodies;
    }
};

TEST_F(WarningHost, OneWarningPartAfterTwoTextBodies) {
    Load("warning-mixed.eml");
    EXPECT_EQ(AddWarning(u"Virus removed."), 1u);
    // Every byte of the mail stays; the new part stands before the close
    // delimiter.
    const std::string saved = Saved();
    const std::string close = "--b1--\r\n";
    // substr throws when its start lies past the end, so a saved mail that came out too short has
    // to stop the test here.
    ASSERT_GT(saved.size(), m_strMail.size());
    EXPECT_EQ(saved.substr(0, m_strMail.size() - close.size()),
              m_strMail.substr(0, m_strMail.size() - close.size()));
    EXPECT_EQ(saved.substr(m_strMail.size() - close.size()),
              "--b1\r\nContent-Type: text/X-MalwareWarning\r\n"
              "Content-Transfer-Encoding: quoted-printable\r\n\r\nVirus removed.\r\n" +
                  close);
    ObjectPtr again = Parse(saved);
    EXPECT_EQ(Parts(again.get()),
              (std::vector<std::string>{"text/plain", "text/plain", "application/octet-stream",
                                        "text/X-MalwareWarning"}));
    EXPECT_EQ(Bodies(again.get()),
              (std::vector<std::string>{"First text.", "Second = text.", "Virus removed."}));
    EXPECT_EQ(again->GetAttachmentCount(0), 1u);
}

TEST_F(WarningHost, EachCallLeavesOneWarningWithItsText) {
    struct Case {
        const char* name;
        std::vector<std::u16string> texts;
        std::string want;
    };
    // The mixed fixture has two text bodies, so three after saving means that a second warning
    // replaced the first. The last case shows that a leading = is dropped from the text.
    const Case cases[] = {
        {"a second different text", {u"First warning.", u"Second warning."}, "Second warning."},
        {"the same text again", {u"Warning.", u"Warning."}, "Warning."},
        {"a leading =", {u"=Virus removed."}, "Virus removed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Load("warning-mixed.eml");
        // All texts go to the same object with no save between them, so an added but unsaved
        // warning must be replaced as well.
        for (const std::u16string& text : c.texts) EXPECT_EQ(AddWarning(text), 1u);
        ObjectPtr again = SavedAndParsed();
        const std::vector<std::string> bodies = Bodies(again.get());
        ASSERT_EQ(bodies.size(), 3u);
        EXPECT_EQ(bodies.back(), c.want);
    }
}

TEST_F(WarningHost, MoreThan4095CharactersChangeNothing) {
    Load("warning-mixed.eml");
    EXPECT_EQ(AddWarning(std::u16string(4096, u'w')), 0u);
    EXPECT_EQ(Saved(), m_strMail);
    // The accepted call follows a refused one on the same object. The text must read back as one
    // unbroken run, so line breaks added by the quoted-printable encoding have to disappear in
    // parsing.
    EXPECT_EQ(AddWarning(std::u16string(4095, u'w')), 1u);
    ObjectPtr again = SavedAndParsed();
    EXPECT_EQ(Bodies(again.get()).back(), std::string(4095, 'w'));
}

// Run in an entry of its own under the code page 949 (two bytes a Hangul
// syllable); skipped elsewhere.
TEST_F(WarningHost, Acp949TextTooLongForTheBufferRemovesTheOldWarning) {
    Load("warning-mixed.eml");
    EXPECT_EQ(AddWarning(u"\uD55C\uAE00 warning."), 1u);
    ObjectPtr first = SavedAndParsed();
    // Index 2 is the warning, after the two text bodies. The syllables come back unchanged only if
    // the ANSI code page has them, which makes this comparison the code page check.
    if (Utf8(first->GetBodyMessage(2, 0)) != "\uD55C\uAE00 warning.")
        GTEST_SKIP() << "needs the ANSI code page 949";
    // 2100 characters pass the limit of 4095 characters but take 4200 bytes in code page 949.
    // Unlike the refusal by character count, this one returns 0 and still leaves the mail without
    // its earlier warning.
    EXPECT_EQ(AddWarning(std::u16string(2100, u'\uD55C')), 0u);
    ObjectPtr again = SavedAndParsed();
    EXPECT_EQ(Bodies(again.get()), (std::vector<std::string>{"First text.", "Second = text."}));
}

TEST_F(WarningHost, OldWarningsGoAndAScheduledRemovalStillFindsItsPart) {
    Load("warning-old-warnings.eml");
    // run.exe, then a warning with a disposition, which the index lists as
    // an attachment: both scheduled for removal.
    ASSERT_EQ(m_obj->GetAttachmentCount(0), 2u);
    EXPECT_EQ(m_obj->DeleteAttachment(0, 0), 1u);
    // Index 1 still names the second attachment after index 0 was scheduled, so scheduling a
    // removal does not renumber the rest.
    EXPECT_EQ(m_obj->DeleteAttachment(1, 0), 1u);
    // Adding a warning drops the old ones, one of which is itself scheduled for removal. That must
    // not move the other removal from run.exe to a different part.
    EXPECT_EQ(AddWarning(u"run.exe was removed."), 1u);
    ObjectPtr again = SavedAndParsed();
    EXPECT_EQ(Parts(again.get()),
              (std::vector<std::string>{"text/plain", "text/X-MalwareWarning"}));
    EXPECT_EQ(Bodies(again.get()), (std::vector<std::string>{"Text.", "run.exe was removed."}));
    EXPECT_EQ(again->GetAttachmentCount(0), 0u);
}

TEST_F(WarningHost, SetBodyMessageOnABase64Body) {
    Load("warning-base64-single.eml");
    const std::string notice = "This mail was scanned.";
    EXPECT_EQ(
        CallSlot<DWORD>(m_obj, 47, notice.c_str(), static_cast<int32_t>(notice.size()), int32_t{0}),
        1u);
    ObjectPtr again = SavedAndParsed();
    // The existing body is kept, and the notice is read back as a second body after it.
    EXPECT_EQ(Bodies(again.get()), (std::vector<std::string>{"Hello from the body.", notice}));
    EXPECT_EQ(Utf8(again->GetSubject(0)), "Base64 text");
}

TEST_F(WarningHost, SetBodyMessageWithoutTextBodies) {
    Load("warning-attachments-only.eml");
    // With no text body in the mail the notice is refused, and the saved bytes stay as loaded.
    EXPECT_EQ(m_obj->SetBodyMessage("notice", 6, 0), 0u);
    EXPECT_EQ(Saved(), m_strMail);
}

TEST_F(WarningHost, AddBodyMessageAndWarningTogether) {
    Load("warning-alternative.eml");
    const HostString notice = Wide(u" [scanned]");
    EXPECT_EQ(m_obj->AddBodyMessage(notice.c_str(), static_cast<int32_t>(notice.size()), 0), 1u);
    EXPECT_EQ(AddWarning(u"Scanned."), 1u);
    EXPECT_EQ(m_obj->TagSubjectByKind(1, 0), 1u);
    ObjectPtr again = SavedAndParsed();
    EXPECT_EQ(Utf8(again->GetSubject(0)), "[SPAM]Alternatives");
    // Each alternative keeps its place, and a copy with the notice appended follows the group. The
    // copy of the HTML body is listed as text/plain, and the warning comes last.
    EXPECT_EQ(Parts(again.get()),
              (std::vector<std::string>{"multipart/alternative", "text/plain", "text/html",
                                        "text/plain", "text/plain", "text/X-MalwareWarning"}));
    EXPECT_EQ(Bodies(again.get()),
              (std::vector<std::string>{"Plain alternative.", "<p>HTML alternative.</p>",
                                        "Plain alternative. [scanned]",
                                        "<p>HTML alternative.</p> [scanned]", "Scanned."}));
}

}  // namespace
}  // namespace edit_test
