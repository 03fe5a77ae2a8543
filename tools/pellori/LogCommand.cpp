// pellori log FILE... and pellori log --follow FOLDER: the library's debug
// log files, unscrambled, as the lines were written (ANSI bytes, CR LF each).
#include <cstdio>

#include "Commands.h"
#include "Errors.h"
#include "HostLibrary.h"
#include "ToolText.h"
#include "pellori/PelloriLog.h"

namespace tool {

namespace {

int ShowLogFile(const std::u16string& path) {
    if (KindOf(path) == PathKind::Folder) {
        WriteError(FileProblem("cannot read", path, "it is a folder (try --follow)"));
        return kExitFailed;
    }
    std::string bytes;
    const uint32_t code = ReadWholeFile(path, &bytes);
    if (code != 0) {
        WriteError(FileError("cannot read", path, code));
        return kExitFailed;
    }
    const pellori_log::LogFileLines log = pellori_log::ReadLogRecords(bytes);
    std::string out;
    for (const std::string& line : log.lines) out += line;
    WriteOut(out);
    if (!log.complete) {
        WriteError(FileProblem("cannot read all of", path,
                               "damaged from byte " + std::to_string(log.goodBytes) + " on"));
        return kExitFailed;
    }
    return kExitOk;
}

// The newest log file of a folder: the library names them
// Pellori_YYYYMMDD_NNNN.log, so the last name in order is the newest.
std::u16string NewestLog(const std::u16string& folder) {
    std::vector<std::u16string> names;
    ListFolder(folder, &names);
    std::u16string newest;
    for (const std::u16string& name : names) {
        const bool log = name.size() > 4 && name.compare(name.size() - 4, 4, u".log") == 0;
        if (log && KindOf(JoinPath(folder, name)) == PathKind::File)
            newest = name;
    }
    return newest.empty() ? newest : JoinPath(folder, newest);
}

// Prints the records of the newest log file as they are written, and moves
// to a newer file when the library starts one. A record is shown once it is
// whole; a half-written one waits for the next look.
int Follow(const std::u16string& folder) {
    if (KindOf(folder) != PathKind::Folder) {
        WriteError(FileProblem("cannot follow", folder, "it is not a folder"));
        return kExitFailed;
    }
    std::u16string current;
    size_t shown = 0;  // bytes of `current` already shown
    for (;;) {
        const std::u16string newest = NewestLog(folder);
        if (newest != current && !newest.empty()) {
            current = newest;
            shown = 0;
            WriteError("pellori: following '" + ShownPath(current) + "'\n");
        }
        if (!current.empty()) {
            std::string bytes;
            if (ReadWholeFile(current, &bytes) == 0 && bytes.size() > shown) {
                const pellori_log::LogFileLines log =
                    pellori_log::ReadLogRecords(std::string_view(bytes).substr(shown));
                std::string out;
                for (const std::string& line : log.lines) out += line;
                WriteOut(out);
                shown += log.goodBytes;
            }
        }
        Sleep(500);
    }
}

}  // namespace

int Log(const Words& words) {
    if (!words.empty() && words[0] == u"--follow") {
        if (words.size() != 2)
            return UsageError(u"log", "--follow takes one folder");
        return Follow(words[1]);
    }
    if (words.empty())
        return UsageError(u"log", "no log file named");
    int result = kExitOk;
    for (const std::u16string& path : words)
        if (ShowLogFile(path) != kExitOk)
            result = kExitFailed;
    return result;
}

}  // namespace tool
