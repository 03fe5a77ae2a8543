// Parsing rules of the MIME library: header block, body, multipart splitting,
// nested messages, bounds. Each row is a small mail, the structure the
// library must read from it and the repairs it must report; every row also
// round-trips exactly.
#include <gtest/gtest.h>

#include "TreeTestSupport.h"

namespace {

using mime::RepairKind;
using mimetest::Parse;
using mimetest::Structure;

struct StructureCase {
    const char* name;
    std::string mail;
    std::string want;                 // Structure() of the parsed mail
    std::vector<RepairKind> repairs;  // each must be reported
};

void PrintTo(const StructureCase& c, std::ostream* os) {
    *os << c.name;
}

class StructureTest : public testing::TestWithParam<StructureCase> {};

TEST_P(StructureTest, ReadsStructureAndRoundTrips) {
    const StructureCase& c = GetParam();
    mimetest::RecordingSink sink;
    auto message = Parse(c.mail, &sink);
    EXPECT_EQ(Structure(*message), c.want)
        << "mail: " << testing::PrintToString(c.mail) << "\nrepairs: " << sink.names();
    for (RepairKind kind : c.repairs) {
        EXPECT_TRUE(sink.has(kind))
            << "missing repair " << mime::RepairKindName(kind) << "; got: " << sink.names();
    }
    message->assemble();
    EXPECT_EQ(std::string(message->getString()), c.mail) << "unchanged assembly differs";
}

std::string Mixed(const std::string& typeLine, const std::string& body) {
    return "Content-Type: " + typeLine + "\r\n\r\n" + body;
}

const std::string kTwoParts = "--b\r\n\r\none\r\n--b\r\n\r\ntwo\r\n--b--\r\n";

// The header block: where it starts, where it ends, what is body.
INSTANTIATE_TEST_SUITE_P(
    HeaderBlock, StructureTest,
    testing::Values(
        StructureCase{"Plain", "Subject: hi\r\n\r\nbody\r\n", "- 6", {}},
        StructureCase{
            "BareLf", "Subject: hi\nContent-Type: text/html\n\nbody\n", "text/html 5", {}},
        StructureCase{"NoBody", "Subject: hi\r\n", "- 0", {}},
        StructureCase{"NoLineEndAtAll", "Subject: hi", "- 0", {}},
        // An mbox "From " line is no field: no header block, all is body.
        StructureCase{"MboxFromLine", "From a@b Sat Mar  5 2011\nSubject: x\n\nbody\n", "- 42", {}},
        // An empty first line: no header block, everything (the empty line
        // too) is the body of a message.
        StructureCase{"EmptyFirstLine", "\r\nSubject: x\r\n\r\nbody", "- 20", {}},
        StructureCase{"ByteOrderMark",
                      "\xEF\xBB\xBF"
                      "Content-Type: text/html\r\n\r\nx",
                      "text/html 1",
                      {RepairKind::ByteOrderMark}},
        StructureCase{"FirstLineIndented",
                      "  Content-Type: text/html\r\n\r\nx",
                      "text/html 1",
                      {RepairKind::HeaderStartsWithSpace}},
        StructureCase{
            "Folded", "Content-Type: text/html;\r\n\tcharset=utf-8\r\n\r\nx", "text/html 1", {}},
        // A junk line between fields: the fields after it still count.
        StructureCase{"JunkLineThenField",
                      "X-A: 1\r\njunk line\r\nContent-Type: text/html\r\n\r\nx",
                      "text/html 1",
                      {RepairKind::HeaderJunkLine}},
        // A junk line that no field follows: the empty line is missing and
        // the body begins there.
        StructureCase{"JunkLineEndsBlock",
                      "Content-Type: text/html\r\nHello there\r\nmore\r\n",
                      "text/html 19",
                      {RepairKind::HeaderBlockUnterminated}},
        // A line of white space inside the block is a fold, not its end.
        StructureCase{"WhiteLineIsFold",
                      "X-A: 1\r\n \r\nContent-Type: text/html\r\n\r\nx",
                      "text/html 1",
                      {}},
        StructureCase{"NulAnd8Bit",
                      std::string("X-A: \0\x80\xFF\r\nContent-Type: text/html\r\n\r\nx", 38),
                      "text/html 1",
                      {RepairKind::HeaderNulByte}},
        StructureCase{"BareCr",
                      "X-A: a\rb\r\nContent-Type: text/html\r\n\r\nx",
                      "text/html 1",
                      {RepairKind::HeaderBareCr}},
        StructureCase{"LongLine",
                      "X-A: " + std::string(100000, 'a') + "\r\nContent-Type: text/html\r\n\r\nx",
                      "text/html 1",
                      {}}),
    [](const testing::TestParamInfo<StructureCase>& info) { return std::string(info.param.name); });

// Multipart bodies: delimiter lines, preamble, epilogue, missing pieces.
INSTANTIATE_TEST_SUITE_P(
    Multipart, StructureTest,
    testing::Values(
        StructureCase{"TwoParts",
                      Mixed("multipart/mixed; boundary=b", kTwoParts),
                      "multipart/mixed[2] (- 3) (- 3)",
                      {}},
        StructureCase{"PreambleEpilogue",
                      Mixed("multipart/mixed; boundary=b", "pre\r\n" + kTwoParts + "epi\r\n"),
                      "multipart/mixed[2] (- 3) (- 3)",
                      {}},
        StructureCase{
            "BareLfLines",
            "Content-Type: multipart/mixed; boundary=b\n\n--b\n\none\n--b\n\ntwo\n--b--\n",
            "multipart/mixed[2] (- 3) (- 3)",
            {}},
        // Transport padding after the boundary is allowed; other text is not.
        StructureCase{"Padding",
                      Mixed("multipart/mixed; boundary=b",
                            "--b \t\r\n\r\none\r\n--b\t\r\nnot a line\r\n--b-- \r\n"),
                      "multipart/mixed[2] (- 3) (- 10)",
                      {}},
        StructureCase{"CloseMissing",
                      Mixed("multipart/mixed; boundary=b", "--b\r\n\r\none\r\n--b\r\n\r\ntwo\r\n"),
                      "multipart/mixed[2] (- 3) (- 5)",
                      {RepairKind::CloseDelimiterMissing}},
        // Parts after a close delimiter still show (a reader that goes on).
        StructureCase{
            "EarlyClose",
            Mixed("multipart/mixed; boundary=b",
                  "--b\r\n\r\none\r\n--b--\r\n\r\nhidden\r\n--b\r\n\r\nthree\r\n--b--\r\n"),
            "multipart/mixed[3] (- 3) (- 6) (- 5)",
            {RepairKind::CloseDelimiterEarly}},
        StructureCase{"EmptyPart",
                      Mixed("multipart/mixed; boundary=b", "--b\r\n--b\r\n\r\nx\r\n--b--"),
                      "multipart/mixed[2] (- 0) (- 1)",
                      {}},
        // Boundaries match with case: "B" never occurs, so the body's own
        // delimiter lines give the boundary.
        StructureCase{"CaseMattersThenGuessed",
                      Mixed("multipart/mixed; boundary=B", kTwoParts),
                      "multipart/mixed[2] (- 3) (- 3)",
                      {RepairKind::BoundaryNotFound, RepairKind::BoundaryGuessed}},
        // A nested part with its parent's boundary cannot escape its part:
        // the parent's delimiters split first.
        StructureCase{"NestedSameBoundary",
                      Mixed("multipart/mixed; boundary=b",
                            "--b\r\nContent-Type: multipart/mixed; "
                            "boundary=b\r\n\r\n--b\r\n\r\ninner\r\n--b--\r\n"),
                      "multipart/mixed[2] (multipart/mixed 0) (- 5)",
                      {}},
        StructureCase{"Nested",
                      Mixed("multipart/mixed; boundary=o",
                            "--o\r\nContent-Type: multipart/alternative; boundary=i\r\n\r\n"
                            "--i\r\n\r\na\r\n--i\r\n\r\nb\r\n--i--\r\n--o\r\n\r\nc\r\n--o--\r\n"),
                      "multipart/mixed[2] (multipart/alternative[2] (- 1) (- 1)) (- 1)",
                      {}},
        // A missing or empty boundary: the first delimiter-like line gives it.
        StructureCase{"NoBoundaryGuessed",
                      Mixed("multipart/mixed", "x\r\n" + kTwoParts),
                      "multipart/mixed[2] (- 3) (- 3)",
                      {RepairKind::BoundaryMissing, RepairKind::BoundaryGuessed}},
        StructureCase{"EmptyBoundaryGuessed",
                      Mixed("multipart/mixed; boundary=\"\"", kTwoParts),
                      "multipart/mixed[2] (- 3) (- 3)",
                      {RepairKind::BoundaryGuessed}},
        StructureCase{"WrongBoundaryGuessed",
                      Mixed("multipart/mixed; boundary=zz", kTwoParts),
                      "multipart/mixed[2] (- 3) (- 3)",
                      {RepairKind::BoundaryNotFound, RepairKind::BoundaryGuessed}},
        // Nothing delimiter-like: the body stays whole.
        StructureCase{"NoDelimiterAtAll",
                      Mixed("multipart/mixed; boundary=b", "just text\r\n"),
                      "multipart/mixed 11",
                      {RepairKind::BoundaryNotFound}}),
    [](const testing::TestParamInfo<StructureCase>& info) { return std::string(info.param.name); });

// Nested messages.
INSTANTIATE_TEST_SUITE_P(
    Messages, StructureTest,
    testing::Values(StructureCase{"Rfc822",
                                  Mixed("message/rfc822", "Content-Type: text/html\r\n\r\nx"),
                                  "message/rfc822 {text/html 1}",
                                  {}},
                    StructureCase{"Rfc822AnyCase",
                                  Mixed("Message/RFC822", "Subject: a\r\n\r\nx"),
                                  "Message/RFC822 {- 1}",
                                  {}},
                    StructureCase{"OtherMessageSubtype",
                                  Mixed("message/delivery-status", "Subject: a\r\n\r\nx"),
                                  "message/delivery-status 15",
                                  {}},
                    // In a digest a part without Content-Type is a message.
                    StructureCase{"Digest",
                                  Mixed("multipart/digest; boundary=b",
                                        "--b\r\n\r\nSubject: a\r\n\r\nx\r\n--b--\r\n"),
                                  "multipart/digest[1] (- {- 1})",
                                  {}}),
    [](const testing::TestParamInfo<StructureCase>& info) { return std::string(info.param.name); });

// A body part that begins with its empty line has no fields; its body is
// what follows the empty line.
TEST(PartTest, EmptyFirstLineIsTheSeparator) {
    auto message = Parse(Mixed("multipart/mixed; boundary=b", "--b\r\n\r\nhello\r\n--b--\r\n"));
    ASSERT_EQ(message->body().numBodyParts(), 1);
    const mime::BodyPart& part = message->body().bodyPartAt(0);
    EXPECT_EQ(part.headers().getString(), "");
    EXPECT_EQ(part.body().getString(), "hello");
    EXPECT_EQ(message->body().preamble(), "");
}

TEST(PartTest, PreambleAndEpilogueAreKept) {
    auto message = Parse(Mixed("multipart/mixed; boundary=b", "pre\r\n" + kTwoParts + "epi\r\n"));
    EXPECT_EQ(message->body().preamble(), "pre\r\n");
    EXPECT_EQ(message->body().epilogue(), "epi\r\n");
    EXPECT_EQ(message->body().boundary(), "b");
}

TEST(PartTest, HeaderAndBodyTextsAreSlices) {
    std::string mail = "Subject: hi\r\nX-A: 1\r\n\r\nbody";
    auto message = Parse(mail);
    EXPECT_EQ(message->headers().getString(), "Subject: hi\r\nX-A: 1\r\n");
    EXPECT_EQ(message->separator(), "\r\n");
    EXPECT_EQ(message->body().getString(), "body");
    // A view of the message's own buffer, not a copy.
    EXPECT_EQ(message->body().getString().data(), message->getString().data() + 23);
}

// Nesting of messages stops at the process-wide limit: the message at the
// bound keeps its body whole.
TEST(BoundsTest, MessageDepthLimit) {
    std::string mail = "Subject: leaf\r\n\r\nx";
    for (int i = 0; i < 4; ++i) {
        mail = "Content-Type: message/rfc822\r\n\r\n" + mail;
    }
    int saved = mime::maxDepth();
    mime::setMaxDepth(2);
    mimetest::RecordingSink sink;
    auto message = Parse(mail, &sink);
    mime::setMaxDepth(saved);
    EXPECT_EQ(
        Structure(*message),
        "message/rfc822 {message/rfc822 {message/rfc822 " +
            std::to_string(
                std::string("Content-Type: message/rfc822\r\n\r\nSubject: leaf\r\n\r\nx").size()) +
            "}}");
    EXPECT_TRUE(sink.has(RepairKind::MessageDepthLimit));
    message->assemble();
    EXPECT_EQ(message->getString(), mail);
}

TEST(BoundsTest, SetMaxDepthIsClamped) {
    int saved = mime::maxDepth();
    mime::setMaxDepth(-3);
    EXPECT_EQ(mime::maxDepth(), 0);
    mime::setMaxDepth(1 << 30);
    EXPECT_EQ(mime::maxDepth(), mime::kMaxMessageDepthCap);
    mime::setMaxDepth(saved);
}

// Multipart nesting inside one message stops at 64 levels; the deepest
// entity keeps its body (with the rest of the nesting) whole.
TEST(BoundsTest, MultipartDepthLimit) {
    std::string body = "leaf";
    for (int i = 100; i > 0; --i) {
        std::string b = "b" + std::to_string(i);
        body = "Content-Type: multipart/mixed; boundary=" + b + "\r\n\r\n--" + b + "\r\n" + body +
               "\r\n--" + b + "--";
    }
    mimetest::RecordingSink sink;
    auto message = Parse(body, &sink);
    int depth = 0;
    const mime::Entity* e = message.get();
    while (e->body().numBodyParts() == 1) {
        e = &e->body().bodyPartAt(0);
        ++depth;
    }
    EXPECT_EQ(depth, mime::kMaxMultipartDepth);
    // Kept whole: no field of its own, all its bytes (its Content-Type with
    // them) in its body.
    EXPECT_EQ(e->bound(), mime::Bound::MultipartDepth);
    EXPECT_EQ(e->headers().numFields(), 0);
    EXPECT_EQ(e->body().getString(), e->getString());
    EXPECT_TRUE(e->getString().starts_with("Content-Type: multipart/mixed; boundary=b65\r\n"));
    EXPECT_NE(e->body().getString().find("leaf"), std::string_view::npos);
    EXPECT_TRUE(sink.has(RepairKind::MultipartDepthLimit));
    message->assemble();
    EXPECT_EQ(message->getString(), body);
}

}  // namespace

namespace {

// Every part within the part bound gets a node of its own, however tiny; past
// the bound one part holds the rest of the body whole, its bytes unparsed,
// and no byte is lost.
TEST(BoundsTest, PartBoundKeepsTheRestWhole) {
    std::string mail = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
    const size_t kParts = mime::kMaxBodyParts + 3;
    for (size_t i = 0; i < kParts; ++i) {
        mail += "--b\r\n\r\nx\r\n";
    }
    mail += "--b--\r\n";
    mimetest::RecordingSink sink;
    auto message = Parse(mail, &sink);
    ASSERT_EQ(static_cast<size_t>(message->body().numBodyParts()), mime::kMaxBodyParts + 1);
    EXPECT_TRUE(sink.has(RepairKind::PartLimit));
    EXPECT_FALSE(sink.has(RepairKind::NodeBudget)) << "within the bound, every part fits";
    EXPECT_EQ(message->body().bodyPartAt(0).bound(), mime::Bound::None);
    const mime::BodyPart& rest = message->body().bodyPartAt(message->body().numBodyParts() - 1);
    EXPECT_EQ(rest.bound(), mime::Bound::Parts);
    EXPECT_EQ(rest.headers().numFields(), 0);
    EXPECT_EQ(rest.body().getString(), rest.getString());
    EXPECT_EQ(rest.getString(), "\r\nx\r\n--b\r\n\r\nx\r\n--b\r\n\r\nx\r\n--b--\r\n");
    message->assemble();
    EXPECT_TRUE(message->getString() == mail);
}

// Bodies that together hold more entities than the budget keeps room for:
// where it runs out, the part at hand keeps the rest of its body whole.
TEST(BoundsTest, BudgetKeepsTheRestWhole) {
    std::string mail = "Content-Type: multipart/mixed; boundary=o\r\n\r\n";
    for (int b = 0; b < 3; ++b) {
        mail += "--o\r\nContent-Type: multipart/mixed; boundary=i\r\n\r\n";
        for (int i = 0; i < 60000; ++i) {
            mail += "--i\r\n\r\nx\r\n";
        }
        mail += "--i--\r\n";
    }
    mail += "--o--\r\n";
    mimetest::RecordingSink sink;
    auto message = Parse(mail, &sink);
    EXPECT_TRUE(sink.has(RepairKind::NodeBudget));
    ASSERT_EQ(message->body().numBodyParts(), 3);
    const mime::Body& third = message->body().bodyPartAt(2).body();
    ASSERT_GT(third.numBodyParts(), 0);
    const mime::BodyPart& rest = third.bodyPartAt(third.numBodyParts() - 1);
    EXPECT_EQ(rest.bound(), mime::Bound::Budget);
    EXPECT_EQ(rest.body().getString(), rest.getString());
    EXPECT_TRUE(rest.getString().ends_with("--i--")) << rest.getString().substr(0, 40);
    message->assemble();
    EXPECT_TRUE(message->getString() == mail);
}

// A header block larger than the budget: the message keeps the fields read
// before it ran out, its body holds the rest of the block and the body
// whole, and a changed field is written with the rest still after it.
TEST(BoundsTest, HeaderBudgetKeepsTheRestOfTheMessageWhole) {
    std::string mail = "From: a@b.example\r\n";
    for (int i = 0; i < 60000; ++i) {
        mail += "X:\r\n";
    }
    const std::string rest =
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nx\r\n--b--\r\n";
    mail += rest;
    mimetest::RecordingSink sink;
    auto message = Parse(mail, &sink);
    EXPECT_TRUE(sink.has(RepairKind::NodeBudget));
    EXPECT_EQ(message->bound(), mime::Bound::Budget);
    const int fields = message->headers().numFields();
    EXPECT_GT(fields, 1000);
    EXPECT_LT(fields, 60001);
    EXPECT_FALSE(message->headers().hasField("Content-Type"));
    EXPECT_EQ(message->body().numBodyParts(), 0);
    EXPECT_EQ(message->headers().getString().size() + message->body().getString().size(),
              mail.size());
    EXPECT_TRUE(message->body().getString().ends_with(rest));
    message->assemble();
    EXPECT_TRUE(message->getString() == mail);
    message->headers().fieldAt(0).fieldBody().setText("c@d.example");
    message->assemble();
    std::string changed = mail;
    changed.replace(6, 11, "c@d.example");
    // Compared whole, not printed: the mail is large.
    EXPECT_TRUE(message->getString() == changed) << message->getString().substr(0, 80);
}

}  // namespace

namespace {

// The deepest tree the bounds allow (nested messages at the cap, each with
// its full multipart nesting) parses, walks and assembles without running
// out of stack.
TEST(BoundsTest, DeepestTreeFitsTheStack) {
    int saved = mime::maxDepth();
    mime::setMaxDepth(mime::kMaxMessageDepthCap);
    std::string mail = "Subject: leaf\r\n\r\nx";
    for (int m = 0; m < 10; ++m) {
        for (int i = 0; i < 60; ++i) {
            std::string b = "m" + std::to_string(m) + "b" + std::to_string(i);
            mail = "Content-Type: multipart/mixed; boundary=" + b + "\r\n\r\n--" + b + "\r\n" +
                   mail + "\r\n--" + b + "--";
        }
        mail = "Content-Type: message/rfc822\r\n\r\n" + mail;
    }
    auto message = Parse(mail);
    mime::setMaxDepth(saved);
    int depth = 0;
    const mime::Entity* e = message.get();
    while (true) {
        if (e->body().numBodyParts() == 1) {
            e = &e->body().bodyPartAt(0);
        } else if (e->body().message()) {
            e = e->body().message();
        } else {
            break;
        }
        ++depth;
    }
    EXPECT_GT(depth, 300);
    EXPECT_LE(depth, 400);
    message->assemble();
    EXPECT_EQ(message->getString(), mail);
    mime::BodyPart copy(message->body().message()->body().bodyPartAt(0));
    EXPECT_EQ(copy.getString(), message->body().message()->body().bodyPartAt(0).getString());
}

}  // namespace
