#include "log/DebugLog.h"

#include <algorithm>
#include <string>

#include "foundation/Text.h"
#include "log/LogFormat.h"
#include "log/LogRecord.h"

CDebugLog g_DebugLog;

namespace {

constexpr char16_t kSettingsKey[] = u"Software\\Quellsoft\\Marl";
constexpr uint32_t kDefaultMaxSize = 2097152;
constexpr uint32_t kDefaultLogType = 1;

constexpr uint32_t kLogToFile = 1;
constexpr uint32_t kLogToConsole = 2;
constexpr uint32_t kLogToDebugger = 4;

// A number is read as 4 bytes whatever the value's type; a value that does
// not fit counts as missing.
bool ReadNumber(const platform::RegistryKey& key, std::u16string_view name, uint32_t* value) {
    uint32_t type = 0;
    uint32_t data = 0;
    uint32_t cb = sizeof data;
    if (key.QueryValue(name, &type, &data, &cb) != platform::kErrorSuccess)
        return false;
    *value = data;
    return true;
}

// Copies `text` into a zero-terminated buffer of `size` characters, cut to fit.
void CopyText(std::u16string_view text, char16_t* buffer, size_t size) {
    const size_t n = std::min(text.size(), size - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
}

// The folder used when the registry names none: the root of the system drive
// on Windows, where administrators look for it; the temporary folder elsewhere.
std::u16string DefaultLogPath() {
    if (platform::PathSeparator() == u'\\')
        return u"C:\\";
    return platform::TempFolder();
}

}  // namespace

platform::LocalTime CDebugLogHost::LocalTime() {
    return platform::GetLocalTime();
}
void CDebugLogHost::WriteConsoleLine(std::u16string_view line) {
    platform::WriteConsole(line);
}
void CDebugLogHost::WriteDebuggerLine(std::u16string_view line) {
    platform::OutputDebugString(line);
}

CDebugLog::~CDebugLog() = default;

void CDebugLog::SetModuleName(const char16_t* name) {
    if (name == nullptr || name[0] == 0)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_szModuleName[0] != 0)
        return;
    CopyText(std::u16string_view(name, foundation::WideLength(name)), m_szModuleName,
             std::size(m_szModuleName));
}

void CDebugLog::SetHost(CDebugLogHost* host) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_pHost = host;
}

// The system's services are called directly rather than through a static
// host object, so that a statement made while statics are being destroyed
// still finds them.
platform::LocalTime CDebugLog::Now() {
    return m_pHost != nullptr ? m_pHost->LocalTime() : platform::GetLocalTime();
}

void CDebugLog::ToConsole(std::u16string_view line) {
    if (m_pHost != nullptr) {
        m_pHost->WriteConsoleLine(line);
    } else {
        platform::WriteConsole(line);
    }
}

void CDebugLog::ToDebugger(std::u16string_view line) {
    if (m_pHost != nullptr) {
        m_pHost->WriteDebuggerLine(line);
    } else {
        platform::OutputDebugString(line);
    }
}

void CDebugLog::Log(const char16_t* sourcePath, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogV(sourcePath, format, args);
    va_end(args);
}

void CDebugLog::LogV(const char16_t* sourcePath, const char* format, va_list args) {
    const uint32_t lastError = platform::GetLastError();
    try {
        std::lock_guard<std::mutex> lock(m_lock);
        if (IsLogEnabled()) {
            const std::u16string source = debuglog::LogSourceName(sourcePath);
            const std::u16string message =
                foundation::Utf8ToUtf16(foundation::FormatV(format, args));
            // One reading of the clock for the stamp and the file's date, so
            // that a line stamped before midnight goes to that day's file.
            const platform::LocalTime time = Now();
            const uint32_t processId = platform::ProcessId();
            const uint32_t threadId = platform::ThreadId();
            const std::u16string line =
                debuglog::FormatLogLine(time, processId, threadId, source, message);
            if (m_dwLogType & kLogToFile)
                WriteLogToFile(time, processId, threadId, source, message, line);
            if (m_dwLogType & kLogToConsole)
                ToConsole(line);
            if (m_dwLogType & kLogToDebugger)
                ToDebugger(line);
        }
    } catch (...) {
        // Logging never fails towards its caller, not even when memory runs out.
    }
    platform::SetLastError(lastError);
}

bool CDebugLog::IsLogEnabled() {
    platform::RegistryKey key;
    // A key that cannot be opened is not "found off": the settings stay loaded.
    if (key.Open(kSettingsKey, platform::Is64BitWindows()) != platform::kErrorSuccess)
        return false;
    uint32_t on = 0;
    if (!ReadNumber(key, u"DebugLog", &on) || on != 1) {
        m_bSettingsLoaded = 0;
        return false;
    }
    if (m_bSettingsLoaded == 0) {
        m_bSettingsLoaded = 1;
        ReadLogSettings(key);
    }
    return true;
}

void CDebugLog::ReadLogSettings(const platform::RegistryKey& key) {
    if (!ReadNumber(key, u"DebugLogMaxSize", &m_dwMaxSize))
        m_dwMaxSize = kDefaultMaxSize;

    char16_t path[debuglog::kMaxLogPath + 1] = {};
    uint32_t type = 0;
    uint32_t cb = sizeof path;
    std::u16string_view folder;
    if (key.QueryValue(u"DebugLogPath", &type, path, &cb) == platform::kErrorSuccess) {
        // The value need not end in a terminator; never look past its bytes.
        folder =
            std::u16string_view(path, std::min<size_t>(cb / sizeof(char16_t), std::size(path)));
        folder = folder.substr(0, folder.find(u'\0'));
    }
    CopyText(folder.empty() ? std::u16string_view(DefaultLogPath()) : folder, m_szLogPath,
             std::size(m_szLogPath));

    if (!ReadNumber(key, u"DebugLogType", &m_dwLogType))
        m_dwLogType = kDefaultLogType;
}

void CDebugLog::WriteLogToFile(const platform::LocalTime& time, uint32_t processId,
                               uint32_t threadId, std::u16string_view source,
                               std::u16string_view message, std::u16string_view line) {
    // The record holds at most 4095 bytes. A line whose ANSI form is longer
    // (double-byte code pages) gets its message cut further rather than
    // being dropped. A character takes one or two bytes in the code pages
    // that need this, so dropping half the excess in characters is close;
    // each round shortens the line, so the rounds come to an end.
    std::u16string shorter;
    std::string bytes;
    for (size_t maxLine = line.size();;) {
        if (platform::WideToMultiByte(platform::kCpAcp, line, &bytes) != platform::kErrorSuccess) {
            bytes.clear();
            break;
        }
        if (bytes.size() <= debuglog::kMaxRecordText)
            break;
        const size_t step = (bytes.size() - debuglog::kMaxRecordText + 1) / 2;
        if (maxLine <= step) {
            bytes.clear();
            break;
        }
        maxLine -= step;
        const size_t before = line.size();
        shorter = debuglog::FormatLogLine(time, processId, threadId, source, message, maxLine);
        line = shorter;
        if (line.size() >= before) {  // the message cannot get any shorter
            bytes.clear();
            break;
        }
    }
    if (bytes.empty()) {
        ToDebugger(line);
        return;
    }

    // A maximum size of 0 makes every file full: no file can take the record,
    // so do not create (and leave behind) thousands of empty ones to find out.
    if (m_dwMaxSize == 0) {
        ToDebugger(line);
        return;
    }

    const std::u16string date = debuglog::FormatLogDate(time);
    // Full files stay as they are; the search starts at 0 on every write.
    for (uint32_t counter = 0; counter <= debuglog::kMaxFileCounter; ++counter) {
        const std::u16string name = debuglog::LogFileName(m_szLogPath, m_szModuleName, date,
                                                          counter, platform::PathSeparator());
        platform::File file;
        // Read sharing only: no other writer may interleave with this record.
        if (file.Open(name, platform::Access::Write, platform::kShareRead,
                      platform::Disposition::OpenAlways) != platform::kErrorSuccess) {
            ToDebugger(line);
            return;
        }
        uint64_t size = 0;
        if (file.Size(&size) != platform::kErrorSuccess) {
            ToDebugger(line);
            return;
        }
        if (size >= m_dwMaxSize)
            continue;
        if (file.SeekToEnd() != platform::kErrorSuccess) {
            ToDebugger(line);
            return;
        }
        // Length and text in one write, so that a failure tears fewer records.
        const std::string record = debuglog::EncodeLogRecord(bytes);
        if (file.WriteAll(record.data(), record.size()) != platform::kErrorSuccess) {
            ToDebugger(u"CDebugLog::WriteLogToFile(), WriteFile() Failed");
            ToDebugger(line);
        }
        return;
    }
    // Every file of the day is full.
    ToDebugger(line);
}
