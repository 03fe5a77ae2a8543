// Console and debugger output into a pipe whose reader has gone: the write
// fails quietly instead of ending the process with SIGPIPE.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/Platform.h"

namespace {

// Points `fd` at a pipe with no reader for the life of the object.
class BrokenPipe {
public:
    explicit BrokenPipe(int fd) : m_fd(fd), m_saved(::dup(fd)) {
        int ends[2];
        if (::pipe(ends) == 0) {
            ::close(ends[0]);
            ::dup2(ends[1], m_fd);
            ::close(ends[1]);
        }
    }
    ~BrokenPipe() {
        ::dup2(m_saved, m_fd);
        ::close(m_saved);
    }
    BrokenPipe(const BrokenPipe&) = delete;
    BrokenPipe& operator=(const BrokenPipe&) = delete;

private:
    int m_fd;
    int m_saved;
};

TEST(Output, AClosedReaderNeverEndsTheProcess) {
    platform::SetLastError(4321);
    {
        BrokenPipe out(STDOUT_FILENO);
        platform::WriteConsole(u"to nobody\r\n");
    }
    {
        BrokenPipe err(STDERR_FILENO);
        platform::OutputDebugString(u"to nobody\r\n");
    }
    // Still here, and the caller's last error is as it was.
    EXPECT_EQ(platform::GetLastError(), 4321u);
}

}  // namespace
