// The nesting limit of Open and ParseBuffer. The MIME library holds one
// limit for the whole process and Open sets it to 5, so ParseBuffer reads
// with the library's default until an Open has run in the process, and with
// 5 after; a message at the limit keeps the rest of the mail in its body.
#include <gtest/gtest.h>

#include <string>

#include "mime/Library.h"
#include "support/TestSupport.h"
#include "traverse_Access.h"

namespace {

using traverse_test::NewObject;
using traverse_test::OpenPath;
using traverse_test::ParseText;

// A mail with `levels` messages nested one in the other.
std::string NestedMessages(int levels) {
    std::string mail = "Subject: m" + std::to_string(levels) + "\r\n\r\nleaf\r\n";
    for (int i = levels - 1; i >= 0; --i) {
        mail = "Subject: m" + std::to_string(i) + "\r\nContent-Type: message/rfc822\r\n\r\n" + mail;
    }
    return mail;
}

TEST(ParseDepth, ParseBufferReadsWithTheLimitOfTheProcess) {
    const int saved = mime::maxDepth();
    const std::string mail = NestedMessages(8);
    // A process in which no Open has run yet.
    mime::setMaxDepth(mime::kDefaultMaxDepth);
    auto before = NewObject();
    ASSERT_EQ(ParseText(*before, mail), 0u);
    EXPECT_EQ(before->GetMailCount(), 9u);

    const std::u16string path = testsupport::NewTempFolder() + u"deep.eml";
    ASSERT_TRUE(testsupport::WriteWholeFile(path, mail));
    auto opened = NewObject();
    ASSERT_EQ(OpenPath(*opened, path), 0u);
    EXPECT_EQ(opened->GetMailCount(), 6u);

    // Every object parses with the limit Open set; one parsed before keeps
    // its index.
    auto after = NewObject();
    ASSERT_EQ(ParseText(*after, mail), 0u);
    EXPECT_EQ(after->GetMailCount(), 6u);
    EXPECT_EQ(before->GetMailCount(), 9u);
    mime::setMaxDepth(saved);
}

}  // namespace
