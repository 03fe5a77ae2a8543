// Writes that a vanished reader cannot turn into the end of the process.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/posix/Posix.h"

namespace platform::posix {

long WriteWithoutSignal(int fd, const void* buffer, size_t size) {
    // SIGPIPE is held back for this thread during the write; one that the
    // write raised is taken away again, one that was waiting already is left.
    sigset_t pipeSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t previous;
    const bool blocked = pthread_sigmask(SIG_BLOCK, &pipeSet, &previous) == 0;
    ssize_t put;
    do {
        put = ::write(fd, buffer, size);
    } while (put < 0 && errno == EINTR);
    const int error = errno;
    if (put < 0 && error == EPIPE && !wasPending) {
        const struct timespec none {};
        while (sigtimedwait(&pipeSet, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    if (blocked)
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return static_cast<long>(put);
}

}  // namespace platform::posix
