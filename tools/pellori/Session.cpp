#include "Session.h"

#include <string_view>

#include "Errors.h"
#include "HostLibrary.h"
#include "MailFailure.h"
#include "pellori/PelloriLog.h"

namespace tool {

Session::~Session() {
    if (!m_scratch.empty())
        RemoveTree(m_scratch);
}

bool Session::Start(bool logRepairs) {
    m_scratch = MakeTemporaryFolder();
    if (m_scratch.empty()) {
        WriteError("pellori: cannot make a temporary folder\n");
        return false;
    }
    if (logRepairs) {
        m_logFolder = JoinPath(m_scratch, u"log");
        if (MakeFolder(m_logFolder) != 0) {
            WriteError("pellori: cannot make a folder for the debug log\n");
            return false;
        }
    }
    std::string error;
    if (!UseOwnConversionLibrary(m_logFolder, &error)) {
        WriteError("pellori: cannot point the library at the conversion library: " + error + "\n");
        return false;
    }
    m_create = LoadPellori(&error);
    if (m_create == nullptr) {
        WriteError("pellori: cannot load the library: " + error + "\n");
        return false;
    }
    return true;
}

IMimeMessage* Session::NewMessage() {
    IMimeMessage* obj = m_create();
    if (obj == nullptr)
        WriteError("pellori: no memory for a message object\n");
    return obj;
}

uint32_t Session::OpenMail(IMimeMessage* obj, const std::u16string& path,
                           const std::string& input) {
    if (path != u"-") {
        std::vector<PELLORI_WCHAR> wide(path.begin(), path.end());
        wide.push_back(0);
        return obj->Open(wide.data());
    }
    const uint32_t appended = obj->AppendBuffer(input.data(), input.size());
    if (appended != 0)
        return appended;
    return obj->ParseBuffer();
}

std::string Session::OpenError(const std::u16string& path, const std::string& input,
                               uint32_t code) {
    const bool empty = path == u"-" ? input.empty() : FileSize(path) == 0;
    return MailError(path, code, empty);
}

std::u16string Session::ScratchFile(const std::u16string& name) const {
    return JoinPath(m_scratch, name);
}

namespace {

// The text between `open` and the next `close` after `at`, moving `at`.
bool Between(std::string_view line, std::string_view open, std::string_view close, size_t* at,
             std::string_view* text) {
    const size_t start = line.find(open, *at);
    if (start == std::string_view::npos)
        return false;
    const size_t from = start + open.size();
    const size_t end = line.find(close, from);
    if (end == std::string_view::npos)
        return false;
    *text = line.substr(from, end - from);
    *at = end + close.size();
    return true;
}

uint64_t Number(std::string_view digits) {
    uint64_t n = 0;
    for (const char c : digits)
        if (c >= '0' && c <= '9')
            n = n * 10 + static_cast<uint64_t>(c - '0');
    return n;
}

}  // namespace

std::vector<Session::Repair> Session::TakeRepairs() {
    std::vector<Repair> repairs;
    if (m_logFolder.empty())
        return repairs;
    std::vector<std::u16string> names;
    ListFolder(m_logFolder, &names);
    for (const std::u16string& name : names) {
        const std::u16string path = JoinPath(m_logFolder, name);
        std::string bytes;
        ReadWholeFile(path, &bytes);
        RemoveFile(path);
        for (const std::string& line : pellori_log::ReadLogRecords(bytes).lines) {
            // "..., [Info] CMimeMessage::ParseAndIndex repair [Kind] at [N]"
            // "..., [Info] CMimeMessage::ParseAndIndex [N] more repairs"
            size_t at = 0;
            std::string_view kind, offset;
            if (Between(line, "ParseAndIndex repair [", "]", &at, &kind) &&
                Between(line, " at [", "]", &at, &offset)) {
                repairs.push_back(Repair{std::string(kind), Number(offset), 0});
            } else if (at = 0; Between(line, "ParseAndIndex [", "] more repairs", &at, &offset)) {
                repairs.push_back(Repair{"", 0, Number(offset)});
            }
        }
    }
    return repairs;
}

}  // namespace tool
