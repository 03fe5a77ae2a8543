// The process-wide debug log. Off unless the registry turns it on; looked up
// again at every write. A log statement is one call that carries the source
// file's name with the line, under the log's lock, so that statements of
// different threads never mix their source names.
//
// Settings live under HKEY_LOCAL_MACHINE\Software\Quellsoft\Marl: DebugLog
// (exactly 1 is on), DebugLogType (bits: 1 file, 2 console, 4 debugger),
// DebugLogPath (the folder of the log files) and DebugLogMaxSize (bytes from
// which a file counts as full). They are read on the first write that finds
// logging on after it was found off, and kept until that happens again.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/Platform.h"

// What the log takes from the system besides the registry and the files: the
// clock and the console and debugger outputs. Tests put their own in place to
// pin the time and to capture what the log writes there.
class CDebugLogHost {
public:
    virtual ~CDebugLogHost() = default;
    virtual platform::LocalTime LocalTime();
    virtual void WriteConsoleLine(std::u16string_view line);
    virtual void WriteDebuggerLine(std::u16string_view line);
};

class CDebugLog {
public:
    // Off, with the defaults of every setting; nothing is read until the
    // first statement.
    CDebugLog() = default;
    virtual ~CDebugLog();
    CDebugLog(const CDebugLog&) = delete;
    CDebugLog& operator=(const CDebugLog&) = delete;

    // Sets the module name once; later calls change nothing. It is the first
    // part of every log file's name (at most 259 characters are kept).
    void SetModuleName(const char16_t* name);

    // One log statement: the source path (only its file name is kept; a name
    // of 64 characters or more is logged as "Overflow") and a printf-style
    // format whose %s arguments are UTF-8. Keeps the caller's last error and
    // never fails towards the caller.
    void Log(const char16_t* sourcePath, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
    void LogV(const char16_t* sourcePath, const char* format, va_list args);

    // Replaces the clock and the console and debugger outputs; null puts the
    // system's back. The host must outlive its use by the log, and must not
    // log itself: it is called under the log's lock.
    void SetHost(CDebugLogHost* host);

private:
    bool IsLogEnabled();
    void ReadLogSettings(const platform::RegistryKey& key);
    void WriteLogToFile(const platform::LocalTime& time, uint32_t processId, uint32_t threadId,
                        std::u16string_view source, std::u16string_view message,
                        std::u16string_view line);
    platform::LocalTime Now();
    void ToConsole(std::u16string_view line);
    void ToDebugger(std::u16string_view line);

    std::mutex m_lock;                  // held for a whole statement, and by the setters
    uint32_t m_dwMaxSize = 2097152;     // DebugLogMaxSize
    uint32_t m_dwLogType = 1;           // DebugLogType
    char16_t m_szModuleName[260] = {};  // zero-terminated
    char16_t m_szLogPath[1024] = {};    // zero-terminated; the registry fills at most 259
    uint32_t m_bSettingsLoaded = 0;     // 1 once read since logging was last found off
    CDebugLogHost* m_pHost = nullptr;   // not owned; null for the system's
};

extern CDebugLog g_DebugLog;

// The statement every layer above the log uses: PELLORI_LOG(u"CMimeMessage.cpp", "fmt", ...).
#define PELLORI_LOG(source, ...) g_DebugLog.Log(source, __VA_ARGS__)
