// The commands of the tool. Each takes its own words of the command line
// (after the command's name) and returns the tool's exit code.
#pragma once

#include <string>
#include <vector>

namespace tool {

using Words = std::vector<std::u16string>;

int Inspect(const Words& words);
int Extract(const Words& words);
int Edit(const Words& words);
int Log(const Words& words);
int DecodeWord(const Words& words);
int Dump(const Words& words);

// The help of one command (or of the tool, for an empty name), as --help
// prints it; empty for a name that is no command.
std::string HelpText(const std::u16string& command);
// "pellori: <problem>\nTry 'pellori <command> --help'.\n" on standard error;
// returns the usage exit code.
int UsageError(const std::u16string& command, const std::string& problem);

}  // namespace tool
