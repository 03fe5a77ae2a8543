// Files: creation modes, share modes and the Windows error codes, in both
// builds.
#include <gtest/gtest.h>

#include <string>

#include "foundation/Text.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"

namespace {

using platform::Access;
using platform::Disposition;
using platform::File;
using platform::kShareRead;
using platform::kShareWrite;

// Opens, writes, seeks, moves and deletes real files in a temporary folder and compares the
// results with Windows error numbers. Files are laid down or read back with the testsupport
// helpers, while the calls under test go through platform::File and the free functions of
// platform. Two kinds of state outlast a call: the last-error value, which has to be read before
// another platform call can replace it, and the claim an open File holds on its path until it is
// closed or destroyed. The order of opens and closes therefore decides which results are right,
// and many steps rest on what the step before left on disk.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = testsupport::NewTempFolder(); }

    // No separator is put in, so m_folder has to end in one for the file to land inside the
    // folder.
    std::u16string Path(std::u16string_view name) const { return m_folder + std::u16string(name); }

    // A failed read is recorded with EXPECT, because gtest's ASSERT macros return without a value
    // and cannot be used in a function that returns a string. The test then goes on with whatever
    // bytes holds.
    std::string Contents(std::u16string_view name) const {
        std::string bytes;
        EXPECT_TRUE(testsupport::ReadWholeFile(Path(name), &bytes));
        return bytes;
    }

    std::u16string m_folder;
};

TEST_F(FileTest, CreationModesAsOnWindows) {
    const std::u16string path = Path(u"modes.txt");
    File file;
    EXPECT_EQ(file.Open(path, Access::Write, kShareRead, Disposition::OpenExisting),
              platform::kErrorFileNotFound);
    EXPECT_FALSE(file.IsOpen());

    ASSERT_EQ(file.Open(path, Access::Write, kShareRead, Disposition::CreateNew), 0u);
    EXPECT_EQ(platform::GetLastError(), 0u);
    ASSERT_EQ(file.WriteAll("first", 5), 0u);
    file.Close();
    EXPECT_EQ(file.Open(path, Access::Write, kShareRead, Disposition::CreateNew),
              platform::kErrorFileExists);

    // OpenAlways keeps the contents and reports that the file was there.
    ASSERT_EQ(file.Open(path, Access::ReadWrite, kShareRead, Disposition::OpenAlways), 0u);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorAlreadyExists);
    uint64_t size = 0;
    EXPECT_EQ(file.SizeAtOpen(&size), 0u);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(file.Size(&size), 0u);
    EXPECT_EQ(size, 5u);
    ASSERT_EQ(file.SeekToEnd(), 0u);
    ASSERT_EQ(file.WriteAll("+more", 5), 0u);
    file.Close();
    EXPECT_EQ(Contents(u"modes.txt"), "first+more");

    // CreateAlways empties it, and also reports that it was there.
    ASSERT_EQ(file.Open(path, Access::Write, kShareRead, Disposition::CreateAlways), 0u);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorAlreadyExists);
    EXPECT_EQ(file.Size(&size), 0u);
    EXPECT_EQ(size, 0u);
    size = 99;
    EXPECT_EQ(file.SizeAtOpen(&size), 0u);
    EXPECT_EQ(size, 0u);  // emptied by the open, not the 10 bytes it found
    file.Close();

    const std::u16string fresh = Path(u"fresh.txt");
    ASSERT_EQ(file.Open(fresh, Access::Write, kShareRead, Disposition::OpenAlways), 0u);
    EXPECT_EQ(platform::GetLastError(), 0u);
    file.Close();
    ASSERT_EQ(file.Open(Path(u"fresh2.txt"), Access::Write, kShareRead, Disposition::CreateAlways),
              0u);
    EXPECT_EQ(platform::GetLastError(), 0u);
}

TEST_F(FileTest, ReadsWritesAndRefusesWhatTheAccessLacks) {
    const std::u16string path = Path(u"data.bin");
    std::string bytes(100000, '\0');
    // The cast keeps the low eight bits: index 36 gives 252 and index 37 gives 259, stored as 3.
    // As 7 is odd, 256 steps pass through every byte value, including NUL, CR and LF, so a
    // text-mode translation or a stop at NUL would show.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(testsupport::WriteWholeFile(path, bytes));
    EXPECT_EQ(Contents(u"data.bin"), bytes);

    File file;
    ASSERT_EQ(file.Open(path, Access::Read, kShareRead, Disposition::OpenExisting), 0u);
    // Starts at 1 so that the check after the refused write proves the count is set to 0 on
    // failure too.
    uint32_t count = 1;
    EXPECT_EQ(file.Write("x", 1, &count), platform::kErrorAccessDenied);
    EXPECT_EQ(count, 0u);
    char buffer[10];
    EXPECT_EQ(file.Read(buffer, sizeof buffer, &count), 0u);
    EXPECT_EQ(count, 10u);
    // The length is given because the first byte of the pattern is NUL, which would end a C string
    // at once.
    EXPECT_EQ(std::string(buffer, 10), bytes.substr(0, 10));
    file.Close();

    ASSERT_EQ(file.Open(path, Access::Write, kShareRead, Disposition::OpenExisting), 0u);
    EXPECT_EQ(file.Read(buffer, sizeof buffer, &count), platform::kErrorAccessDenied);
    ASSERT_EQ(file.SeekToEnd(), 0u);
    // At the end of the file a permitted read succeeds with 0 bytes, so this shows that missing
    // read access is reported even when there is nothing left to read.
    EXPECT_EQ(file.Read(buffer, sizeof buffer, &count), platform::kErrorAccessDenied);
    file.Close();

    // At the end a read gives 0 bytes and no error.
    ASSERT_EQ(file.Open(path, Access::Read, kShareRead, Disposition::OpenExisting), 0u);
    ASSERT_EQ(file.SeekToEnd(), 0u);
    // A value other than 0, so that the read has to store the 0 itself.
    count = 5;
    EXPECT_EQ(file.Read(buffer, sizeof buffer, &count), 0u);
    EXPECT_EQ(count, 0u);

    // A closed or moved-from file refuses everything with 6.
    File moved = std::move(file);
    // The open handle passes to the new object, which alone has to close it.
    EXPECT_TRUE(moved.IsOpen());
    EXPECT_FALSE(file.IsOpen());  // a moved-from file is closed
    EXPECT_EQ(file.Read(buffer, sizeof buffer, &count), platform::kErrorInvalidHandle);
    moved.Close();
    uint64_t size = 0;
    EXPECT_EQ(moved.Size(&size), platform::kErrorInvalidHandle);
    EXPECT_EQ(moved.SeekToEnd(), platform::kErrorInvalidHandle);
    EXPECT_EQ(moved.Write("x", 1, &count), platform::kErrorInvalidHandle);
}

// The log's case: a writer that shares reading only holds the file, and a
// second writer of the same kind is refused with 32, while a reader that
// lets others write is let in.
TEST_F(FileTest, ShareModesRefuseASecondWriter) {
    const std::u16string path = Path(u"held.log");
    ASSERT_TRUE(testsupport::WriteWholeFile(path, "kept"));
    File holder;
    // OpenAlways keeps the "kept" written above, which the reader further down expects to find.
    ASSERT_EQ(holder.Open(path, Access::Write, kShareRead, Disposition::OpenAlways), 0u);

    File second;
    // The second writer asks for writing, and the holder shares reading only.
    EXPECT_EQ(second.Open(path, Access::Write, kShareRead, Disposition::OpenAlways),
              platform::kErrorSharingViolation);
    EXPECT_EQ(platform::GetLastError(), platform::kErrorSharingViolation);
    EXPECT_FALSE(second.IsOpen());
    // A refused CreateAlways leaves the holder's file as it was.
    EXPECT_EQ(second.Open(path, Access::Write, kShareRead | kShareWrite, Disposition::CreateAlways),
              platform::kErrorSharingViolation);
    // A reader that does not let others write cannot come in beside a writer.
    EXPECT_EQ(second.Open(path, Access::Read, kShareRead, Disposition::OpenExisting),
              platform::kErrorSharingViolation);
    // Both directions agree here: the holder shares the reading that is asked for, and the
    // newcomer shares the writing that the holder has.
    ASSERT_EQ(second.Open(path, Access::Read, kShareRead | kShareWrite, Disposition::OpenExisting),
              0u);
    char buffer[8];
    uint32_t count = 0;
    EXPECT_EQ(second.Read(buffer, sizeof buffer, &count), 0u);
    // Still "kept" after the refused CreateAlways, so the share check has to come before the file
    // is emptied.
    EXPECT_EQ(std::string(buffer, count), "kept");
    second.Close();

    holder.Close();
    // The same open that was refused above now succeeds, because closing the holder gave up its
    // claim.
    EXPECT_EQ(second.Open(path, Access::Write, kShareRead, Disposition::OpenAlways), 0u);

    // Two that share everything live side by side.
    second.Close();
    File a;
    File b;
    const uint32_t all = kShareRead | kShareWrite;
    ASSERT_EQ(a.Open(path, Access::ReadWrite, all, Disposition::OpenExisting), 0u);
    EXPECT_EQ(b.Open(path, Access::ReadWrite, all, Disposition::OpenExisting), 0u);
    // A newcomer that shares nothing is refused while they hold it.
    File c;
    // Reading is something both holders share. The refusal comes from the other direction, as c
    // does not allow the access they already have.
    EXPECT_EQ(c.Open(path, Access::Read, platform::kShareNone, Disposition::OpenExisting),
              platform::kErrorSharingViolation);
}

// Every pairing of access and sharing: a second open is refused with 32 when
// it wants what the first does not share, or does not share what the first
// has; the rule Windows applies, and the posix locks must give the same.
TEST_F(FileTest, ShareModeMatrixMatchesWindows) {
    const std::u16string path = Path(u"matrix.bin");
    ASSERT_TRUE(testsupport::WriteWholeFile(path, "m"));
    const Access accesses[] = {Access::Read, Access::Write, Access::ReadWrite};
    const uint32_t shares[] = {platform::kShareNone, kShareRead, kShareWrite,
                               kShareRead | kShareWrite};
    const auto reads = [](Access a) { return a != Access::Write; };
    const auto writes = [](Access a) { return a != Access::Read; };
    for (Access a1 : accesses) {
        for (uint32_t s1 : shares) {
            // Declared inside the loop so that its destructor releases the file before the next
            // round. A claim left over would make the next first open fail.
            File first;
            ASSERT_EQ(first.Open(path, a1, s1, Disposition::OpenExisting), 0u);
            for (Access a2 : accesses) {
                for (uint32_t s2 : shares) {
                    // The first two terms test what the second wants against what the first
                    // shares, the last two the reverse. If the first reads and shares both, and
                    // the second reads but shares writing only, just the third term holds, and the
                    // open is refused.
                    const bool refused =
                        (reads(a2) && !(s1 & kShareRead)) || (writes(a2) && !(s1 & kShareWrite)) ||
                        (reads(a1) && !(s2 & kShareRead)) || (writes(a1) && !(s2 & kShareWrite));
                    // Also closed at the end of its round, so that the next pairing meets only the
                    // first file.
                    File second;
                    EXPECT_EQ(second.Open(path, a2, s2, Disposition::OpenExisting),
                              refused ? platform::kErrorSharingViolation : 0u)
                        << "first access " << static_cast<int>(a1) << " share " << s1
                        << ", second access " << static_cast<int>(a2) << " share " << s2;
                }
            }
        }
    }
}

// A file held open without delete sharing cannot be deleted.
TEST_F(FileTest, DeletionWaitsForHoldersWithoutDeleteSharing) {
    const std::u16string path = Path(u"held.txt");
    ASSERT_TRUE(testsupport::WriteWholeFile(path, "x"));
    File holder;
    // Sharing both reading and writing is not enough to let a deletion through.
    ASSERT_EQ(holder.Open(path, Access::Read, kShareRead | kShareWrite, Disposition::OpenExisting),
              0u);
    EXPECT_EQ(platform::DeleteFile(path), platform::kErrorSharingViolation);
    EXPECT_TRUE(platform::PathExists(path));
    holder.Close();
    EXPECT_EQ(platform::DeleteFile(path), 0u);
    EXPECT_FALSE(platform::PathExists(path));
}

struct OpenErrorCase {
    const char* what;
    std::u16string path;
    Access access;
    Disposition disposition;
    // Expected both as the return value of Open and as the last error after it.
    uint32_t want;
};

TEST_F(FileTest, OpenErrorsAreTheWindowsCodes) {
    ASSERT_TRUE(testsupport::WriteWholeFile(Path(u"plain.txt"), "x"));
    ASSERT_EQ(platform::CreateDirectory(Path(u"folder")), 0u);
    const std::u16string sep(1, platform::PathSeparator());
    const OpenErrorCase cases[] = {
        {"missing file", Path(u"absent.txt"), Access::Read, Disposition::OpenExisting, 2},
        {"missing folder", Path(u"absent") + sep + u"x.txt", Access::Read,
         Disposition::OpenExisting, 3},
        {"create in a missing folder", Path(u"absent") + sep + u"x.txt", Access::Write,
         Disposition::CreateAlways, 3},
        {"a file used as a folder", Path(u"plain.txt") + sep + u"x.txt", Access::Read,
         Disposition::OpenExisting, 3},
        {"a folder read as a file", Path(u"folder"), Access::Read, Disposition::OpenExisting, 5},
        {"a folder written as a file", Path(u"folder"), Access::Write, Disposition::OpenAlways, 5},
        {"create new over a file", Path(u"plain.txt"), Access::Write, Disposition::CreateNew, 80},
        {"an empty path", u"", Access::Read, Disposition::OpenExisting, 3},
        {"a NUL in the path", Path(u"plain.txt") + std::u16string(1, u'\0') + u"x", Access::Read,
         Disposition::OpenExisting, 123},
        {"a NUL after a wide character",
         Path(u"pl\u00e4in.txt") + std::u16string(1, u'\0') + u"x", Access::Read,
         Disposition::OpenExisting, 123},
    };
    for (const OpenErrorCase& c : cases) {
        File file;
        EXPECT_EQ(file.Open(c.path, c.access, kShareRead, c.disposition), c.want) << c.what;
        EXPECT_EQ(platform::GetLastError(), c.want) << c.what;
        EXPECT_FALSE(file.IsOpen()) << c.what;
    }
    // A name longer than any file system allows: 206 on posix (and Windows),
    // while wine reports 2.
    File file;
    const uint32_t code = file.Open(Path(std::u16string(300, u'n')), Access::Write, kShareRead,
                                    Disposition::CreateAlways);
    EXPECT_TRUE(code == platform::kErrorFilenameExcedRange || code == platform::kErrorFileNotFound)
        << code;
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileTest, FoldersAndDeletion) {
    const std::u16string folder = Path(u"sub");
    const std::u16string sep(1, platform::PathSeparator());
    EXPECT_FALSE(platform::PathExists(folder));
    EXPECT_EQ(platform::CreateDirectory(folder), 0u);
    EXPECT_TRUE(platform::PathExists(folder));
    EXPECT_EQ(platform::CreateDirectory(folder), platform::kErrorAlreadyExists);
    // Only the last part of a path is created; a missing parent is an error.
    EXPECT_EQ(platform::CreateDirectory(Path(u"absent") + sep + u"sub"),
              platform::kErrorPathNotFound);

    const std::u16string file = folder + sep + u"a.txt";
    ASSERT_TRUE(testsupport::WriteWholeFile(file, "a"));
    EXPECT_TRUE(platform::PathExists(file));
    EXPECT_EQ(platform::DeleteFile(file), 0u);
    EXPECT_FALSE(platform::PathExists(file));
    // The folder is still there and only the file is gone, hence file not found, whereas the empty
    // path below gives path not found.
    EXPECT_EQ(platform::DeleteFile(file), platform::kErrorFileNotFound);
    EXPECT_EQ(platform::DeleteFile(u""), platform::kErrorPathNotFound);
    EXPECT_FALSE(platform::PathExists(u""));
}

// Characters outside any ANSI code page, and paths far longer than any
// folder allows, are handled without harm.
TEST_F(FileTest, UnusualPathsNeverCrash) {
    const std::u16string name = u"\uD55C\uAE00-\u03A9-\U0001F600.txt";
    ASSERT_TRUE(testsupport::WriteWholeFile(Path(name), "wide"));
    EXPECT_TRUE(platform::PathExists(Path(name)));
    EXPECT_EQ(Contents(name), "wide");

    // An unpaired surrogate: either build may refuse it, neither may crash.
    File file;
    const uint32_t code =
        file.Open(Path(u"lone-\xD800.txt"), Access::Write, kShareRead, Disposition::CreateAlways);
    // Either outcome passes, as long as the returned code and the state of the object agree.
    EXPECT_EQ(code == 0, file.IsOpen());
    file.Close();

    // A null view is an empty path.
    EXPECT_EQ(file.Open(std::u16string_view(), Access::Read, kShareRead, Disposition::OpenExisting),
              platform::kErrorPathNotFound);
    EXPECT_EQ(platform::DeleteFile(std::u16string_view()), platform::kErrorPathNotFound);
    EXPECT_EQ(platform::CreateDirectory(std::u16string_view()), platform::kErrorPathNotFound);
    EXPECT_FALSE(platform::PathExists(std::u16string_view()));
    // The file is closed after the failed open, and that is reported even for a write of no bytes,
    // which would otherwise have nothing to do.
    EXPECT_EQ(file.WriteAll(nullptr, 0), platform::kErrorInvalidHandle);

    // Grows by eight units a round, "segment" and a separator, until it holds at least 40000,
    // above the 32767 that Windows allows even for extended paths.
    std::u16string deep = m_folder;
    while (deep.size() < 40000) deep += u"segment" + std::u16string(1, platform::PathSeparator());
    deep += u"x.txt";
    // Only failure is required from here on, not a particular code.
    EXPECT_NE(file.Open(deep, Access::Write, kShareRead, Disposition::CreateAlways), 0u);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(platform::PathExists(deep));
    EXPECT_NE(platform::DeleteFile(deep), 0u);
    EXPECT_NE(platform::CreateDirectory(deep), 0u);
}

}  // namespace
