// The posix build reads HKEY_LOCAL_MACHINE from the .reg file that
// PELLORI_REGISTRY names, afresh at every lookup.
#include "HostSettings.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>

namespace {
std::string g_file;
}

bool TurnDebugLogOn(const std::string& folder) {
    g_file = folder + "/settings.reg";
    std::ofstream out(g_file, std::ios::binary);
    out << "Windows Registry Editor Version 5.00\r\n\r\n"
        << "[HKEY_LOCAL_MACHINE\\Software\\Quellsoft\\Marl]\r\n"
        << "\"DebugLog\"=dword:00000001\r\n"
        << "\"DebugLogType\"=dword:00000001\r\n"
        << "\"DebugLogPath\"=\"" << folder << "\"\r\n";
    out.close();
    return out.good() && setenv("PELLORI_REGISTRY", g_file.c_str(), 1) == 0;
}

void TurnDebugLogOff() {
    unsetenv("PELLORI_REGISTRY");
    if (!g_file.empty())
        unlink(g_file.c_str());
    g_file.clear();
}
