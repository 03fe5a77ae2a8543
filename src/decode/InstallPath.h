// The product's install folder, named by the registry, and loading a library
// from it. A library is only ever loaded by its full path in that folder:
// never by a bare name, which would let the loader's search path (the
// current folder among others) choose the code that runs in the host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Platform.h"

// HKEY_LOCAL_MACHINE\Software\Quellsoft\Harbex, value InstallPath.
inline constexpr char16_t kInstallPathKey[] = u"Software\\Quellsoft\\Harbex";
inline constexpr char16_t kInstallPathValue[] = u"InstallPath";
// Paths are bounded as the system's MAX_PATH: characters, terminator included.
inline constexpr uint32_t kMaxPathLength = 260;

// True on 64-bit Windows: the registry is then read in its 64-bit view.
bool Is64BitWindows();

// Reads the install folder into *pstrInstallPath, ending in a separator.
// Returns 0, or the Windows code: that of opening the key or querying the
// value (2 when either is missing, 234 when the value is longer than 259
// characters), 13 for an empty value or one that is not text, 161 for a
// folder that is not a full path, 111 when the separator does not fit.
uint32_t GetInstallPath(std::u16string* pstrInstallPath);

// Loads the library of that file name from the install folder. Null on
// failure, with the reason as the thread's last error: 87 for a missing or
// empty name or one with a folder part, the code of GetInstallPath, 122 when the full path is
// longer than 259 characters, or the loader's code (126 when it cannot be loaded).
std::unique_ptr<platform::Library> LoadLibraryFromInstallPath(const char16_t* szFileName);
