// For tests of every layer: writing HKEY_LOCAL_MACHINE values, and choosing
// the ANSI code page, in both builds. Product code never calls these.
//
// posix: the registry is the .reg file named by PELLORI_REGISTRY. Each write
// reads it, changes it and puts it back whole (by rename, so a reader never
// sees half a file). When the variable is unset, the first write creates an
// empty file in the temporary folder and sets the variable to it, so every
// test process has a registry of its own.
//
// win32: the real registry, written in process (RegCreateKeyExW and
// RegSetValueExW, 64-bit view). Under wine all test processes of a session
// share one prefix, hence one HKEY_LOCAL_MACHINE; tests that run at the same
// time in other executables see the same keys. A test executable that writes
// keys other tests read (the log's settings) takes the ctest resource lock
// "pellori_registry" (set_tests_properties(... RESOURCE_LOCK pellori_registry)),
// as test_platform does, or writes only under a key of its own.
//
// The ANSI code page: posix reads PELLORI_ACP at every conversion, so
// SetAnsiCodePage takes effect at once. Windows fixes the code page when the
// process starts, and wine takes it from LC_ALL: a test that needs another
// code page runs as a ctest entry of its own with, for example,
// ENVIRONMENT "LC_ALL=ko_KR.UTF-8;PELLORI_ACP=949" (both, so that one entry
// serves both builds), and checks AnsiCodePage() or skips.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::testing {

// Each returns 0 or a Windows error code. Key paths are under
// HKEY_LOCAL_MACHINE ("Software\\Quellsoft\\Marl"); missing keys are created.
// A key or value name holding a NUL is refused with 87, and natively one
// holding a line break too (a .reg line cannot carry it).
uint32_t SetRegistryDword(std::u16string_view subKey, std::u16string_view name, uint32_t value);
uint32_t SetRegistryString(std::u16string_view subKey, std::u16string_view name,
                           std::u16string_view value);
// Any type and raw bytes, for values a .reg file cannot carry or that a
// reader must refuse (a DWORD of 2 bytes, a text without its terminator).
uint32_t SetRegistryValue(std::u16string_view subKey, std::u16string_view name, uint32_t type,
                          std::string_view data);
// Deleting what does not exist succeeds.
uint32_t DeleteRegistryValue(std::u16string_view subKey, std::u16string_view name);
// Deletes the key with every key beneath it.
uint32_t DeleteRegistryKey(std::u16string_view subKey);

// posix: sets PELLORI_ACP (0 unsets it, so the locale decides). win32: the
// code page cannot change in a running process; returns false unless it is
// already the one asked for.
bool SetAnsiCodePage(uint32_t codePage);

}  // namespace platform::testing
