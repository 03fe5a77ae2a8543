// pellori: the command-line face of the library, built on the public header
// alone. It loads the library as a host does and calls its table. The
// commands and their options are in Help.cpp; each command has a file.
#include <string>
#include <vector>

#include "Commands.h"
#include "Errors.h"
#include "HostLibrary.h"
#include "ToolText.h"

#ifndef PELLORI_TOOL_VERSION
#define PELLORI_TOOL_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    using namespace tool;
    const std::vector<std::u16string> args = WideArguments(argc, argv);
    if (args.size() < 2)
        return UsageError(u"", "no command given");
    const std::u16string& command = args[1];
    if (command == u"--help" || command == u"-h" || command == u"help") {
        const std::u16string topic = command == u"help" && args.size() > 2 ? args[2] : u"";
        const std::string text = HelpText(topic);
        if (text.empty())
            return UsageError(u"", "no command '" + Escaped(topic) + "'");
        WriteOut(text);
        return kExitOk;
    }
    if (command == u"--version") {
        WriteOut("pellori " PELLORI_TOOL_VERSION "\n");
        return kExitOk;
    }
    const Words words(args.begin() + 2, args.end());
    if (HelpText(command).empty())
        return UsageError(u"", "no command '" + Escaped(command) + "'");
    for (const std::u16string& word : words) {
        if (word == u"--help" || word == u"-h") {
            WriteOut(HelpText(command));
            return kExitOk;
        }
    }
    if (command == u"inspect")
        return Inspect(words);
    if (command == u"extract")
        return Extract(words);
    if (command == u"edit")
        return Edit(words);
    if (command == u"log")
        return Log(words);
    if (command == u"decode-word")
        return DecodeWord(words);
    return Dump(words);
}
