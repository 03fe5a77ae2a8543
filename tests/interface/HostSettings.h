// The log settings as an administrator sets them for the library, from the
// host's side: the registry on Windows, the registry file of the posix
// build elsewhere. One implementation per system, chosen by the build.
#pragma once

#include <string>

// Turns the library's debug log on, to files in `folder` (UTF-8). False when
// the settings cannot be written.
bool TurnDebugLogOn(const std::string& folder);
// Removes the settings again: logging is off.
void TurnDebugLogOff();
