// The names extract gives the sender's attachment names, case by case: the
// bounds on length in both units, surrogate pairs and device names that the
// hostile-names mail does not all reach.
#include "SafeName.h"

#include <gtest/gtest.h>

#include <string>

#include "ToolText.h"

namespace {

using tool::SafeFileName;
using tool::Utf8;

struct Case {
    std::u16string name;
    std::u16string safe;
};

TEST(SafeFileName, KeepsTheNameInsideTheFolderAndVisible) {
    const Case cases[] = {
        {u"report.pdf", u"report.pdf"},
        {u"../../x", u"x"},
        {u"..\\..\\x.exe", u"x.exe"},
        {u"/abs/dir/file", u"file"},
        {u"C:\\Windows\\evil.dll", u"evil.dll"},
        {u"C:x", u"C_x"},
        {u"x.txt:stream", u"x.txt_stream"},
        {u"a<b>c|d?e*f\"g", u"a_b_c_d_e_f_g"},
        {u"invoice\u202Efdp.exe", u"invoice_fdp.exe"},
        {u"a\u2066b\u200Fc", u"a_b_c"},
        {u"cr\r\nlf.txt", u"cr__lf.txt"},
        {std::u16string(u"a\0b.exe", 7), u"a_b.exe"},
        {u"trailing. . ", u"trailing"},
        {u"  leading", u"leading"},
        {u".bashrc", u"_.bashrc"},
        {u"..", u""},
        {u".", u""},
        {u"", u""},
        {u"___", u""},
        {u"dir/", u""},
        {u"CON", u"_CON"},
        {u"con.txt", u"_con.txt"},
        {u"Nul .tar.gz", u"_Nul .tar.gz"},
        {u"COM1", u"_COM1"},
        {u"lpt9.doc", u"_lpt9.doc"},
        {u"COM\u00B9", u"_COM\u00B9"},
        {u"CONOUT$", u"_CONOUT$"},
        {u"COM10", u"COM10"},
        {u"CONSOLE.txt", u"CONSOLE.txt"},
        {u"\U0001F600.png", u"\U0001F600.png"},
        {u"\xD800.txt", u"_.txt"},  // an unpaired surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(SafeFileName(c.name)), Utf8(c.safe)) << "name: " << tool::Escaped(c.name);
}

TEST(SafeFileName, LongNamesKeepTheirExtensionWithinBothBounds) {
    const std::u16string ascii = SafeFileName(std::u16string(4000, u'L') + u".txt");
    EXPECT_EQ(ascii.size(), 100u);
    EXPECT_EQ(ascii.substr(96), u".txt");

    // 3 bytes a character in UTF-8: the 150-byte bound comes first.
    const std::u16string korean = SafeFileName(std::u16string(90, u'\uACAC') + u".hwp");
    EXPECT_LE(Utf8(korean).size(), 150u);
    EXPECT_GT(Utf8(korean).size(), 140u);
    EXPECT_EQ(korean.substr(korean.size() - 4), u".hwp");

    // Pairs of surrogates are cut whole, never in half.
    std::u16string faces;
    for (int i = 0; i < 60; ++i) faces += u"\U0001F600";
    const std::u16string cut = SafeFileName(faces);
    EXPECT_LE(Utf8(cut).size(), 150u);
    EXPECT_EQ(cut.size() % 2, 0u);
    EXPECT_EQ(Utf8(cut).find("\xEF\xBF\xBD"), std::string::npos);

    // A long "extension" is no extension: the name is cut as a whole.
    const std::u16string dots = SafeFileName(u"a." + std::u16string(300, u'b'));
    EXPECT_EQ(dots.size(), 100u);
}

TEST(NameSet, NoTwoPartsShareAFileInEitherBuild) {
    tool::NameSet names;
    names.Reserve(u"manifest.json");
    EXPECT_EQ(names.Take(u"report.txt"), u"report.txt");
    EXPECT_EQ(names.Take(u"REPORT.TXT"), u"REPORT~2.TXT");
    EXPECT_EQ(names.Take(u"report.txt"), u"report~3.txt");
    EXPECT_EQ(names.Take(u"Manifest.JSON"), u"Manifest~2.JSON");
    EXPECT_EQ(names.Take(u"x"), u"x");
    EXPECT_EQ(names.Take(u"x"), u"x~2");
    // A name that looks like a numbered one is taken as it stands, and the
    // next clash skips it.
    EXPECT_EQ(names.Take(u"x~3"), u"x~3");
    EXPECT_EQ(names.Take(u"x"), u"x~4");
}

}  // namespace
