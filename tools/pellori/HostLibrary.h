// How the tool reaches the library and the system: loaded at run time from
// the tool's own folder, as any host would load it, and the few file and
// console services the commands need. One implementation per system, chosen
// by the build (posix/ and win32/). Paths are UTF-16, as the library takes
// them; texts written out are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pellori/Pellori.h"

namespace tool {

// Loads the library beside the tool and finds CreateMimeMessage. Returns
// none and sets `error` when it cannot.
PELLORI_CREATE_MIME_MESSAGE LoadPellori(std::string* error);

// Points the library of this process (and of this process only) at the
// conversion library beside the tool, so that names in every character set
// read out of the box, with no registry setting for the user to write. The
// host's own settings stay as they are: natively the .reg file named by
// PELLORI_REGISTRY is read and extended in memory; on Windows the registry is
// seen through a private copy of the two keys the library reads. When
// `logFolder` is not empty, the library's debug log goes to that folder (file
// output only) for the rest of the run. Must run before the first message
// object is made. False, with `error` set, when it cannot.
bool UseOwnConversionLibrary(const std::u16string& logFolder, std::string* error);

// The command line as UTF-16 words (the tool's own name first).
std::vector<std::u16string> WideArguments(int argc, char** argv);

// What a path names.
enum class PathKind { Missing, File, Folder, Other };
PathKind KindOf(const std::u16string& path);

// Reads a whole file; the system's error code (as a Windows code) when it
// cannot, else 0.
uint32_t ReadWholeFile(const std::u16string& path, std::string* bytes);
// Reads standard input to its end.
bool ReadStandardInput(std::string* bytes);
// The size of a file, or -1.
int64_t FileSize(const std::u16string& path);

// The entries of a folder (files and folders, not "." and ".."), sorted by
// their UTF-16 code units; false when the folder cannot be read.
bool ListFolder(const std::u16string& folder, std::vector<std::u16string>* names);
// folder + separator + name.
std::u16string JoinPath(const std::u16string& folder, const std::u16string& name);
// The last component of a path.
std::u16string BaseName(const std::u16string& path);

// Writes a new file (never over an existing one); 0 or the Windows code.
// A failed write leaves no file.
uint32_t WriteNewFile(const std::u16string& path, const std::string& bytes);
// Creates a folder (its parent must exist); 0 or the Windows code (80 when it
// exists already).
uint32_t MakeFolder(const std::u16string& path);
// A new empty folder of the system's temporary folder, or empty.
std::u16string MakeTemporaryFolder();
// Removes a file; removes a folder and everything in it.
void RemoveFile(const std::u16string& path);
void RemoveTree(const std::u16string& path);
// True when both paths name one existing file (also through links or
// another spelling of the path).
bool SameFile(const std::u16string& a, const std::u16string& b);

// Writes UTF-8 text to standard output, or to standard error.
void WriteOut(const std::string& text);
void WriteError(const std::string& text);
// True when standard error is a terminal (for the progress line).
bool ErrorIsTerminal();
// Waits this many milliseconds.
void Sleep(unsigned milliseconds);

}  // namespace tool
