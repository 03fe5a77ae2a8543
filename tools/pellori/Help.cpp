// The tool's help texts: --help prints them on standard output.
#include "Commands.h"
#include "Errors.h"
#include "HostLibrary.h"
#include "ToolText.h"

namespace tool {

namespace {

const char kExitCodes[] =
    "Exit codes:\n"
    "  0  done\n"
    "  1  a mail or file could not be read, edited or written (the error line says\n"
    "     which, why, and the code)\n"
    "  2  the command line is wrong\n"
    "  3  the library cannot be loaded or set up\n";

const char kOverview[] =
    "usage: pellori COMMAND [ARGUMENTS]\n"
    "\n"
    "Reads and rewrites Internet mail with the Pellori library, as a host does:\n"
    "the tool loads the library beside it and calls its interface.\n"
    "\n"
    "Commands:\n"
    "  inspect MAIL|FOLDER|- ...   what a host sees of each mail (--json for JSON)\n"
    "  extract MAIL -o DIR         write every part as the scanner gets it\n"
    "  edit MAIL -o OUT EDIT...    apply a host's edits and save the mail\n"
    "  log FILE...                 print the library's debug log files\n"
    "  log --follow FOLDER         print the newest log file as it grows\n"
    "  decode-word TEXT            what the library's DecodeWord gives for TEXT\n"
    "  dump MAIL                   the structure dump the golden tests compare\n"
    "\n"
    "pellori COMMAND --help describes a command; pellori --version names the version.\n"
    "\n"
    "The tool finds the conversion library (Travic) beside itself, so names in\n"
    "every character set read out of the box; dump alone reads with the settings\n"
    "as they stand, as a host would.\n"
    "\n";

const char kInspect[] =
    "usage: pellori inspect [--json] [--repairs] MAIL|FOLDER|- ...\n"
    "\n"
    "For each mail, every message (0 is the mail, nested mails follow): subject,\n"
    "From, To/Cc, Sender, Reply-To, the date (ISO 8601 in UTC, and the library's\n"
    "text), charset and transfer encoding; its parts (type/subtype), attachments\n"
    "(name, type, decoded size, whether it holds a mail) and text bodies (size in\n"
    "UTF-16 characters, first line). Control and bidirectional characters are\n"
    "shown escaped (\\u202e), so a name cannot pose as another.\n"
    "\n"
    "A FOLDER is walked, in sorted order, subfolders too (names with a leading dot\n"
    "are left out); '-' reads standard input.\n"
    "On a terminal a progress line shows how far the walk is. A summary line ends\n"
    "the run (on standard error with --json).\n"
    "\n"
    "  --json     one JSON document per mail on standard output, with the fields\n"
    "             file, result (the library's code, 0 when read), error (in words,\n"
    "             or null), messages[]: index, subject, from[], to_cc[], sender,\n"
    "             reply_to[] (each {name, address}), date (or null), date_text,\n"
    "             charset, transfer_encoding, parts[] {position, type, subtype},\n"
    "             attachments[] {position, name, type, subtype, size, holds_mail},\n"
    "             text_bodies[] {position, characters, first_line, first_line_cut};\n"
    "             with --repairs also repairs[] {kind, offset} and\n"
    "             repairs_not_listed. A text the library returned none for is null.\n"
    "  --repairs  the repairs the library made while parsing (a malformed mail read\n"
    "             leniently), with the byte offset of each, taken from its debug\n"
    "             log, which is on for the run and goes to a temporary folder.\n"
    "\n";

const char kExtract[] =
    "usage: pellori extract MAIL|- -o DIR\n"
    "\n"
    "Writes every header block, text body and attachment of every message to DIR\n"
    "(made when missing), as the library writes them for a scanner: attachments\n"
    "decoded, text bodies as GetBodyFile gives them, header blocks as they stand.\n"
    "\n"
    "Files: mM-header.txt, mM-body-I.txt, and each attachment under its own name\n"
    "made safe: only the last path component, control, bidirectional and\n"
    "< > : \" | ? * characters as '_', no leading or trailing dot or space, device\n"
    "names (CON, NUL, COM1, ...) with a leading '_', at most 100 characters; a\n"
    "nameless attachment is mM-attachment-I.bin. No file overwrites another or one\n"
    "already in DIR (name~2.ext is taken instead). manifest.json lists every file\n"
    "written: file, kind (header, text_body, attachment), message, position, and\n"
    "for attachments name, type, subtype, holds_mail; size in bytes.\n"
    "\n"
    "When the mail cannot be read nothing is written; when a part cannot be\n"
    "written, the files written so far are removed again.\n"
    "\n";

const char kEdit[] =
    "usage: pellori edit MAIL|- -o OUT EDIT...\n"
    "\n"
    "Applies the edits in the order given, then saves the mail to OUT. OUT may not\n"
    "be MAIL itself. When an edit is refused, nothing is written.\n"
    "\n"
    "Edits (M is a message index, 0 when left out):\n"
    "  --delete N[@M]         remove attachment N (at save time)\n"
    "  --replace N=FILE[@M]   put FILE's bytes into attachment N (base64)\n"
    "  --tag virus|spam|phishing\n"
    "                         tag the subject: [Virus Infected], [SPAM], [PHISHING]\n"
    "  --subject TEXT         replace the subject\n"
    "  --prepend TEXT         put TEXT in front of the subject\n"
    "  --warning TEXT         add a warning part before the mail's content\n"
    "  --notice TEXT          add TEXT as a notice to the text bodies\n"
    "\n";

const char kLog[] =
    "usage: pellori log FILE...\n"
    "       pellori log --follow FOLDER\n"
    "\n"
    "Prints the lines of the library's debug log files (their records unscrambled,\n"
    "as written: ANSI bytes, CR LF). With --follow, prints the newest log file of\n"
    "FOLDER as the library writes it, and moves to a newer one when the library\n"
    "starts one; end it with Ctrl-C.\n"
    "\n"
    "The library logs when the registry value DebugLog of\n"
    "HKEY_LOCAL_MACHINE\\Software\\Quellsoft\\Marl is 1, to the folder DebugLogPath\n"
    "(C:\\ when missing), one file a day: Pellori_YYYYMMDD_NNNN.log.\n"
    "\n";

const char kDecodeWord[] =
    "usage: pellori decode-word TEXT\n"
    "\n"
    "Prints what the library's DecodeWord gives for an encoded header word, such\n"
    "as =?UTF-8?B?SGVsbG8=?=, and the byte length it reports.\n"
    "\n";

const char kDump[] =
    "usage: pellori dump MAIL\n"
    "\n"
    "The structure dump of a mail: counts, addresses, subject, date, parts, text\n"
    "bodies and attachments, in the fixed form the golden tests compare. It reads\n"
    "with the settings as they stand (the conversion library only when the\n"
    "registry names its folder), as a host would.\n"
    "\n";

}  // namespace

std::string HelpText(const std::u16string& command) {
    const char* text = nullptr;
    if (command.empty())
        text = kOverview;
    else if (command == u"inspect")
        text = kInspect;
    else if (command == u"extract")
        text = kExtract;
    else if (command == u"edit")
        text = kEdit;
    else if (command == u"log")
        text = kLog;
    else if (command == u"decode-word")
        text = kDecodeWord;
    else if (command == u"dump")
        text = kDump;
    if (text == nullptr)
        return "";
    return std::string(text) + kExitCodes;
}

int UsageError(const std::u16string& command, const std::string& problem) {
    std::string text = "pellori: " + problem + "\n";
    text += command.empty() ? std::string("Try 'pellori --help'.\n")
                            : "Try 'pellori " + Utf8(command) + " --help'.\n";
    WriteError(text);
    return kExitUsage;
}

}  // namespace tool
