// The process-wide debug log. Off unless the registry turns it on; looked up
// again at every write. A log statement is one call that carries the source
// file's name with the line, so that statements of different threads never
// mix their source names.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

class CDebugLog {
public:
    CDebugLog();
    virtual ~CDebugLog();

    // Sets the module name once; later calls change nothing.
    void SetModuleName(const char16_t* name);

    // One log statement: the source path (only its file name is kept; a name
    // of 64 characters or more is logged as "Overflow") and a printf-style
    // format whose %s arguments are UTF-8. Keeps the caller's last error.
    void Log(const char16_t* sourcePath, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
    void LogV(const char16_t* sourcePath, const char* format, va_list args);

private:
    struct State;
    State* m_state;  // owned; the settings and buffers of the log
};

extern CDebugLog g_DebugLog;

// The statement every layer above the log uses: PELLORI_LOG(u"CMimeMessage.cpp", "fmt", ...).
#define PELLORI_LOG(source, ...) g_DebugLog.Log(source, __VA_ARGS__)
