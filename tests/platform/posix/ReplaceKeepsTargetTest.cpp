// A whole-file write that replaces its target keeps what the target was:
// its permission bits, and a symbolic link stays a link to the file it named.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "foundation/Text.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"

namespace {

std::function<uint32_t(platform::File&)> Writer(std::string bytes) {
    return [bytes](platform::File& file) { return file.WriteAll(bytes.data(), bytes.size()); };
}

TEST(ReplaceKeepsTarget, PermissionBitsAndLinksStay) {
    const std::u16string folder = testsupport::NewTempFolder();
    const std::u16string target = folder + u"mail.eml";
    const std::string native = foundation::Utf16ToUtf8(target);
    ASSERT_TRUE(testsupport::WriteWholeFile(target, "old"));
    ASSERT_EQ(::chmod(native.c_str(), 0640), 0);
    ASSERT_EQ(platform::WriteWholeFile(target, platform::Disposition::CreateAlways, Writer("new")),
              0u);
    struct stat st {};
    ASSERT_EQ(::stat(native.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const std::string link = foundation::Utf16ToUtf8(folder + u"link.eml");
    ASSERT_EQ(::symlink(native.c_str(), link.c_str()), 0);
    ASSERT_EQ(platform::WriteWholeFile(foundation::Utf8ToUtf16(link),
                                       platform::Disposition::CreateAlways, Writer("through")),
              0u);
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadWholeFile(target, &bytes));
    EXPECT_EQ(bytes, "through");
}

}  // namespace
