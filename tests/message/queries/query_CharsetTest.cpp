// The getters that read text in the character set the mail names, through
// the conversion library: attachment names in the set their encoded words
// name, and Japanese subjects and bodies. Each case runs with the build's
// conversion library installed and with none, called through the table.
#include <gtest/gtest.h>

#include <string>

#include "query_Access.h"

namespace {

using query_test::ParsedFixture;
using query_test::Returned;
using query_test::ScopedInstallPath;
using query_test::Show;
using query_test::Table;

const std::u16string kHangulName = u"\uD55C\uAE00.txt";
const std::u16string kJapanese = u"\u65E5\u672C\u8A9E";
// ISO-2022-JP bytes read one by one, as the ANSI code page reads them.
const std::u16string kJapaneseAsAnsi = u"\x1b$BF|K\\8l\x1b(B";

TEST(QueryCharset, AKoreanAttachmentNameIsReadInTheCharacterSetItNames) {
    ScopedInstallPath installed(ScopedInstallPath::Kind::Travic);
    auto obj = ParsedFixture("query-korean.eml");
    ASSERT_NE(obj, nullptr);
    const std::u16string walked =
        QueryAccess::Record(*obj, 0)->m_arrayAttachmentBody.at(0)->m_strFileName;
    const PELLORI_WCHAR* first = Table(*obj).GetAttachmentName(0, 0);
    EXPECT_EQ(Returned(first), kHangulName)
        << Show(Returned(first)) << ", the walk stored " << Show(walked);
    // Converted again at every call, to the same text, which stays where it was.
    const PELLORI_WCHAR* second = Table(*obj).GetAttachmentName(0, 0);
    EXPECT_EQ(Returned(second), kHangulName);
    EXPECT_EQ(second, first);
}

// What reaches the conversion library: the name's bytes under "CP949", and
// this message's own raw subject under "ISO-2022-JP" (not the text of the
// Comments field that follows it).
TEST(QueryCharset, TheLibraryIsAskedUnderTheNamesTheMailCallsFor) {
    ScopedInstallPath recorder(ScopedInstallPath::Kind::Recorder);
    auto korean = ParsedFixture("query-korean.eml");
    ASSERT_NE(korean, nullptr);
    const auto name = Returned(Table(*korean).GetAttachmentName(0, 0));
    EXPECT_EQ(name, u"CP949:\xc7\xd1\xb1\xdb.txt") << Show(name);
    auto japanese = ParsedFixture("query-iso2022jp.eml");
    ASSERT_NE(japanese, nullptr);
    const auto subject = Returned(Table(*japanese).GetSubject(0));
    EXPECT_EQ(subject, u"ISO-2022-JP:Re: " + kJapaneseAsAnsi) << Show(subject);
}

TEST(QueryCharset, WithoutTheConversionLibraryANameStaysAsTheWalkReadIt) {
    ScopedInstallPath removed(ScopedInstallPath::Kind::Remove);
    auto obj = ParsedFixture("query-korean.eml");
    ASSERT_NE(obj, nullptr);
    const std::u16string walked =
        QueryAccess::Record(*obj, 0)->m_arrayAttachmentBody.at(0)->m_strFileName;
    EXPECT_FALSE(walked.empty());
    EXPECT_EQ(Returned(Table(*obj).GetAttachmentName(0, 0)), walked);
}

TEST(QueryCharset, AJapaneseSubjectWithoutEncodedWordsIsReadAsTheBodySays) {
    ScopedInstallPath installed(ScopedInstallPath::Kind::Travic);
    auto obj = ParsedFixture("query-iso2022jp.eml");
    ASSERT_NE(obj, nullptr);
    // The walk read the field's bytes in the ANSI code page.
    EXPECT_EQ(QueryAccess::Record(*obj, 0)->m_strSubject, u"Re: " + kJapaneseAsAnsi);
    const PELLORI_WCHAR* first = Table(*obj).GetSubject(0);
    EXPECT_EQ(Returned(first), u"Re: " + kJapanese) << Show(Returned(first));
    // Done again at every call, to an equal text, which stays where it was.
    const PELLORI_WCHAR* second = Table(*obj).GetSubject(0);
    EXPECT_EQ(Returned(second), u"Re: " + kJapanese);
    EXPECT_EQ(second, first);
}

TEST(QueryCharset, AJapaneseSubjectAlreadyConvertedByItsWordsIsLeftAlone) {
    ScopedInstallPath installed(ScopedInstallPath::Kind::Travic);
    auto obj = ParsedFixture("query-iso2022jp.eml");
    ASSERT_NE(obj, nullptr);
    QueryAccess::SetIso2022JpSubject(*obj, 1);
    EXPECT_EQ(Returned(Table(*obj).GetSubject(0)), u"Re: " + kJapaneseAsAnsi);
}

// Whether a subject still needs reading as its body's character set is known
// per message: the outer message's ISO-2022-JP words do not keep a forwarded
// Japanese mail's raw subject from being read.
TEST(QueryCharset, EachMessageKnowsWhetherItsOwnSubjectWasConverted) {
    ScopedInstallPath installed(ScopedInstallPath::Kind::Travic);
    auto obj = ParsedFixture("query-jp-subjects.eml");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(Returned(Table(*obj).GetSubject(0)), kJapanese);
    EXPECT_EQ(Returned(Table(*obj).GetSubject(1)), u"Re: " + kJapanese)
        << Show(Returned(Table(*obj).GetSubject(1)));
}

// A conversion that gives nothing keeps the walk's subject: an empty one
// would be tagged and saved in place of the sender's.
TEST(QueryCharset, WithoutTheConversionLibraryTheSubjectIsKept) {
    ScopedInstallPath removed(ScopedInstallPath::Kind::Remove);
    auto obj = ParsedFixture("query-iso2022jp.eml");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(Returned(Table(*obj).GetSubject(0)), u"Re: " + kJapaneseAsAnsi);
    auto nested = ParsedFixture("query-nested-jp.eml");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(Returned(Table(*nested).GetSubject(0)), u"outer");
    EXPECT_EQ(Returned(Table(*nested).GetSubject(1)), u"inner");
}

TEST(QueryCharset, JapaneseBodiesAreReadAsTheirCharsetOrTheOuterMessageSays) {
    ScopedInstallPath installed(ScopedInstallPath::Kind::Travic);
    struct Case {
        const char* fixture;
        PELLORI_DWORD mail;
        const char* what;
        std::u16string want;
    };
    const Case cases[] = {
        {"query-iso2022jp.eml", 0, "a single-part message's charset", kJapanese + u"\r\n"},
        // The nested message's part names no charset: the outer message's
        // Content-Type names ISO-2022-JP for it.
        {"query-nested-jp.eml", 1, "a nested message without a charset", kJapanese},
        {"query-nested-jp.eml", 0, "ASCII reads the same either way", u"outer text"},
    };
    for (const Case& c : cases) {
        auto obj = ParsedFixture(c.fixture);
        ASSERT_NE(obj, nullptr);
        const auto got = Returned(Table(*obj).GetBodyMessage(0, c.mail));
        EXPECT_EQ(got, c.want) << c.fixture << " (" << c.what << "): " << Show(got);
    }
    auto obj = ParsedFixture("query-nested-jp.eml");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(Returned(Table(*obj).GetSubject(1)), u"inner");
}

// Without the library the body is read in the character set it names, in
// process.
TEST(QueryCharset, WithoutTheConversionLibraryAJapaneseBodyIsReadByItsCharset) {
    ScopedInstallPath removed(ScopedInstallPath::Kind::Remove);
    auto obj = ParsedFixture("query-iso2022jp.eml");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(Returned(Table(*obj).GetFirstBodyMessage(0)), kJapanese + u"\r\n");
}

}  // namespace
