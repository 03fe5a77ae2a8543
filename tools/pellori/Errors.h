// What went wrong, in words: the library's result codes and the system's
// file codes as the tool's error lines name them.
#pragma once

#include <cstdint>
#include <string>

namespace tool {

// Exit codes, as --help documents them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;   // a mail or file could not be read, written or edited
inline constexpr int kExitUsage = 2;    // the command line is wrong
inline constexpr int kExitLibrary = 3;  // the library or its settings cannot be loaded

// "the file does not exist", "not a mail: no header block", ...
std::string CodeMeaning(uint32_t code);

// "pellori: <verb> '<path>': <meaning> (<code>)\n", the path escaped.
std::string FileError(const char* verb, const std::u16string& path, uint32_t code);
// "pellori: <verb> '<path>': <words>\n", for failures that have no code.
std::string FileProblem(const char* verb, const std::u16string& path, const std::string& words);

}  // namespace tool
