// Share modes hold between processes, not only between files of one process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/Text.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"

namespace {

using platform::Access;
using platform::Disposition;

// The code a second process gets when it opens the file as the log does.
int OpenInChild(const std::u16string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        platform::File file;
        const uint32_t code =
            file.Open(path, Access::Write, platform::kShareRead, Disposition::OpenAlways);
        ::_exit(static_cast<int>(code & 0xFF));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(ShareAcrossProcesses, AWriterWithoutWriteSharingHoldsOffOtherProcesses) {
    const std::u16string path = testsupport::NewTempFolder() + u"held.log";
    platform::File holder;
    ASSERT_EQ(holder.Open(path, Access::Write, platform::kShareRead, Disposition::OpenAlways), 0u);
    EXPECT_EQ(OpenInChild(path), 32);
    holder.Close();
    EXPECT_EQ(OpenInChild(path), 0);
}

// A named pipe given as a path does not hold the open until a writer comes.
TEST(ShareAcrossProcesses, ANamedPipeNeverHoldsTheOpen) {
    const std::string fifo = foundation::Utf16ToUtf8(testsupport::NewTempFolder()) + "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    platform::File file;
    EXPECT_EQ(file.Open(foundation::Utf8ToUtf16(fifo), Access::Read, platform::kShareRead,
                        Disposition::OpenExisting),
              0u);
    file.Close();
    // A writer (opened read-write here) does not wait for a reader either.
    const uint32_t code = file.Open(foundation::Utf8ToUtf16(fifo), Access::Write,
                                    platform::kShareRead, Disposition::OpenExisting);
    EXPECT_EQ(code == 0, file.IsOpen());
}

}  // namespace
