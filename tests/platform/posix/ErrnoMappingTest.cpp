// The one errno translation of the posix stand-ins.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/Platform.h"
#include "platform/posix/Posix.h"

namespace {

TEST(ErrnoMapping, EveryErrnoHasItsWindowsCode) {
    struct Case {
        int error;
        uint32_t want;
    };
    const Case cases[] = {
        {0, 0},        {ENOENT, 2},   {ENOTDIR, 3},      {EACCES, 5},         {EPERM, 5},
        {EISDIR, 5},   {ETXTBSY, 5},  {EMFILE, 4},       {ENFILE, 4},         {EBADF, 6},
        {ENOMEM, 8},   {EROFS, 19},   {EEXIST, 80},      {EINVAL, 87},        {EFAULT, 87},
        {ENOSPC, 112}, {EDQUOT, 112}, {EFBIG, 223},      {ENAMETOOLONG, 206}, {ELOOP, 1921},
        {EIO, 1117},   {EXDEV, 17},   {EWOULDBLOCK, 32}, {EPROTO, 31},  // anything else: a general
                                                                        // failure, never success
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::posix::WindowsErrorFromErrno(c.error), c.want)
            << "errno " << c.error << " (" << std::strerror(c.error) << ")";
    }
}

// The parent folder decides: /tmp exists, so a file missing there gives 2, while a missing parent
// gives 3. The root, and the current folder for a name without a slash, count as present.
TEST(ErrnoMapping, MissingFileOrMissingFolder) {
    EXPECT_EQ(platform::posix::NotFoundCode("/tmp/surely-absent-file"), 2u);
    EXPECT_EQ(platform::posix::NotFoundCode("/surely-absent-folder/file"), 3u);
    EXPECT_EQ(platform::posix::NotFoundCode("/surely-absent-file"), 2u);
    EXPECT_EQ(platform::posix::NotFoundCode("relative-name"), 2u);
}

}  // namespace
