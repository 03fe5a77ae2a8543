// Mails that common readers open whole but that a strict parser reads with a
// part hidden: each row holds the broken form beside its sound twin. Both
// must read to the same structure (the broken one reports its repair), the
// attachment in each decodes to the same bytes, and both assemble unchanged
// to exactly their input.
#include <gtest/gtest.h>

#include "TreeTestSupport.h"

namespace {

using mime::RepairKind;
using mimetest::Parse;
using mimetest::Structure;

struct TwinCase {
    const char* name;
    std::string sound;
    std::string broken;
    std::string want;  // Structure() of both
    RepairKind repair;
};

void PrintTo(const TwinCase& c, std::ostream* os) {
    *os << c.name;
}

// The decoded body of the first part (depth first) whose transfer encoding
// is base64, or "" when there is none.
std::string FirstBase64(const mime::Entity& entity) {
    const mime::Field* cte = entity.headers().chosenTransferEncoding();
    const auto* enc =
        cte ? mime::node_cast<mime::TransferEncodingType>(&cte->fieldBody()) : nullptr;
    if (enc && enc->asEnum() == mime::TransferEncodingType::BASE64) {
        return mime::Base64Decoder().decode(mime::String(entity.body().getString()));
    }
    const mime::Body& body = entity.body();
    for (int i = 0; i < body.numBodyParts(); ++i) {
        std::string found = FirstBase64(body.bodyPartAt(i));
        if (!found.empty()) {
            return found;
        }
    }
    return body.message() ? FirstBase64(*body.message()) : std::string();
}

class TwinTest : public testing::TestWithParam<TwinCase> {};

TEST_P(TwinTest, BrokenFormReadsLikeItsTwin) {
    const TwinCase& c = GetParam();
    mimetest::RecordingSink soundSink;
    auto sound = Parse(c.sound, &soundSink);
    EXPECT_EQ(Structure(*sound), c.want) << "sound form; repairs: " << soundSink.names();
    EXPECT_FALSE(soundSink.has(c.repair)) << soundSink.names();

    mimetest::RecordingSink sink;
    auto broken = Parse(c.broken, &sink);
    EXPECT_EQ(Structure(*broken), c.want)
        << "broken form: " << testing::PrintToString(c.broken) << "\nrepairs: " << sink.names();
    EXPECT_TRUE(sink.has(c.repair))
        << "missing " << mime::RepairKindName(c.repair) << "; got: " << sink.names();
    EXPECT_EQ(FirstBase64(*broken), FirstBase64(*sound));
    EXPECT_EQ(FirstBase64(*broken), std::string("MZ\x90\0\3\0\0\0", 8)) << "no attachment";

    sound->assemble();
    EXPECT_EQ(sound->getString(), c.sound);
    broken->assemble();
    EXPECT_EQ(broken->getString(), c.broken);
}

// A text part and an attachment whose payload decodes to "MZ\x90\0\3\0\0\0".
const std::string kText = "Content-Type: text/plain\r\n\r\nhello";
const std::string kExe =
    "Content-Type: application/octet-stream; name=\"evil.exe\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nTVqQAAMAAAA=";
const std::string kTop = "From: a@b.example\r\nSubject: twin\r\n";

std::string Mixed(const std::string& boundaryParams, const std::string& body) {
    return kTop + "Content-Type: multipart/mixed; " + boundaryParams + "\r\n\r\n" + body;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

const std::string kSoundMixed =
    Mixed("boundary=\"b\"", "--b\r\n" + kText + "\r\n--b\r\n" + kExe + "\r\n--b--\r\n");
const std::string kWant = "multipart/mixed[2] (text/plain 5) (application/octet-stream 12)";

// Bare delimiter lines of a second boundary inside the text part.
const std::string kFakeLines =
    "--b\r\n" + kText + "\r\n--fake\r\n--fake\r\n--fake\r\n--b\r\n" + kExe + "\r\n--b--\r\n";

// A forwarded message whose own body is multipart.
std::string Forwarded(const std::string& envelope) {
    return kTop + "Content-Type: message/rfc822\r\n\r\n" + envelope +
           "From: c@d.example\r\nSubject: inner\r\nContent-Type: multipart/mixed; boundary=in\r\n"
           "\r\n--in\r\n" +
           kText + "\r\n--in\r\n" + kExe + "\r\n--in--\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Reading, TwinTest,
    testing::Values(
        // Old Mac mail: every line ends in a bare CR.
        TwinCase{"BareCr", kSoundMixed, Replace(kSoundMixed, "\r\n", "\r"), kWant,
                 RepairKind::HeaderBareCr},
        // CR LF, LF and bare CR mixed in one mail.
        TwinCase{"MixedLineEnds", kSoundMixed,
                 kTop + "Content-Type: multipart/mixed; boundary=\"b\"\r\r--b\n" +
                     Replace(kText, "\r\n", "\r") + "\n--b\r\n" + Replace(kExe, "\r\n", "\n") +
                     "\r--b--\r",
                 kWant, RepairKind::HeaderBareCr},
        // "--b" with more text after it is a delimiter of b (RFC 2046 5.1.1).
        TwinCase{"DelimiterContinues", kSoundMixed,
                 Mixed("boundary=\"b\"",
                       "--b\r\n" + kText + "\r\n--b_2nd part\r\n" + kExe + "\r\n--b--\r\n"),
                 kWant, RepairKind::DelimiterContinued},
        // The first delimiter right after the header block, no empty line.
        TwinCase{"DelimiterEndsHeaderBlock", kSoundMixed,
                 kTop + "Content-Type: multipart/mixed; boundary=\"b\"\r\n--b\r\n" + kText +
                     "\r\n--b\r\n" + kExe + "\r\n--b--\r\n",
                 kWant, RepairKind::HeaderBlockUnterminated},
        // A forwarded message that begins with its mbox envelope line.
        TwinCase{"NestedEnvelopeLine", Forwarded(""),
                 Forwarded("From c@d.example Sat Mar  5 09:07:02 2011\r\n"),
                 "message/rfc822 {multipart/mixed[2] (text/plain 5) "
                 "(application/octet-stream 12)}",
                 RepairKind::EnvelopeLine},
        // A second boundary whose bare delimiter lines make empty and
        // headerless parts does not win over the first.
        TwinCase{"BoundaryOfEmptyParts", Mixed("boundary=\"b\"", kFakeLines),
                 Mixed("boundary=\"b\"; boundary=\"fake\"", kFakeLines),
                 "multipart/mixed[2] (text/plain 29) (application/octet-stream 12)",
                 RepairKind::SeveralBoundaries}),
    [](const testing::TestParamInfo<TwinCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

struct ReadCase {
    const char* name;
    std::string mail;
    std::string want;  // Structure()
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, ReadsAndRoundTrips) {
    const ReadCase& c = GetParam();
    mimetest::RecordingSink sink;
    auto message = Parse(c.mail, &sink);
    EXPECT_EQ(Structure(*message), c.want) << "repairs: " << sink.names();
    message->assemble();
    EXPECT_EQ(message->getString(), c.mail);
}

// A nested multipart whose boundary extends the outer one ("b_in" after "b").
std::string NestedExtending(const std::string& innerTypeEnd,
                            const std::string& innerBoundary = "boundary=\"b_in\"") {
    return Mixed("boundary=b", "--b\r\nContent-Type: multipart/alternative; " + innerBoundary +
                                   innerTypeEnd + "--b_in\r\n" + kText + "\r\n--b_in\r\n" + kText +
                                   "\r\n--b_in--\r\n--b\r\n" + kExe + "\r\n--b--\r\n");
}

std::string ManyBoundaries(int n, int occurring) {
    std::string params = "boundary=x0";
    for (int i = 1; i < n; ++i) {
        params += "; boundary=x" + std::to_string(i);
    }
    std::string b = "x" + std::to_string(occurring);
    return Mixed(
        params, "--" + b + "\r\n" + kText + "\r\n--" + b + "\r\n" + kExe + "\r\n--" + b + "--\r\n");
}

std::string ManyContentTypes(int n, int occurring) {
    std::string mail = kTop;
    for (int i = 0; i < n; ++i) {
        mail += "Content-Type: multipart/mixed; boundary=f" + std::to_string(i) + "\r\n";
    }
    std::string b = "f" + std::to_string(occurring);
    return mail + "\r\n--" + b + "\r\n" + kText + "\r\n--" + b + "\r\n" + kExe + "\r\n--" + b +
           "--\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Reading, ReadTest,
    testing::Values(
        // The inner delimiters are not delimiters of the outer boundary.
        ReadCase{"NestedBoundaryExtendsOuter", NestedExtending("\r\n\r\n"),
                 "multipart/mixed[2] (multipart/alternative[2] (text/plain 5) (text/plain 5)) "
                 "(application/octet-stream 12)"},
        // ... also when the inner one is declared in RFC 2231 sections.
        ReadCase{"NestedBoundaryInSections",
                 NestedExtending("\r\n\r\n", "boundary*1=\"in\"; boundary*0=\"b_\""),
                 "multipart/mixed[2] (multipart/alternative[2] (text/plain 5) (text/plain 5)) "
                 "(application/octet-stream 12)"},
        // ... also when the part's header block has no empty line.
        ReadCase{"NestedDelimiterEndsPartHeader", NestedExtending("\r\n"),
                 "multipart/mixed[2] (multipart/alternative[2] (text/plain 5) (text/plain 5)) "
                 "(application/octet-stream 12)"},
        // An inner boundary that begins like the outer close line ("b--x").
        ReadCase{
            "NestedBoundaryBeginsLikeClose",
            Mixed("boundary=b", "--b\r\nContent-Type: multipart/alternative; boundary=\"b--x\"" +
                                    std::string("\r\n\r\n--b--x\r\n") + kText +
                                    "\r\n--b--x--\r\n--b\r\n" + kExe + "\r\n--b--\r\n"),
            "multipart/mixed[2] (multipart/alternative[1] (text/plain 5)) "
            "(application/octet-stream 12)"},
        // A bare CR ends a header field: its body holds no CR.
        ReadCase{"BareCrFieldEnds", "Subject: a\rContent-Type: text/html\r\rbody", "text/html 4"},
        // CR CR LF: a bare CR line end, then an empty line.
        ReadCase{"CrCrLf", "Subject: a\r\r\nContent-Type: text/html\r\n\r\nbody", "- 31"},
        // Two boundaries whose parts carry fields alike: the first declared.
        ReadCase{"TieGoesToFirstDeclared",
                 Mixed("boundary=two; boundary=one",
                       "--one\r\n" + kText + "\r\n--one\r\n" + kExe + "\r\n--one--\r\n--two\r\n" +
                           kText + "\r\n--two\r\n" + kText + "\r\n--two--\r\n"),
                 "multipart/mixed[2] (text/plain 5) (text/plain 5)"},
        // A value of many \" pairs: the parameters after it still read.
        ReadCase{"QuotePairs",
                 kTop + "Content-Type: multipart/mixed; name=" +
                     Replace(std::string(2000, 'q'), "q", "\\\"") + "; boundary=b\r\n\r\n--b\r\n" +
                     kText + "\r\n--b\r\n" + kExe + "\r\n--b--\r\n",
                 kWant},
        // Thousands of boundary parameters: the one whose delimiters occur.
        ReadCase{"ManyBoundaryParameters", ManyBoundaries(5000, 4321), kWant},
        // Thousands of multipart Content-Type fields: the one that occurs.
        ReadCase{"ManyContentTypeFields", ManyContentTypes(3000, 2999), kWant}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

}  // namespace
