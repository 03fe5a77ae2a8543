// The texts of the debug log, as pure functions of their inputs: the time
// stamp, the source name, the line and the file name. Kept apart from the
// log object so that every format can be checked without a clock, a registry
// or a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace debuglog {

// The message of a line holds at most this many characters (a buffer of 4000
// with its terminator); a longer one is cut and ends in kTooLongNotice.
inline constexpr size_t kMaxMessage = 3999;
// A whole line, CR LF included, holds at most this many characters.
inline constexpr size_t kMaxLine = 4095;
// A source file name must be shorter than this to be logged as it is.
inline constexpr size_t kSourceNameSize = 64;
// The module name and the registry's folder keep at most this many characters.
inline constexpr size_t kMaxModuleName = 259;
inline constexpr size_t kMaxLogPath = 259;
// The file counter's bound: four digits, so the search for a file with room ends.
inline constexpr uint32_t kMaxFileCounter = 9999;

inline constexpr char16_t kTooLongNotice[] = u"Log Message Too Long...";
inline constexpr char16_t kOverflowSource[] = u"Overflow";

// "MMDD AM hh:mm:ss". The hour is the hour of the day modulo 12: noon is
// "PM 00", midnight "AM 00", never 12.
std::u16string FormatLogTime(const platform::LocalTime& time);
// "YYYYMMDD", the date part of a log file's name.
std::u16string FormatLogDate(const platform::LocalTime& time);

// The source file's own name (extension included) of a path whose folders
// are separated by '\' or '/', with or without a drive; "Overflow" when the
// name has kSourceNameSize characters or more; empty for null.
std::u16string LogSourceName(const char16_t* path);

// The message as it goes into the line: at most `maxChars` characters (never
// below the notice's length); a longer one keeps its first characters and
// ends in kTooLongNotice. Never splits a surrogate pair.
std::u16string CutLogMessage(std::u16string_view message, size_t maxChars = kMaxMessage);

// "stamp,PID=%05u,TID=%05u,source,message\r\n". The message is cut further
// when needed so that the whole line fits in `maxLine` characters and still
// ends in CR LF.
std::u16string FormatLogLine(const platform::LocalTime& time, uint32_t processId, uint32_t threadId,
                             std::u16string_view source, std::u16string_view message,
                             size_t maxLine = kMaxLine);

// "folder<sep>module_date_counter.log", the separator always added, even
// when the folder already ends in one; the counter has at least four digits.
std::u16string LogFileName(std::u16string_view folder, std::u16string_view module,
                           std::u16string_view date, uint32_t counter, char16_t separator);

}  // namespace debuglog
