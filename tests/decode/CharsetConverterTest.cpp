// Finding and loading the conversion library: only by full path from the
// install folder that the registry names, and every way that can fail.
#include <gtest/gtest.h>

#include <string>

#include "DecodeTest.h"
#include "decode/CharsetConverter.h"
#include "decode/InstallPath.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"

namespace {

// Load() gives this code both when a library is already held and when none can be loaded, so a
// test must know which state it starts from.
constexpr uint32_t kErrorCanNotComplete = 1003;

class CharsetConverter : public testing::Test {
protected:
    decodetest::ScopedInstallPath m_installPath;

    // Whether a converter built now converts with the real library.
    static bool Converts() {
        // Built anew on each call, so the result reflects the InstallPath value of that moment.
        const CCharsetConverter converter;
        char16_t buffer[4] = {};
        return converter.ToWideChar("UTF-8", "ok", 2, buffer, 4) == 2 &&
               std::u16string(buffer, 2) == u"ok";
    }
};

TEST_F(CharsetConverter, FindsTheLibraryWithOrWithoutTheFinalSeparator) {
    std::u16string folder = decodetest::TravicFolder();
    ASSERT_EQ(m_installPath.Set(folder), 0u);
    EXPECT_TRUE(Converts()) << "InstallPath with the separator";
    std::u16string path;
    ASSERT_EQ(GetInstallPath(&path), 0u);
    EXPECT_EQ(path, folder) << "no second separator";

    // Relies on TravicFolder() ending in a separator; this removes just that character.
    folder.pop_back();
    ASSERT_EQ(m_installPath.Set(folder), 0u);
    EXPECT_TRUE(Converts()) << "InstallPath without the separator";
    ASSERT_EQ(GetInstallPath(&path), 0u);
    EXPECT_EQ(path, folder + platform::PathSeparator());
}

TEST_F(CharsetConverter, LoadsOnceAndUnloads) {
    ASSERT_EQ(m_installPath.Set(decodetest::TravicFolder()), 0u);
    CCharsetConverter converter;  // loaded by the constructor
    // The refused second load must leave the held library in use, which the next conversion
    // proves.
    EXPECT_EQ(converter.Load(), kErrorCanNotComplete) << "a library is already held";
    char16_t buffer[4] = {};
    EXPECT_EQ(converter.ToWideChar("UTF-8", "ok", 2, buffer, 4), 2);
    EXPECT_EQ(converter.Unload(), 0u);
    // With nothing held, conversions return 0, even the count-only call with a null buffer below.
    EXPECT_EQ(converter.ToWideChar("UTF-8", "ok", 2, buffer, 4), 0);
    EXPECT_EQ(converter.ToMultiByte("UTF-8", u"ok", 2, nullptr, 0), 0);
    // Unloading with nothing held still succeeds, and the converter can load again afterwards.
    EXPECT_EQ(converter.Unload(), 0u);
    EXPECT_EQ(converter.Load(), 0u);
    EXPECT_EQ(converter.ToWideChar("UTF-8", "ok", 2, buffer, 4), 2);
}

TEST_F(CharsetConverter, AbsentLibraryGivesNoConversions) {
    // A folder without the library, while a copy sits beside the test
    // executable: a load through the search path would find that one.
    ASSERT_EQ(m_installPath.Set(testsupport::NewTempFolder()), 0u);
    CCharsetConverter converter;
    // The constructor cannot return a code, so the load is repeated here to see it.
    EXPECT_EQ(converter.Load(), kErrorCanNotComplete);
    EXPECT_FALSE(Converts());
    // Cleared first, so that the code read below must come from this call.
    platform::SetLastError(0);
    EXPECT_EQ(LoadLibraryFromInstallPath(kCharsetLibraryName), nullptr);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorModNotFound);
}

TEST_F(CharsetConverter, LibraryWithoutAnEntryPointIsNotUsedToWrite) {
    ASSERT_EQ(m_installPath.Set(decodetest::FakeTravicFolder("no-entry")), 0u);
    CCharsetConverter converter;
    // Drops what the constructor's attempt left behind. Otherwise the Load() below could fail
    // merely because a library is already held, and would prove nothing about the entry point.
    EXPECT_EQ(converter.Unload(), 0u);
    EXPECT_EQ(converter.Load(), kErrorCanNotComplete);
    char buffer[8] = {};
    EXPECT_EQ(converter.ToMultiByte("UTF-8", u"ok", 2, buffer, sizeof buffer), 0);
    // The entry points that are there stay callable until the library is freed.
    char16_t wide[16] = {};
    // The fake library answers with the charset name, a colon and the text: 5 + 1 + 2 = 8
    // characters, where the real one gives 2. The result therefore shows which library was called.
    EXPECT_EQ(converter.ToWideChar("UTF-8", "ok", 2, wide, 16), 8);
    EXPECT_EQ(std::u16string(wide, 8), u"UTF-8:ok");
    converter.Unload();
    EXPECT_EQ(converter.ToWideChar("UTF-8", "ok", 2, wide, 16), 0);
}

TEST_F(CharsetConverter, InstallPathFailuresAreReported) {
    struct Case {
        const char* name;
        std::u16string value;
        uint32_t want;
    };
    // The folder has 1 + 258 = 259 characters and fits by itself; the separator to be added makes
    // it 260, one too many. The 301-character value below fails earlier, when it is read.
    const std::u16string longFolder = u"/" + std::u16string(258, u'a');
    const Case cases[] = {
        {"empty value", u"", platform::kErrorInvalidData},
        {"relative folder", u"Harbex", 161},
        {"folder and separator over 259 characters", longFolder, 111},
        {"value longer than the path buffer", u"/" + std::u16string(300, u'a'),
         platform::kErrorMoreData},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(m_installPath.Set(c.value), 0u) << c.name;
        // A marker: a failed call must leave the caller's string as it was.
        std::u16string path = u"unchanged";
        EXPECT_EQ(GetInstallPath(&path), c.want) << c.name;
        EXPECT_EQ(path, u"unchanged") << c.name;
        platform::SetLastError(0);
        EXPECT_EQ(LoadLibraryFromInstallPath(kCharsetLibraryName), nullptr) << c.name;
        // The loader passes on the same code that GetInstallPath returned, through the last error.
        EXPECT_EQ(platform::GetLastError(), c.want) << c.name;
    }

    // Four bytes under a non-text type: the type alone must cause the refusal.
    ASSERT_EQ(m_installPath.SetRaw(platform::kRegDword, std::string("\x01\0\0\0", 4)), 0u);
    std::u16string path;
    EXPECT_EQ(GetInstallPath(&path), platform::kErrorInvalidData) << "a value that is no text";

    ASSERT_EQ(m_installPath.Delete(), 0u);
    EXPECT_EQ(GetInstallPath(&path), platform::kErrorFileNotFound) << "no value";
    EXPECT_FALSE(Converts());
}

TEST_F(CharsetConverter, ValueWithoutTerminatorIsReadWhole) {
    std::u16string folder = decodetest::TravicFolder();
    folder.pop_back();
    // The value's bytes without a terminator, as only a program can store it.
    const std::string data(reinterpret_cast<const char*>(folder.data()),
                           folder.size() * sizeof(char16_t));
    // SetRaw is given the exact bytes, two per character, with no terminator added.
    ASSERT_EQ(m_installPath.SetRaw(platform::kRegSz, data), 0u);
    std::u16string path;
    ASSERT_EQ(GetInstallPath(&path), 0u);
    // A reader that took the last character for a terminator would lose the final letter of the
    // folder here.
    EXPECT_EQ(path, folder + platform::PathSeparator());
    EXPECT_TRUE(Converts());
}

TEST_F(CharsetConverter, FileNameMustBeABareName) {
    ASSERT_EQ(m_installPath.Set(decodetest::TravicFolder()), 0u);
    // Null, empty, and a path with either kind of separator: a name must not lead out of the
    // install folder.
    const char16_t* names[] = {nullptr, u"", u"..\\Travic.dll", u"../Travic.dll"};
    for (const char16_t* name : names) {
        platform::SetLastError(0);
        EXPECT_EQ(LoadLibraryFromInstallPath(name), nullptr);
        EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
    }
    // Holds no separator, so it passes as a bare name and fails on its length alone.
    const std::u16string tooLong(300, u'x');
    EXPECT_EQ(LoadLibraryFromInstallPath(tooLong.c_str()), nullptr);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorInsufficientBuffer);
    // The same folder with a good name loads, so the failures above came from the names.
    EXPECT_NE(LoadLibraryFromInstallPath(kCharsetLibraryName), nullptr);
}

}  // namespace
