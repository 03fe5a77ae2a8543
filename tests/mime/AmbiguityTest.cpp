// Mails that readers disagree on: the library takes the reading that shows
// the scanner more and reports the ambiguity. One table per kind.
#include <gtest/gtest.h>

#include "TreeTestSupport.h"

namespace {

using mime::RepairKind;
using mimetest::Parse;
using mimetest::Structure;

// One mail and the reading expected of it. In the notation of want, "multipart/mixed[2] (- 3) (-
// 3)" is a multipart with two parts, each without a type and with a body of 3 bytes, such as
// "one". The line break before a delimiter is not counted.
struct AmbiguityCase {
    const char* name;
    std::string headers;  // the top header block, without the empty line
    std::string body;
    std::string want;  // Structure()
    // The report that must be among those made; others may come with it.
    RepairKind repair;
};

// gtest calls this for the parameter, so a failure shows the case's name and not the bytes of the
// struct.
void PrintTo(const AmbiguityCase& c, std::ostream* os) {
    *os << c.name;
}

class AmbiguityTest : public testing::TestWithParam<AmbiguityCase> {};

// Each case checks three things: the structure chosen, the report of the ambiguity, and that the
// mail is written back unchanged.
TEST_P(AmbiguityTest, ShowsMoreAndReports) {
    const AmbiguityCase& c = GetParam();
    // The first CRLF ends the last header line and the second is the empty line before the body.
    std::string mail = c.headers + "\r\n\r\n" + c.body;
    mimetest::RecordingSink sink;
    auto message = Parse(mail, &sink);
    EXPECT_EQ(Structure(*message), c.want)
        << "mail: " << testing::PrintToString(mail) << "\nrepairs: " << sink.names();
    EXPECT_TRUE(sink.has(c.repair))
        << "missing " << mime::RepairKindName(c.repair) << "; got: " << sink.names();
    message->assemble();
    // A repair changes how the mail is read, never its bytes, even when the boundary used is not
    // the one written in the field.
    EXPECT_EQ(message->getString(), mail);
}

// Two parts under the delimiter ab. Nearly all multipart cases use this body, so they differ only
// in how the header leads to "ab".
const std::string kParts = "--ab\r\n\r\none\r\n--ab\r\n\r\ntwo\r\n--ab--\r\n";
// Three parts under cd, one more than kParts, so that a choice by number of parts has a clear
// winner.
const std::string kMoreParts = "--cd\r\n\r\n1\r\n--cd\r\n\r\n2\r\n--cd\r\n\r\n3\r\n--cd--\r\n";

// A multipart Content-Type with `decoys` boundary parameters that never
// occur ("a" and then a1, a2, ...: prefixes of the real one among them)
// before the real one, "ab": few candidates are compared one by one, many
// go through the tree of candidates, very many through its index too; all
// must choose alike.
std::string ManyBoundaries(int decoys) {
    std::string field = "Content-Type: multipart/mixed; boundary=a";
    for (int i = 1; i < decoys; ++i)
        field += "; boundary=a" + std::to_string(i);
    return field + "; boundary=ab";
}

// The body decides between the fields, not their order: with boundaries zz and ab, only "--ab"
// occurs, so the second field is taken. Order counts just when no multipart matches the body.
INSTANTIATE_TEST_SUITE_P(
    DuplicateContentType, AmbiguityTest,
    testing::Values(
        // A text type first, a multipart whose delimiters occur second.
        AmbiguityCase{"MultipartWins",
                      "Content-Type: text/plain\r\nContent-Type: multipart/mixed; boundary=ab",
                      kParts, "multipart/mixed[2] (- 3) (- 3)", RepairKind::DuplicateContentType},
        // Two multiparts: the one whose delimiters occur.
        AmbiguityCase{"OccurringWins",
                      "Content-Type: multipart/mixed; boundary=zz\r\nContent-Type: "
                      "multipart/mixed; boundary=ab",
                      kParts, "multipart/mixed[2] (- 3) (- 3)", RepairKind::DuplicateContentType},
        // No multipart occurs: the first field.
        AmbiguityCase{"FirstOtherwise", "Content-Type: text/html\r\nContent-Type: text/plain", "x",
                      "text/html 1", RepairKind::DuplicateContentType}),
    [](const testing::TestParamInfo<AmbiguityCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Boundary, AmbiguityTest,
    testing::Values(
        AmbiguityCase{"SeveralFirstAbsent",
                      "Content-Type: multipart/mixed; boundary=zz; boundary=ab", kParts,
                      "multipart/mixed[2] (- 3) (- 3)", RepairKind::SeveralBoundaries},
        AmbiguityCase{"SeveralMorePartsWin",
                      "Content-Type: multipart/mixed; boundary=ab; boundary=cd",
                      kParts + kMoreParts, "multipart/mixed[3] (- 1) (- 1) (- 1)",
                      RepairKind::SeveralBoundaries},
        AmbiguityCase{"Rfc2231Sections",
                      "Content-Type: multipart/mixed; boundary*0=a; boundary*1=b", kParts,
                      "multipart/mixed[2] (- 3) (- 3)", RepairKind::BoundaryNormalised},
        AmbiguityCase{"Rfc2231Encoded", "Content-Type: multipart/mixed; boundary*=us-ascii'en'a%62",
                      kParts, "multipart/mixed[2] (- 3) (- 3)", RepairKind::BoundaryNormalised},
        AmbiguityCase{"StraySpaceInQuotes", "Content-Type: multipart/mixed; boundary=\" ab \"",
                      kParts, "multipart/mixed[2] (- 3) (- 3)", RepairKind::BoundaryNormalised},
        AmbiguityCase{"StrayQuoteMarks", "Content-Type: multipart/mixed; boundary=\"a\"b\"", kParts,
                      "multipart/mixed[2] (- 3) (- 3)", RepairKind::BoundaryNormalised},
        AmbiguityCase{"FoldedInsideQuotes", "Content-Type: multipart/mixed; boundary=\"a\r\n b\"",
                      kParts, "multipart/mixed[2] (- 3) (- 3)", RepairKind::BoundaryNormalised},
        AmbiguityCase{"EncodedWord",
                      "Content-Type: multipart/mixed; boundary=\"=?us-ascii?Q?ab?=\"", kParts,
                      "multipart/mixed[2] (- 3) (- 3)", RepairKind::BoundaryNormalised},
        AmbiguityCase{"PrefixOfTheRealOne", ManyBoundaries(1), kParts,
                      "multipart/mixed[2] (- 3) (- 3)", RepairKind::SeveralBoundaries},
        AmbiguityCase{"ManyCandidates", ManyBoundaries(11), kParts,
                      "multipart/mixed[2] (- 3) (- 3)", RepairKind::SeveralBoundaries},
        AmbiguityCase{"VeryManyCandidates", ManyBoundaries(40), kParts,
                      "multipart/mixed[2] (- 3) (- 3)", RepairKind::SeveralBoundaries},
        AmbiguityCase{"MissingGuessed", "Content-Type: multipart/mixed", kParts,
                      "multipart/mixed[2] (- 3) (- 3)", RepairKind::BoundaryGuessed},
        AmbiguityCase{"NeverOccursGuessed", "Content-Type: multipart/mixed; boundary=nope", kParts,
                      "multipart/mixed[2] (- 3) (- 3)", RepairKind::BoundaryGuessed}),
    [](const testing::TestParamInfo<AmbiguityCase>& info) { return std::string(info.param.name); });

// Either start could cost the reader the first field, and with it the whole multipart. A line that
// starts with a space normally continues the field before it, but here there is none. The literal
// is split after \xBF because the C of "Content" is a hex digit and would become part of the
// escape.
INSTANTIATE_TEST_SUITE_P(
    HeaderStart, AmbiguityTest,
    testing::Values(AmbiguityCase{"ByteOrderMark",
                                  "\xEF\xBB\xBF"
                                  "Content-Type: multipart/mixed; boundary=ab",
                                  kParts, "multipart/mixed[2] (- 3) (- 3)",
                                  RepairKind::ByteOrderMark},
                    AmbiguityCase{"LeadingSpace", " Content-Type: multipart/mixed; boundary=ab",
                                  kParts, "multipart/mixed[2] (- 3) (- 3)",
                                  RepairKind::HeaderStartsWithSpace}),
    [](const testing::TestParamInfo<AmbiguityCase>& info) { return std::string(info.param.name); });

// Duplicate Content-Transfer-Encoding fields: the one whose decoding
// succeeds, base64 before quoted-printable before the others.
struct EncodingCase {
    // Also the suffix of the test's name, so it must be unique in its table and made of letters
    // and digits.
    const char* name;
    std::string fields;
    std::string body;
    // The encoding the message must report as the one in force.
    mime::TransferEncodingType::Type want;
};

void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.name;
}

// A class of its own, since a parameterized fixture is bound to one parameter type.
class DuplicateEncodingTest : public testing::TestWithParam<EncodingCase> {};

// The encoding is judged by whether the body decodes under it. As above, the choice must be
// reported and must leave both fields in the written mail.
TEST_P(DuplicateEncodingTest, ChoosesTheDecodingThatSucceeds) {
    const EncodingCase& c = GetParam();
    std::string mail = c.fields + "\r\n\r\n" + c.body;
    mimetest::RecordingSink sink;
    auto message = Parse(mail, &sink);
    EXPECT_EQ(message->headers().contentTransferEncoding().asEnum(), c.want)
        << "mail: " << testing::PrintToString(mail);
    EXPECT_TRUE(sink.has(RepairKind::DuplicateTransferEncoding)) << sink.names();
    message->assemble();
    EXPECT_EQ(message->getString(), mail);
}

// In the first case base64 wins although 7bit comes first. "caf=C3=A9 !" is no base64, because of
// the = inside and the !, but it is valid quoted-printable. "plain=3D" would be legal as 8bit too,
// and quoted-printable goes before it. In the last case the ! rules out base64, so the first
// field, 8bit, stays.
INSTANTIATE_TEST_SUITE_P(
    Table, DuplicateEncodingTest,
    testing::Values(
        EncodingCase{"Base64Second",
                     "Content-Transfer-Encoding: 7bit\r\nContent-Transfer-Encoding: base64",
                     "TVqQAAMAAAAEAAAA\r\n", mime::TransferEncodingType::BASE64},
        EncodingCase{
            "Base64FailsQpWins",
            "Content-Transfer-Encoding: base64\r\nContent-Transfer-Encoding: quoted-printable",
            "caf=C3=A9 !\r\n", mime::TransferEncodingType::QUOTED_PRINTABLE},
        EncodingCase{
            "QpBeforeIdentity",
            "Content-Transfer-Encoding: 8bit\r\nContent-Transfer-Encoding: quoted-printable",
            "plain=3D\r\n", mime::TransferEncodingType::QUOTED_PRINTABLE},
        EncodingCase{"NoneSucceedsFirst",
                     "Content-Transfer-Encoding: 8bit\r\nContent-Transfer-Encoding: base64",
                     "not base64 at all!\r\n", mime::TransferEncodingType::_8BIT}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

}  // namespace
