// Parsing rules of the MIME library: header block, body, multipart splitting,
// nested messages, bounds. Each row is a small mail and the structure the
// library must read from it; every row also round-trips exactly.
#include <gtest/gtest.h>

#include "TreeTestSupport.h"

namespace {

using mimetest::Parse;
using mimetest::Structure;

struct StructureCase {
    const char* name;
    std::string mail;
    std::string want;
};

class StructureTest : public testing::TestWithParam<StructureCase> {};

TEST_P(StructureTest, ReadsStructureAndRoundTrips) {
    const StructureCase& c = GetParam();
    mimetest::RecordingSink sink;
    auto message = Parse(c.mail, &sink);
    EXPECT_EQ(Structure(*message), c.want) << "mail: " << testing::PrintToString(c.mail)
                                           << "\nrepairs: " << sink.names();
    message->assemble();
    EXPECT_EQ(std::string(message->getString()), c.mail) << "unchanged assembly differs";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, StructureTest,
    testing::Values(
        StructureCase{"plain", "Subject: hi\r\n\r\nbody\r\n", "- 6"},
        StructureCase{"multipart",
                      "Content-Type: multipart/mixed; boundary=b\r\n\r\npre\r\n--b\r\n"
                      "Content-Type: text/plain\r\n\r\nhello\r\n--b\r\n\r\nx\r\n--b--\r\nepi\r\n",
                      "multipart/mixed[2] (text/plain 5) (- 1)"}),
    [](const testing::TestParamInfo<StructureCase>& info) { return std::string(info.param.name); });

}  // namespace
