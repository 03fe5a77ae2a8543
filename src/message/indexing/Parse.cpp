// Open and parse: the content is read from a file (Open) or taken as the
// host put it (ParseBuffer), the tree built over it and checked, junk lines
// before the header block dropped, uuencoded files turned into attachments,
// and the index built.
//
// Result codes: 0 when the mail was indexed (also when only its body turned
// out empty), 8 when memory ran out, 120 for ParseBuffer without content, 160
// for Open without a path or with nothing to parse, 222 for a path that is no
// file on disk (a device, a pipe), 1003 when the tree or the trimmed copy
// could not be had, the parse bits ERROR_HEADER_PARSE and ERROR_BODY_PARSE,
// or the system's code for a file that cannot be opened or read.
//
// Rules that keep a parse sound whatever the host did before it:
// - a parse over an object that still holds an earlier mail first destroys
//   that mail's records and tree, so nothing leaks and no record points into
//   a freed tree;
// - sizes are 64-bit: a file of any size is read whole, and the length the
//   re-parse works with is always the content's own length;
// - the re-parse never reads or copies past the content, and runs only when
//   a header line was found to start from.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "log/DebugLog.h"
#include "message/edge/InterfaceEdge.h"
#include "message/frame/CMimeMessage.h"
#include "message/frame/FileReading.h"
#include "mime/Body.h"
#include "mime/Headers.h"
#include "mime/Library.h"
#include "mime/Message.h"

namespace {

// How deep messages may nest in a mail that Open reads. The MIME library
// holds one limit for the process, so Open sets it for every object: a
// ParseBuffer after any Open parses with it too, one before with the
// library's own default. Each parse reads the limit once, as it begins.
constexpr int kOpenMaxDepth = 5;

bool HasHeaderBits(uint32_t dwResult) {
    return (dwResult & ERROR_HEADER_PARSE) == ERROR_HEADER_PARSE;
}
bool HasBodyBits(uint32_t dwResult) {
    return (dwResult & ERROR_BODY_PARSE) == ERROR_BODY_PARSE;
}

// The parse bits of a parsed tree, without a word in the log.
uint32_t ParseBits(const mime::Message& message) {
    uint32_t dwResult = 0;
    if (message.headers().getString().empty())
        dwResult = ERROR_HEADER_PARSE;
    if (message.body().getString().empty())
        dwResult |= ERROR_BODY_PARSE;
    return dwResult;
}

// The library's repairs of malformed mail go to the debug log. A mail can
// hold a repair in every line; past a few dozen, one more line tells no more,
// so the rest is counted and given in one line at the end.
class CRepairLog final : public mime::RepairSink {
public:
    void onRepair(mime::RepairKind kind, size_t offset) override {
        if (++m_nRepairs > kMaxLines)
            return;
        PELLORI_LOG(kMessageSource, "[Info] CMimeMessage::ParseAndIndex repair [%s] at [%llu]",
                    mime::RepairKindName(kind), static_cast<unsigned long long>(offset));
    }
    ~CRepairLog() override {
        if (m_nRepairs > kMaxLines)
            PELLORI_LOG(kMessageSource, "[Info] CMimeMessage::ParseAndIndex [%llu] more repairs",
                        static_cast<unsigned long long>(m_nRepairs - kMaxLines));
    }

private:
    static constexpr uint64_t kMaxLines = 32;
    uint64_t m_nRepairs = 0;
};

// Parses the tree with its repairs logged. The sink lives for the parse
// only: later edits of the tree parse their own text without it.
void ParseTree(mime::Message& message) {
    CRepairLog repairLog;
    message.setRepairSink(&repairLog);
    try {
        message.parse();
    } catch (...) {
        message.setRepairSink(nullptr);
        throw;
    }
    message.setRepairSink(nullptr);
}

// Reads the whole file into *pstrContent in chunks of the read buffer's size,
// into storage reserved to the file's size. 0, 8 or the system's code.
//
// Only a file on disk is read: a device or a pipe may never end (a mail
// named /dev/zero would fill the memory), so it is refused with 222 before a
// byte is read. A read that fails is the system's code, never the end of the
// file: half a mail indexed as if whole would hide its other half from the
// scan.
uint32_t ReadMailFile(const std::u16string& strPath, char* pReadBuffer, mime::String* pstrContent) {
    platform::File file;
    uint32_t dwRet =
        file.Open(strPath, platform::Access::Read, platform::kShareRead | platform::kShareWrite,
                  platform::Disposition::OpenExisting);
    if (dwRet != 0)
        return dwRet;
    if (!file.IsRegular())
        return PELLORI_ERROR_BAD_FILE_TYPE;
    // The size only reserves the room: the reads go on to the end, so a
    // file that grew since the open is still read whole.
    uint64_t nSize = 0;
    dwRet = file.SizeAtOpen(&nSize);
    if (dwRet != 0)
        return dwRet;

    pstrContent->clear();
    return ReadToEnd(file, nSize, pReadBuffer, pstrContent);
}

// True when the line starts a header field: a field name (printable bytes
// other than ':', 8-bit bytes allowed) and a colon, white space allowed
// between them, a blank after the colon or not ("Subject:x" is a field).
bool IsFieldLine(std::string_view strLine) {
    size_t i = 0;
    while (i < strLine.size()) {
        const unsigned char c = static_cast<unsigned char>(strLine[i]);
        if (c == ':' || c <= ' ' || c == 0x7F)
            break;
        ++i;
    }
    if (i == 0)
        return false;
    while (i < strLine.size() && (strLine[i] == ' ' || strLine[i] == '\t')) ++i;
    return i < strLine.size() && strLine[i] == ':';
}

// Finds where the re-parse starts: the first line that is a header field,
// looked for only among the lines before the first empty line that follows
// text (empty lines before any text are junk like the rest), so that a line
// of the body such as "Note: see attached" never starts the mail. A line
// ends at CR LF, LF or a bare CR.
bool FindFirstFieldLine(std::string_view content, size_t* pnStart) {
    bool bTextSeen = false;
    size_t nLine = 0;
    while (nLine < content.size()) {
        size_t nEnd = nLine;
        while (nEnd < content.size() && content[nEnd] != '\n' && content[nEnd] != '\r') ++nEnd;
        const std::string_view strLine = content.substr(nLine, nEnd - nLine);
        if (strLine.empty()) {
            if (bTextSeen)
                return false;
        } else if (IsFieldLine(strLine)) {
            *pnStart = nLine;
            return true;
        } else {
            bTextSeen = true;
        }
        if (nEnd < content.size() && content[nEnd] == '\r' && nEnd + 1 < content.size() &&
            content[nEnd + 1] == '\n')
            ++nEnd;
        nLine = nEnd + 1;
    }
    return false;
}

}  // namespace

CMimeMessage::DWORD CMimeMessage::Open(const WCHAR* szPath) {
    return Guarded("Open", DWORD{PELLORI_ERROR_NOT_ENOUGH_MEMORY}, [&]() -> DWORD {
        if (szPath == nullptr) {
            PELLORI_LOG(kMessageSource, "NULL == szPath");
            return PELLORI_ERROR_BAD_ARGUMENTS;
        }
        // An earlier mail goes whole, records before the tree.
        if (m_pMailMessage != nullptr || !m_mapMimeInfo.empty())
            Close();
        ResetFields();
        mime::setMaxDepth(kOpenMaxDepth);

        // The block the file is read through, on the stack: one per mail
        // made and freed made the allocator sort its free lists each time.
        char readBlock[kFileReadBlock];
        DWORD dwRet = ReadMailFile(FromHostText(szPath), readBlock, &m_strContent.Own());
        // What was read, which is the size unless the file changed meanwhile.
        m_nContentLength = m_strContent.size();
        if (dwRet == 0)
            dwRet = CreateMailMessage();
        if (dwRet == 0)
            dwRet = ParseAndIndex();

        if (HasBodyBits(dwRet)) {
            PELLORI_LOG(kMessageSource,
                        "[Info] CMimeMessage::Open[ERROR_BODY_PARSE] is  Parse Failed");
            dwRet = 0;
        }
        if (dwRet != 0)
            PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::Open dwRet = [%d]",
                        static_cast<int>(dwRet));
        return dwRet;
    });
}

CMimeMessage::DWORD CMimeMessage::ParseBuffer() {
    return Guarded("ParseBuffer", DWORD{PELLORI_ERROR_NOT_ENOUGH_MEMORY}, [&]() -> DWORD {
        if (m_strContent.empty())
            return PELLORI_ERROR_CALL_NOT_IMPLEMENTED;
        // An earlier mail goes, records before the tree; the content the
        // host has just put in stays.
        if (m_pMailMessage != nullptr || !m_mapMimeInfo.empty()) {
            CMailContent strContent = std::move(m_strContent);
            Close();
            m_strContent = std::move(strContent);
        }
        m_nContentLength = m_strContent.size();

        DWORD dwRet = CreateMailMessage();
        if (dwRet == 0)
            dwRet = ParseAndIndex();
        if (HasBodyBits(dwRet)) {
            PELLORI_LOG(kMessageSource,
                        "[Info] CMimeMessage::Open[ERROR_BODY_PARSE] is  Parse Failed");
            return 0;
        }
        return dwRet;
    });
}

CMimeMessage::DWORD CMimeMessage::ParseAndIndex() {
    // One code page for every header text of the walk, asked for once.
    const platform::AnsiCodePageScope codePage;
    ParseTree(*m_pMailMessage);
    DWORD dwRet = CheckParseOK();
    if (HasHeaderBits(dwRet)) {
        dwRet = CheckRFCOk();
        // A re-parse that found the header block indexes the mail as the
        // first parse would have, also when the body stayed empty.
        if (dwRet != 0 && dwRet != ERROR_BODY_PARSE) {
            PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::Open call CheckRFCOk() Failed");
            return dwRet;
        }
    }
    ConvertUuencodedParts(m_pMailMessage.get());
    m_pMailMessage->assemble();
    TraverseMessage(m_pMailMessage.get());
    m_bParsed = 1;
    return dwRet;
}

CMimeMessage::DWORD CMimeMessage::CreateMailMessage() {
    if (m_strContent.empty())
        return PELLORI_ERROR_BAD_ARGUMENTS;
    try {
        // Built over the content itself: the mail is not held twice.
        m_pMailMessage = std::make_unique<mime::Message>(m_strContent.Share());
        return 0;
    } catch (...) {
        PELLORI_LOG(kMessageSource, "[ERROR] CMimeMessage::CreateMailMessage Error Occurred [%d])",
                    static_cast<int>(platform::GetLastError()));
        return PELLORI_ERROR_NOT_ENOUGH_MEMORY;
    }
}

CMimeMessage::DWORD CMimeMessage::CheckParseOK() {
    if (m_pMailMessage == nullptr) {
        PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::CheckParseOK() NULL == m_pMailMessage");
        return PELLORI_ERROR_CAN_NOT_COMPLETE;
    }
    // A message always has its header block and body objects; only their
    // texts can be missing.
    const DWORD dwRet = ParseBits(*m_pMailMessage);
    if (HasHeaderBits(dwRet))
        PELLORI_LOG(kMessageSource, "[Error] 0 >= pMimeInfo->m_pRootHeaders->getString().length()");
    if (HasBodyBits(dwRet))
        PELLORI_LOG(kMessageSource, "[Error] 0 >= pMimeInfo->m_pRootBody->getString().length()");
    return dwRet;
}

CMimeMessage::DWORD CMimeMessage::CheckRFCOk() {
    // The content as far as it goes; the scan and the copy stay inside it,
    // and the length is the content's own from here on.
    m_nContentLength = std::min<uint64_t>(m_nContentLength, m_strContent.size());
    const std::string_view content(m_strContent.data(), static_cast<size_t>(m_nContentLength));
    size_t nStart = 0;
    const bool bFound = FindFirstFieldLine(content, &nStart);
    // No line to start from: the parse stands as it was.
    if (!bFound)
        return ParseBits(*m_pMailMessage);

    mime::String strCopy;
    try {
        strCopy.assign(content.substr(nStart));
    } catch (const std::bad_alloc&) {
        PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::Open can not allocate memory!");
        return PELLORI_ERROR_CAN_NOT_COMPLETE;
    }

    Close();
    ResetFields();
    m_nContentLength = strCopy.size();
    m_strContent = std::move(strCopy);

    DWORD dwRet = CreateMailMessage();
    if (dwRet != 0)
        return dwRet;
    ParseTree(*m_pMailMessage);
    dwRet = CheckParseOK();
    if (HasHeaderBits(dwRet))
        PELLORI_LOG(kMessageSource,
                    "[Error] CMimeMessage::Open[ERROR_HEADER_PARSE] is Parse Failed");
    return dwRet;
}
