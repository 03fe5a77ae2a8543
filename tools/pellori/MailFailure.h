// The error line of a mail the library would not open or parse.
#pragma once

#include <cstdint>
#include <string>

#include "Errors.h"
#include "ToolText.h"
#include "pellori/Pellori.h"

namespace tool {

// "cannot open" for the system's file errors, "cannot read" for a file that
// opened but is no mail.
// `empty` says the input held no byte, which the library reports as a bad
// argument (a file) or as nothing to parse (standard input).
inline std::string MailError(const std::u16string& path, uint32_t code, bool empty) {
    if (empty)
        return FileProblem("cannot read", path == u"-" ? u"(standard input)" : path,
                           std::string(path == u"-" ? "standard input is empty"
                                                    : "the file is empty") +
                               " (" + CodeText(code) + ")");
    const bool parse = (code & ERROR_HEADER_PARSE) == ERROR_HEADER_PARSE ||
                       (code & ERROR_BODY_PARSE) == ERROR_BODY_PARSE;
    const std::u16string shown = path == u"-" ? std::u16string(u"(standard input)") : path;
    return FileError(parse ? "cannot read" : "cannot open", shown, code);
}

}  // namespace tool
