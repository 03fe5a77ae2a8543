// Process and thread ids, local time, console and debugger output, and the
// environment, for the posix build.
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "foundation/Text.h"
#include "platform/Platform.h"
#include "platform/posix/Posix.h"

namespace platform {

namespace {

void WriteAllTo(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const long put = posix::WriteWithoutSignal(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0)
            return;  // output closed or full: nothing to report to
        done += static_cast<size_t>(put);
    }
}

}  // namespace

uint32_t ProcessId() {
    return static_cast<uint32_t>(::getpid());
}
uint32_t ThreadId() {
    return static_cast<uint32_t>(::gettid());
}

LocalTime GetLocalTime() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // localtime_r need not look at TZ again; tzset makes a changed TZ count,
    // as GetLocalTime follows the zone of the moment.
    ::tzset();
    struct tm local {};
    const time_t seconds = now.tv_sec;
    ::localtime_r(&seconds, &local);
    LocalTime time{};
    time.year = static_cast<uint16_t>(local.tm_year + 1900);
    time.month = static_cast<uint16_t>(local.tm_mon + 1);
    time.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
    time.day = static_cast<uint16_t>(local.tm_mday);
    time.hour = static_cast<uint16_t>(local.tm_hour);
    time.minute = static_cast<uint16_t>(local.tm_min);
    // A leap second (tm_sec 60) is shown as 59, as SYSTEMTIME has no 60.
    time.second = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    time.milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
    return time;
}

void WriteConsole(std::u16string_view text) {
    WriteAllTo(STDOUT_FILENO, foundation::Utf16ToUtf8(text));
}

void OutputDebugString(std::u16string_view text) {
    WriteAllTo(STDERR_FILENO, foundation::Utf16ToUtf8(text));
}

bool GetEnvironment(const char* name, std::string* value) {
    if (!name || !*name)
        return false;
    const char* found = std::getenv(name);
    if (!found)
        return false;
    if (value)
        *value = found;
    return true;
}

}  // namespace platform
