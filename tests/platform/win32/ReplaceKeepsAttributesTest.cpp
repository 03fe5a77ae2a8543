// A whole-file write that replaces its target keeps the target's attributes
// (a hidden mail stays hidden), as ReplaceFileW does.
#include <windows.h>
#undef CreateDirectory
#undef DeleteFile
#undef ReplaceFile

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/Platform.h"
#include "support/TestSupport.h"

namespace {

TEST(ReplaceKeepsAttributes, AHiddenTargetStaysHidden) {
    const std::u16string target = testsupport::NewTempFolder() + u"mail.eml";
    const std::wstring wide(target.begin(), target.end());
    ASSERT_TRUE(testsupport::WriteWholeFile(target, "old"));
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_EQ(
        platform::WriteWholeFile(target, platform::Disposition::CreateAlways,
                                 [](platform::File& file) { return file.WriteAll("new", 3); }),
        0u);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadWholeFile(target, &bytes));
    EXPECT_EQ(bytes, "new");
}

}  // namespace
