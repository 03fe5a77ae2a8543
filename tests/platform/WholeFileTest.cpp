// Whole-file writes, failing reads and writes, and files that are not files
// on disk, in both builds (the faults are those of TestFaults.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/TestFaults.h"
#include "support/TestSupport.h"

namespace {

using platform::Access;
using platform::Disposition;
using platform::File;

class WholeFileTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = testsupport::NewTempFolder(); }

    std::u16string Path(std::u16string_view name) const { return m_folder + std::u16string(name); }

    std::string Contents(std::u16string_view name) const {
        std::string bytes;
        EXPECT_TRUE(testsupport::ReadWholeFile(Path(name), &bytes));
        return bytes;
    }

    // The names in the folder, to see that nothing was left behind.
    std::vector<std::u16string> Names() const {
        std::vector<std::u16string> names;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(m_folder)))
            names.push_back(entry.path().filename().u16string());
        return names;
    }

    static std::function<uint32_t(File&)> Writer(std::string bytes) {
        return [bytes](File& file) { return file.WriteAll(bytes.data(), bytes.size()); };
    }

    std::u16string m_folder;
    platform::testing::ScopedFileFaults m_faults;
};

TEST_F(WholeFileTest, ReplacesTheTargetOnlyAfterACompleteWrite) {
    const std::u16string path = Path(u"mail.eml");
    ASSERT_TRUE(testsupport::WriteWholeFile(path, "the mail as it was"));

    // A disk that fills up half way: the target keeps its bytes and the
    // half-written file beside it goes.
    platform::testing::FailWritesAfter(path, 5, platform::kErrorDiskFull);
    EXPECT_EQ(platform::WriteWholeFile(path, Disposition::CreateAlways,
                                       Writer("a longer mail that does not fit")),
              platform::kErrorDiskFull);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorDiskFull);
    EXPECT_EQ(Contents(u"mail.eml"), "the mail as it was");
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"mail.eml"});

    // The write's own failure counts the same.
    platform::testing::ClearFileFaults();
    EXPECT_EQ(platform::WriteWholeFile(path, Disposition::CreateAlways,
                                       [](File& file) {
                                           file.WriteAll("part", 4);
                                           return uint32_t{platform::kErrorInvalidData};
                                       }),
              platform::kErrorInvalidData);
    EXPECT_EQ(Contents(u"mail.eml"), "the mail as it was");
    EXPECT_EQ(Names().size(), 1u);

    EXPECT_EQ(platform::WriteWholeFile(path, Disposition::CreateAlways, Writer("saved")), 0u);
    EXPECT_EQ(Contents(u"mail.eml"), "saved");
    EXPECT_EQ(platform::WriteWholeFile(Path(u"new.eml"), Disposition::CreateAlways, Writer("")),
              0u);
    EXPECT_EQ(Contents(u"new.eml"), "");
    EXPECT_EQ(Names().size(), 2u);
}

TEST_F(WholeFileTest, RefusesWhatADirectWriteWouldRefuse) {
    const std::u16string path = Path(u"held.eml");
    ASSERT_TRUE(testsupport::WriteWholeFile(path, "held"));
    {
        File holder;
        ASSERT_EQ(holder.Open(path, Access::Read, platform::kShareRead, Disposition::OpenExisting),
                  0u);
        EXPECT_EQ(platform::WriteWholeFile(path, Disposition::CreateAlways, Writer("x")),
                  platform::kErrorSharingViolation);
    }
    EXPECT_EQ(Contents(u"held.eml"), "held");
    ASSERT_EQ(platform::CreateDirectory(Path(u"folder")), 0u);
    EXPECT_EQ(platform::WriteWholeFile(Path(u"folder"), Disposition::CreateAlways, Writer("x")),
              platform::kErrorAccessDenied);
    EXPECT_EQ(platform::WriteWholeFile(Path(u"missing") + platform::PathSeparator() + u"x.eml",
                                       Disposition::CreateAlways, Writer("x")),
              platform::kErrorPathNotFound);
    EXPECT_EQ(Names().size(), 2u);
}

TEST_F(WholeFileTest, CreateNewRemovesItsFileWhenTheWriteFails) {
    const std::u16string path = Path(u"part.bin");
    platform::testing::FailWritesAfter(path, 3, platform::kErrorDiskFull);
    EXPECT_EQ(platform::WriteWholeFile(path, Disposition::CreateNew, Writer("abcdef")),
              platform::kErrorDiskFull);
    EXPECT_FALSE(platform::PathExists(path));
    platform::testing::ClearFileFaults();

    EXPECT_EQ(platform::WriteWholeFile(path, Disposition::CreateNew, Writer("abcdef")), 0u);
    EXPECT_EQ(platform::WriteWholeFile(path, Disposition::CreateNew, Writer("other")),
              platform::kErrorFileExists);
    EXPECT_EQ(Contents(u"part.bin"), "abcdef");
    EXPECT_EQ(platform::WriteWholeFile(path, Disposition::OpenExisting, Writer("x")),
              platform::kErrorInvalidParameter);
}

TEST_F(WholeFileTest, ReadFaultsFailAfterTheirMark) {
    const std::u16string path = Path(u"read.bin");
    ASSERT_TRUE(testsupport::WriteWholeFile(path, std::string(10, 'r')));
    platform::testing::FailReadsAfter(u"read.bin", 4, platform::kErrorIoDevice);
    File file;
    ASSERT_EQ(file.Open(path, Access::Read, platform::kShareRead, Disposition::OpenExisting), 0u);
    char buffer[8];
    uint32_t got = 0;
    EXPECT_EQ(file.Read(buffer, 8, &got), 0u);
    EXPECT_EQ(got, 8u);
    EXPECT_EQ(file.Read(buffer, 8, &got), platform::kErrorIoDevice);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorIoDevice);

    // Other files, and files opened before the fault, read on.
    File other;
    ASSERT_TRUE(testsupport::WriteWholeFile(Path(u"other.bin"), "ok"));
    ASSERT_EQ(other.Open(Path(u"other.bin"), Access::Read, platform::kShareRead,
                         Disposition::OpenExisting),
              0u);
    EXPECT_EQ(other.Read(buffer, 8, &got), 0u);
    EXPECT_EQ(got, 2u);
}

TEST_F(WholeFileTest, DevicesAreNoRegularFiles) {
    const std::u16string path = Path(u"regular.txt");
    ASSERT_TRUE(testsupport::WriteWholeFile(path, "x"));
    File file;
    ASSERT_EQ(file.Open(path, Access::Read, platform::kShareRead, Disposition::OpenExisting), 0u);
    EXPECT_TRUE(file.IsRegular());
    file.Close();
    EXPECT_FALSE(file.IsRegular());

    File device;
    ASSERT_EQ(device.Open(platform::BuildPathToNative("/dev/zero"), Access::Read,
                          platform::kShareRead | platform::kShareWrite, Disposition::OpenExisting),
              0u);
    EXPECT_FALSE(device.IsRegular());
    // A device is written directly: it cannot be replaced.
    EXPECT_EQ(platform::WriteWholeFile(platform::BuildPathToNative("/dev/null"),
                                       Disposition::CreateAlways, Writer("into nothing")),
              0u);
}

}  // namespace
