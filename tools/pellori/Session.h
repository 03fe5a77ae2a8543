// One run of a command that reads mails: the library loaded, pointed at the
// conversion library beside the tool, a scratch folder for the parts the
// tool measures, and (for --repairs) a folder that receives the debug log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pellori/Pellori.h"

namespace tool {

class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    // Loads the library; with `logRepairs`, the debug log is on for this
    // process and goes to a folder of the session. False with a message on
    // standard error when it cannot.
    bool Start(bool logRepairs);

    // A new message object, or null (the message is on standard error).
    IMimeMessage* NewMessage();
    // Opens a mail file, or parses `input` when the path is "-" (the bytes
    // of standard input, read by the caller). The library's result code.
    uint32_t OpenMail(IMimeMessage* obj, const std::u16string& path, const std::string& input);
    // The error line for a mail OpenMail refused.
    static std::string OpenError(const std::u16string& path, const std::string& input,
                                 uint32_t code);

    // A path in the scratch folder for a file the tool reads back at once.
    std::u16string ScratchFile(const std::u16string& name) const;

    // The repairs the library logged since the last call, as "Kind at N"
    // lines; the log files are emptied. Nothing without --repairs.
    struct Repair {
        std::string kind;
        uint64_t offset = 0;  // byte offset in the mail
        uint64_t more = 0;    // for the line that counts repairs not listed
    };
    std::vector<Repair> TakeRepairs();
    bool LogsRepairs() const { return !m_logFolder.empty(); }

private:
    PELLORI_CREATE_MIME_MESSAGE m_create = nullptr;
    std::u16string m_scratch;
    std::u16string m_logFolder;
};

}  // namespace tool
