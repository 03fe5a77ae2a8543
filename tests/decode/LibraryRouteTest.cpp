// The conversions by character-set name, with the library present, with a
// stand-in that shows the name it was given, and with no library at all.
#include <gtest/gtest.h>

#include <string>

#include "DecodeTest.h"
#include "decode/LibraryRoute.h"
#include "mime/EncodedWord.h"
#include "support/TestSupport.h"

using decodetest::Hex;

namespace {

const std::string kIso2022Jp = "\x1B$BF|K\\\x1B(B";  // 日本

class LibraryRoute : public testing::Test {
protected:
    decodetest::ScopedInstallPath m_installPath{decodetest::TravicFolder()};
};

TEST_F(LibraryRoute, ConvertISO2022JP) {
    EXPECT_EQ(ConvertISO2022JP(kIso2022Jp + " and ASCII"), u"\u65E5\u672C and ASCII");
    EXPECT_EQ(ConvertISO2022JP(""), u"");
}

TEST_F(LibraryRoute, ConvertEncodedWordUsesTheWordsCharacterSet) {
    struct Case {
        std::string word;
        std::u16string want;
    };
    const Case cases[] = {
        {"=?utf-8?B?7ZWc6riALmRvYw==?=", u"\uD55C\uAE00.doc"},
        {"=?ISO-8859-1?Q?caf=E9.txt?=", u"caf\u00E9.txt"},
        {"=?ks_c_5601-1987?B?x9Gx2y5kb2M=?=", u"\uD55C\uAE00.doc"},
        {"=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?=", u"\u65E5\u672C"},
        // A long name split over words, a character cut between two of them.
        {"=?utf-8?B?7ZU=?= =?utf-8?B?nOq4gA==?= =?utf-8?Q?.exe?=", u"\uD55C\uAE00.exe"},
        {"=?utf-8?Q?report?= (1).pdf", u"report (1).pdf"},
        {"plain.txt", u""},  // no word: the caller keeps its name
        {"=?x-unknown?Q?a?=", u""},
        {"", u""},
    };
    for (const Case& c : cases) {
        const std::u16string got = ConvertEncodedWord(c.word);
        EXPECT_EQ(got, c.want) << "ConvertEncodedWord(\"" << c.word << "\"): got " << Hex(got)
                               << ", want " << Hex(c.want);
    }
}

TEST_F(LibraryRoute, MakeUtf8EncodedWord) {
    const std::u16string name = u"\uD55C\uAE00 report.exe";
    const mime::String word = MakeUtf8EncodedWord(name);
    EXPECT_EQ(word.rfind("=?UTF-8?Q?", 0), 0u) << word;
    // It reads back as the name.
    EXPECT_EQ(ConvertEncodedWord(word), name) << word;
    EXPECT_EQ(MakeUtf8EncodedWord(u""), "");
    // Long names come as several words, and still read back whole.
    const std::u16string longName(120, u'\uAE00');
    const mime::String words = MakeUtf8EncodedWord(longName);
    EXPECT_NE(words.find("?= =?"), mime::String::npos) << words;
    EXPECT_EQ(ConvertEncodedWord(words), longName);
}

TEST_F(LibraryRoute, KoreanNameIsPassedAsCP949InAnyCase) {
    ASSERT_EQ(m_installPath.Set(decodetest::FakeTravicFolder("recorder")), 0u);
    const struct {
        const char* word;
        std::u16string want;
    } cases[] = {
        {"=?KS_C_5601-1987?Q?a?=", u"CP949:a"},
        {"=?ks_c_5601-1987?Q?a?=", u"CP949:a"},
        {"=?Ks_C_5601-1987?Q?a?=", u"CP949:a"},
        {"=?euc-kr?Q?a?=", u"EUC-KR:a"},
        {"=?utf-8?Q?a?=", u"UTF-8:a"},
        {"=?ks_c_5601-1989?Q?a?=", u"KS_C_5601-1989:a"},  // no other name is changed
    };
    for (const auto& c : cases) {
        const std::u16string got = ConvertEncodedWord(c.word);
        EXPECT_EQ(got, c.want) << c.word << ": got " << std::string(got.begin(), got.end());
    }
}

TEST_F(LibraryRoute, WithoutTheLibraryEveryResultIsEmpty) {
    ASSERT_EQ(m_installPath.Set(testsupport::NewTempFolder()), 0u);
    EXPECT_EQ(ConvertISO2022JP(kIso2022Jp), u"");
    EXPECT_EQ(ConvertEncodedWord("=?utf-8?Q?a.txt?="), u"");
    EXPECT_EQ(MakeUtf8EncodedWord(u"a.txt"), "");
    ASSERT_EQ(m_installPath.Set(decodetest::FakeTravicFolder("no-entry")), 0u);
    EXPECT_EQ(MakeUtf8EncodedWord(u"a.txt"), "");
    ASSERT_EQ(m_installPath.Delete(), 0u);
    EXPECT_EQ(ConvertEncodedWord("=?utf-8?Q?a.txt?="), u"");
}

// A message object's route keeps the library it loaded: a later change of
// the install folder does not reach it until the route lets the library go.
TEST_F(LibraryRoute, ARouteHoldsItsLibraryUntilReleased) {
    CLibraryRoute route;
    EXPECT_EQ(ConvertEncodedWord("=?utf-8?Q?a.txt?=", &route), u"a.txt");
    ASSERT_EQ(m_installPath.Set(testsupport::NewTempFolder()), 0u);
    EXPECT_EQ(ConvertEncodedWord("=?utf-8?Q?b.txt?=", &route), u"b.txt");
    EXPECT_EQ(ConvertISO2022JP(kIso2022Jp, &route), u"\u65E5\u672C");
    EXPECT_EQ(ConvertEncodedWord(MakeUtf8EncodedWord(u"c.txt", &route), &route), u"c.txt");
    // Without the route a conversion loads a library of its own, and finds none.
    EXPECT_EQ(ConvertEncodedWord("=?utf-8?Q?b.txt?="), u"");
    route.Release();
    EXPECT_EQ(ConvertEncodedWord("=?utf-8?Q?b.txt?=", &route), u"");
    // A route that found no library looks again at its next conversion.
    ASSERT_EQ(m_installPath.Set(decodetest::TravicFolder()), 0u);
    EXPECT_EQ(ConvertEncodedWord("=?utf-8?Q?d.txt?=", &route), u"d.txt");
}

}  // namespace
