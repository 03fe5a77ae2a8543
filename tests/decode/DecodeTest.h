// What the decoding tests share: the code page they run under, and the
// install path in the registry pointed at a folder of the build.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace decodetest {

// The ANSI code page the test entry was started for (--require-acp=N, read
// by main), or 0.
extern uint32_t g_requiredAcp;

// True when the tests for that code page may run: a test entry that asked
// for it must have it (a failure otherwise); elsewhere the tests skip.
bool RunsUnder(uint32_t codePage);

// The folder of the real conversion library, and of a stand-in
// ("recorder", "no-entry"), as paths of the system the test runs on, ending
// in the separator.
std::u16string TravicFolder();
std::u16string FakeTravicFolder(std::string_view name);

// Sets InstallPath for the test's life and puts back what was there before,
// so that tests of other executables that share the registry keep theirs.
class ScopedInstallPath {
public:
    ScopedInstallPath();
    explicit ScopedInstallPath(std::u16string_view value);
    ~ScopedInstallPath();
    ScopedInstallPath(const ScopedInstallPath&) = delete;
    ScopedInstallPath& operator=(const ScopedInstallPath&) = delete;

    // Each returns the registry's result code.
    uint32_t Set(std::u16string_view value);
    uint32_t SetRaw(uint32_t type, std::string_view data);
    uint32_t Delete();

private:
    std::optional<std::u16string> m_previous;
};

// "ab" -> "61 62", for messages.
std::string Hex(std::string_view bytes);
std::string Hex(std::u16string_view text);

}  // namespace decodetest
