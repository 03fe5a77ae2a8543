// Loading a library by its full path, in both builds: the test library is
// named as the Windows build names it, and the posix build finds its
// libPlatformTestLibrary.so.
#include <gtest/gtest.h>

#include "platform/Platform.h"

namespace {

std::u16string LibraryPath(const char* name) {
    return platform::BuildPathToNative(std::string(PLATFORM_TEST_LIBRARY_DIR) + "/" + name);
}

TEST(Library, LoadsByFullPathAndFindsItsEntryPoint) {
    platform::Library library;
    EXPECT_FALSE(library.IsLoaded());
    ASSERT_EQ(library.Load(LibraryPath("PlatformTestLibrary.dll")), 0u);
    EXPECT_TRUE(library.IsLoaded());
    using AddFn = int (*)(int, int);
    const auto add = reinterpret_cast<AddFn>(library.Symbol("PlatformTestAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(40, 2), 42);

    EXPECT_EQ(library.Symbol("PlatformTestAbsent"), nullptr);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorProcNotFound);
    EXPECT_EQ(library.Symbol(""), nullptr);
    EXPECT_EQ(library.Symbol(nullptr), nullptr);

    library.Free();
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.Symbol("PlatformTestAdd"), nullptr);
    library.Free();  // twice is harmless
}

TEST(Library, MissingOrUnnamedLibrariesFail) {
    platform::Library library;
    EXPECT_EQ(library.Load(LibraryPath("PlatformTestAbsent.dll")), platform::kErrorModNotFound);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorModNotFound);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.Symbol("PlatformTestAdd"), nullptr);

    // Only a full path: a bare name would be looked for along a search path.
    EXPECT_EQ(library.Load(u"PlatformTestLibrary.dll"), platform::kErrorInvalidParameter);
    EXPECT_EQ(library.Load(u""), platform::kErrorInvalidParameter);
    EXPECT_EQ(library.Load(std::u16string_view()), platform::kErrorInvalidParameter);
    EXPECT_EQ(library.Load(LibraryPath("PlatformTestLibrary.dll") + std::u16string(1, u'\0')),
              platform::kErrorInvalidParameter);
    EXPECT_FALSE(library.IsLoaded());

    // A loaded library is freed when the next load fails.
    ASSERT_EQ(library.Load(LibraryPath("PlatformTestLibrary.dll")), 0u);
    EXPECT_NE(library.Load(LibraryPath("PlatformTestAbsent.dll")), 0u);
    EXPECT_FALSE(library.IsLoaded());
}

}  // namespace
