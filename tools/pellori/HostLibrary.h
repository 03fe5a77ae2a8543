// How the tool reaches the library: loaded at run time from the tool's own
// folder, as any host would load it. One implementation per system, chosen
// by the build.
#pragma once

#include <string>
#include <vector>

#include "pellori/Pellori.h"

namespace tool {

// Loads the library beside the tool and finds CreateMimeMessage. Returns
// none and sets `error` when it cannot.
PELLORI_CREATE_MIME_MESSAGE LoadPellori(std::string* error);

// The command line as UTF-16 words (the tool's own name first).
std::vector<std::u16string> WideArguments(int argc, char** argv);

// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const std::u16string& path, std::string* bytes);

// Writes UTF-8 text to standard output.
void WriteOut(const std::string& text);

}  // namespace tool
