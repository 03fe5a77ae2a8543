// The library names its debug log after itself: with logging on, a failed
// call writes to the day's first file named Pellori_<date>_0000.log.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "HostFixture.h"
#include "HostSettings.h"

namespace {

namespace fs = std::filesystem;

// Turns logging on, makes one call fail, and then looks in the folder for the file that the
// failure left behind.
TEST(ModuleName, TheLogFilesOfTheLibraryAreNamedPellori) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path folder = fs::temp_directory_path() / ("pellori-module-" + std::to_string(stamp));
    // The result is false when the folder already exists, so this also makes sure that no older
    // log can be counted.
    ASSERT_TRUE(fs::create_directories(folder));
    // Has to come before the failing call, or that call would leave no file.
    ASSERT_TRUE(TurnDebugLogOn(folder.string()));

    ASSERT_NE(HostLibrary().create, nullptr) << PelloriHostError();
    IMimeMessage* obj = HostLibrary().create();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->SetBuffer(nullptr, 1), PELLORI_ERROR_BAD_ARGUMENTS);  // logs "NULL == pBuffer"
    obj->Release();
    TurnDebugLogOff();

    std::string names;
    int logs = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        names += name + " ";
        // The prefix has 8 characters, the date 8 and the ending 9, which makes 25 and puts the
        // ending at position 16.
        if (name.rfind("Pellori_", 0) == 0 && name.size() == 25 &&
            name.compare(16, 9, "_0000.log") == 0) {
            ++logs;
            EXPECT_GT(entry.file_size(), 4u) << name;
        }
    }
    EXPECT_EQ(logs, 1) << "files: " << names;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
