// SaveAs and the removal of attachments, as a host calls them: the saved
// bytes are compared with the mail that was parsed, part by part, and the
// saved mail is parsed again and read through the getters.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "save_Host.h"

namespace {

using save_test::DWORD;
using save_test::SaveTest;
using save_test::SplitAtBoundary;
using save_test::Without;

using Names = std::vector<std::string>;

// ------------------------------------------------------------ arguments

TEST_F(SaveTest, RefusesAMissingPathAndAnObjectWithoutAMail) {
    const std::filesystem::path path = PathOf("never.eml");
    // With neither a path nor a mail the answer is the one for the missing path, so the argument
    // is judged before the state of the object.
    EXPECT_EQ(m_obj->SaveAs(nullptr), PELLORI_ERROR_BAD_ARGUMENTS);
    EXPECT_EQ(m_obj->SaveAs(HostPath(path).c_str()), PELLORI_ERROR_ACCESS_DENIED) << "no parse yet";
    Load("save-mixed.eml");
    EXPECT_EQ(m_obj->SaveAs(nullptr), PELLORI_ERROR_BAD_ARGUMENTS);
    m_obj->Close();
    EXPECT_EQ(m_obj->SaveAs(HostPath(path).c_str()), PELLORI_ERROR_ACCESS_DENIED) << "after Close";
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SaveTest, AFolderThatDoesNotExistGivesPathNotFound) {
    Load("save-mixed.eml");
    // The folder is not created here, and the save is expected to report that rather than create
    // it.
    const std::filesystem::path path = PathOf("no-such-folder") / "saved.eml";
    EXPECT_EQ(m_obj->SaveAs(HostPath(path).c_str()), PELLORI_ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// ------------------------------------------------------------ round trip

class SaveUnchanged : public SaveTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SaveUnchanged, WritesExactlyTheParsedBytes) {
    const std::string original = save_test::ReadFixture(GetParam());
    LoadText(original);
    const std::string saved = Saved();
    EXPECT_EQ(saved, original) << GetParam();
    // Saving must leave the parsed mail as it was, or a host that saves twice would get two
    // different files.
    EXPECT_EQ(Saved(), original) << GetParam() << ": a second save";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SaveUnchanged,
                         ::testing::Values("save-mixed.eml", "save-first-attachment.eml",
                                           "save-nested.eml", "save-deep.eml", "save-names.eml",
                                           "save-signed.eml", "traverse-alternative.eml",
                                           "mime-ambiguous.eml"));

TEST_F(SaveTest, AnExistingFileIsReplacedWhole) {
    const std::string original = save_test::ReadFixture("save-first-attachment.eml");
    LoadText(original);
    const std::filesystem::path path = PathOf("existing.eml");
    // The old file is three times as long as the mail, so a save that wrote over it without
    // shortening it would leave a tail of 'x' behind.
    save_test::WriteFile(path, std::string(original.size() * 3, 'x'));
    EXPECT_EQ(m_obj->SaveAs(HostPath(path).c_str()), 0u);
    EXPECT_EQ(save_test::ReadFile(path), original);
}

TEST_F(SaveTest, LineFeedOnlyMailKeepsItsLineEndsWhereNothingChanged) {
    // SplitAtBoundary looks for CR LF, so this mail is compared as a whole. A save that wrote its
    // own line ends would turn the single line feeds into pairs.
    const std::string mail =
        "Subject: lf\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"lf\"\n\n"
        "--lf\nContent-Type: text/plain\n\ntext\n"
        "--lf\nContent-Type: application/octet-stream; name=\"x.bin\"\n"
        "Content-Disposition: attachment; filename=\"x.bin\"\n\nbytes\n--lf--\n";
    LoadText(mail);
    EXPECT_EQ(Saved(), mail);
}

// ------------------------------------------------------------ removal

struct RemovalCase {
    // One order of scheduling and its outcome. Indices count attachments from 0 while `removed`
    // counts segments, so in this mail attachment i is segment i + 2: scheduling {0, 2} removes
    // {2, 4}.
    const char* name;
    std::vector<DWORD> schedule;  // attachment indices, in the order scheduled
    std::vector<size_t> removed;  // the parts gone from the saved body (1 is the text)
    Names remaining;
};

void PrintTo(const RemovalCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveRemoval : public SaveTest, public ::testing::WithParamInterface<RemovalCase> {};

// save-mixed.eml: a text part, then a.txt, b.bin and c.exe.
TEST_P(SaveRemoval, RemovesExactlyTheScheduledPartsAndNothingElse) {
    const RemovalCase& c = GetParam();
    const std::string original = save_test::ReadFixture("save-mixed.eml");
    LoadText(original);
    // The calls only schedule; the parts go when the mail is saved. The indices keep their meaning
    // from the parse in between, which is why {1, 2} and {2, 1} must remove the same two parts.
    for (const DWORD nIndex : c.schedule) EXPECT_EQ(m_obj->DeleteAttachment(nIndex, 0), 1u);

    std::string saved;
    ASSERT_EQ(SaveAs(&saved), 0u) << c.name;
    EXPECT_EQ(SplitAtBoundary(saved, "mix"), Without(SplitAtBoundary(original, "mix"), c.removed))
        << c.name << "\n"
        << saved;
    EXPECT_EQ(Saved(), saved) << c.name << ": a second save removes nothing more";

    save_test::ObjectPtr again = Parse(saved);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(AttachmentNames(again.get(), 0), c.remaining) << c.name;
    // The text part is still read as the one body, even in the row that removes all three
    // attachments.
    EXPECT_EQ(again->GetBodyCount(0), 1u) << c.name;
}

// Scheduling the same attachment twice returns 1 both times and must not take a neighbour with it:
// {0, 0, 1} removes segments 2 and 3. `removed` names each segment once, as Without needs distinct
// positions.
INSTANTIATE_TEST_SUITE_P(
    Orders, SaveRemoval,
    ::testing::Values(RemovalCase{"one", {1}, {3}, {"a.txt", "c.exe"}},
                      RemovalCase{"first attachment", {0}, {2}, {"b.bin", "c.exe"}},
                      RemovalCase{"1 then 2", {1, 2}, {3, 4}, {"a.txt"}},
                      RemovalCase{"2 then 1", {2, 1}, {3, 4}, {"a.txt"}},
                      RemovalCase{"0 then 2", {0, 2}, {2, 4}, {"b.bin"}},
                      RemovalCase{"2, 0, 1", {2, 0, 1}, {2, 3, 4}, {}},
                      RemovalCase{"0 twice, then 1", {0, 0, 1}, {2, 3}, {"c.exe"}}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) {
        // Characters not allowed in a test name become underscores: "1 then 2" turns into
        // "1_then_2". The cast is needed because isalnum is undefined for negative values other
        // than EOF.
        std::string name;
        for (const char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST_F(SaveTest, TheFirstPartOfAMessageIsRemovedLikeAnyOther) {
    const std::string original = save_test::ReadFixture("save-first-attachment.eml");
    LoadText(original);
    ASSERT_EQ(AttachmentNames(m_obj, 0), Names{"first.bin"});
    EXPECT_EQ(m_obj->DeleteAttachment(0, 0), 1u);
    const std::string saved = Saved();
    // In this mail the attachment comes before the text, so index 0 is segment 1 and not 2 as in
    // the other fixtures.
    EXPECT_EQ(SplitAtBoundary(saved, "first"), Without(SplitAtBoundary(original, "first"), {1}));
    save_test::ObjectPtr again = Parse(saved);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetAttachmentCount(0), 0u);
    EXPECT_EQ(again->GetBodyCount(0), 1u);
}

TEST_F(SaveTest, AnAttachmentEightLevelsDownIsFoundAndRemoved) {
    const std::string original = save_test::ReadFixture("save-deep.eml");
    LoadText(original);
    ASSERT_EQ(AttachmentNames(m_obj, 0), Names{"deep.bin"});
    EXPECT_EQ(m_obj->DeleteAttachment(0, 0), 1u);
    const std::string saved = Saved();
    // The innermost body loses its second part; every byte around it stays.
    std::string expected = original;
    // The cut runs from the line end before the part's delimiter to the line end before the close
    // delimiter, so the close delimiter still starts on a line of its own. Both positions are
    // checked first, because erase throws when the start lies past the end of the string.
    const size_t begin = expected.find("\r\n--d7\r\nContent-Type: application/octet-stream");
    const size_t end = expected.find("\r\n--d7--");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    expected.erase(begin, end - begin);
    EXPECT_EQ(saved, expected);
    save_test::ObjectPtr again = Parse(saved);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetAttachmentCount(0), 0u);
    EXPECT_EQ(again->GetBodyCount(0), 7u);
}

// save-nested.eml: message 0 has the forwarded mail inner.eml and after.bin
// as attachments; message 1, the forwarded mail, has inner.bin and inner2.bin.
TEST_F(SaveTest, AnAttachmentOfAForwardedMailIsRemovedFromThatMail) {
    const std::string original = save_test::ReadFixture("save-nested.eml");
    LoadText(original);
    ASSERT_EQ(m_obj->GetMailCount(), 2u);
    ASSERT_EQ(AttachmentNames(m_obj, 0), (Names{"inner.eml", "after.bin"}));
    ASSERT_EQ(AttachmentNames(m_obj, 1), (Names{"inner.bin", "inner2.bin"}));
    // The higher index is scheduled first here, and index 0 of the same message still means
    // inner.bin.
    EXPECT_EQ(m_obj->DeleteAttachment(1, 1), 1u);
    EXPECT_EQ(m_obj->DeleteAttachment(0, 1), 1u);
    const std::string saved = Saved();

    const std::vector<std::string> outerBefore = SplitAtBoundary(original, "outer");
    const std::vector<std::string> outerAfter = SplitAtBoundary(saved, "outer");
    ASSERT_EQ(outerAfter.size(), outerBefore.size()) << saved;
    for (size_t i = 0; i < outerBefore.size(); ++i)
        if (i != 2) {
            EXPECT_EQ(outerAfter[i], outerBefore[i]) << "outer segment " << i;
        }
    // Inside the forwarded mail its two attachments, segments 2 and 3, are gone, while its text
    // and delimiters stay. The mail itself remains an attachment of message 0, as the new parse
    // confirms below.
    EXPECT_EQ(SplitAtBoundary(outerAfter[2], "inner"),
              Without(SplitAtBoundary(outerBefore[2], "inner"), {2, 3}));

    save_test::ObjectPtr again = Parse(saved);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetMailCount(), 2u);
    EXPECT_EQ(AttachmentNames(again.get(), 0), (Names{"inner.eml", "after.bin"}));
    EXPECT_EQ(AttachmentNames(again.get(), 1), Names{});
    EXPECT_EQ(save_test::Utf8(again->GetSubject(1)), "inner mail");
}

TEST_F(SaveTest, AForwardedMailRemovedWholeStaysReadableThroughItsRecords) {
    const std::string original = save_test::ReadFixture("save-nested.eml");
    LoadText(original);
    EXPECT_EQ(m_obj->DeleteAttachment(0, 0), 1u);  // inner.eml, with its parts
    // The part lies inside one that is already scheduled. The call still succeeds, and the save
    // must cope with a part that goes together with its container.
    EXPECT_EQ(m_obj->DeleteAttachment(0, 1), 1u);  // inner.bin, inside it
    const std::string saved = Saved();
    EXPECT_EQ(SplitAtBoundary(saved, "outer"), Without(SplitAtBoundary(original, "outer"), {2}));

    // The records of the removed mail still answer, from the parts as parsed.
    EXPECT_EQ(m_obj->GetMailCount(), 2u);
    EXPECT_EQ(save_test::Utf8(m_obj->GetSubject(1)), "inner mail");
    EXPECT_EQ(AttachmentNames(m_obj, 1), (Names{"inner.bin", "inner2.bin"}));
    DWORD dwResult = 0;
    // inner.bin was scheduled itself and is refused. inner2.bin, asked for next, went only with
    // the mail around it and can still be extracted.
    EXPECT_EQ(Extract(m_obj, 0, 1, &dwResult), std::nullopt);
    EXPECT_EQ(dwResult, PELLORI_ERROR_ALREADY_REGISTERED);
    EXPECT_EQ(Extract(m_obj, 1, 1), "second inner attachment");
    EXPECT_EQ(Extract(m_obj, 0, 0, &dwResult), std::nullopt);
    EXPECT_EQ(dwResult, PELLORI_ERROR_ALREADY_REGISTERED);
    const std::filesystem::path headers = PathOf("inner-headers.txt");
    EXPECT_EQ(m_obj->GetHeaderFile(HostPath(headers).c_str(), 1), 0u);
    EXPECT_NE(save_test::ReadFile(headers).value_or("").find("Subject: inner mail"),
              std::string::npos);
    EXPECT_EQ(m_obj->IsMessageAttachment(0, 0), 1u);
    EXPECT_EQ(Saved(), saved) << "a second save";

    save_test::ObjectPtr again = Parse(saved);
    ASSERT_NE(again, nullptr);
    // Only a new parse sees the forwarded mail gone: the old object still counts two messages, the
    // saved file holds one.
    EXPECT_EQ(again->GetMailCount(), 1u);
    EXPECT_EQ(AttachmentNames(again.get(), 0), Names{"after.bin"});
}

TEST_F(SaveTest, ARemovedAttachmentIsNeitherExtractedNorReplacedAfterTheSave) {
    const std::string original = save_test::ReadFixture("save-mixed.eml");
    LoadText(original);
    ASSERT_EQ(m_obj->DeleteAttachment(1, 0), 1u);
    const std::string saved = Saved();
    // The record outlives the part: name and type are still answered from the parse, while the
    // content is refused.
    EXPECT_EQ(save_test::Utf8(m_obj->GetAttachmentName(1, 0)), "b.bin") << "the parsed name";
    EXPECT_EQ(save_test::Utf8(m_obj->GetAttachmentContentSubType(1, 0)), "octet-stream");
    DWORD dwResult = 0;
    EXPECT_EQ(Extract(m_obj, 1, 0, &dwResult), std::nullopt);
    EXPECT_EQ(dwResult, PELLORI_ERROR_ALREADY_REGISTERED);
    const std::string content = "replacement";
    // Like a name that matches nothing, this gives 1 without changing the mail, so the save that
    // follows must equal the first one.
    EXPECT_EQ(m_obj->ReplaceAttachmentData(1, content.data(), content.size(),
                                           save_test::Wide(u"b.bin").c_str(), 0),
              1u)
        << "no part of that name is left";
    EXPECT_EQ(Saved(), saved);
}

// ------------------------------------------------------------ scheduling

TEST_F(SaveTest, SchedulingRefusesWhatNamesNoAttachment) {
    EXPECT_EQ(m_obj->DeleteAttachment(0, 0), PELLORI_ERROR_BAD_ARGUMENTS) << "no mail";
    const std::string original = save_test::ReadFixture("save-mixed.eml");
    LoadText(original);
    // Two kinds of refusal: a message index that is out of range gives
    // PELLORI_ERROR_BAD_ARGUMENTS, an attachment index that is out of range gives 0. 0xFFFFFFFF is
    // -1 when read as a signed 32-bit number.
    const struct {
        DWORD nIndex;
        int32_t dwMailIndex;
        DWORD want;
    } cases[] = {
        {0, 1, PELLORI_ERROR_BAD_ARGUMENTS},   // one message only
        {0, -1, PELLORI_ERROR_BAD_ARGUMENTS},  // negative
        {3, 0, 0},                             // three attachments
        {0xFFFFFFFFu, 0, 0},                   // negative as an index
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_obj->DeleteAttachment(c.nIndex, c.dwMailIndex), c.want)
            << "DeleteAttachment(" << c.nIndex << ", " << c.dwMailIndex << ")";
    EXPECT_EQ(Saved(), original) << "refusals change nothing";
}

TEST_F(SaveTest, AScheduledAttachmentIsNoLongerExtracted) {
    Load("save-mixed.eml");
    // No save follows, so the refusal below comes from the scheduling alone.
    ASSERT_EQ(m_obj->DeleteAttachment(2, 0), 1u);
    const std::filesystem::path path = PathOf("c.exe");
    // Any value other than 0 or 1 would do: it shows that a refused call does not write to the
    // flag.
    DWORD bMessage = 7;
    EXPECT_EQ(m_obj->GetAttachmentFile(2, HostPath(path).c_str(), &bMessage, 0),
              PELLORI_ERROR_ALREADY_REGISTERED);
    EXPECT_EQ(bMessage, 7u) << "left as it was";
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(Extract(m_obj, 1, 0), "second attachment, base64") << "the others still are";
}

}  // namespace
