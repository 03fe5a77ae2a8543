/*
 * Builds the pieces of a log line and the names of log files from values passed in. FormatLogLine
 * writes the prefix first, then gives the message whatever room is left through CutLogMessage.
 * Numbers are formatted as ASCII bytes and widened afterwards.
 */
#include "log/LogFormat.h"

#include <string_view>

#include "foundation/Text.h"

namespace debuglog {

namespace {

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// The first `count` characters of `text`, one fewer when the cut would leave
// the high half of a surrogate pair behind.
std::u16string_view Head(std::u16string_view text, size_t count) {
    if (count >= text.size())
        return text;
    // Stepping back once is enough, because the character before a high half is never part of the
    // same pair.
    if (count > 0 && IsHighSurrogate(text[count - 1]))
        --count;
    return text.substr(0, count);
}

}  // namespace

std::u16string FormatLogTime(const platform::LocalTime& time) {
    const bool pm = time.hour >= 12;
    // 15:04:05 on 7 March gives "0307 PM 03:04:05".
    return foundation::AsciiToWide(foundation::Format("%02d%02d %s %02d:%02d:%02d", time.month,
                                                      time.day, pm ? "PM" : "AM", time.hour % 12,
                                                      time.minute, time.second));
}

std::u16string FormatLogDate(const platform::LocalTime& time) {
    return foundation::AsciiToWide(
        foundation::Format("%04d%02d%02d", time.year, time.month, time.day));
}

std::u16string LogSourceName(const char16_t* path) {
    if (path == nullptr)
        return {};
    std::u16string_view name(path, foundation::WideLength(path));
    // A drive ("C:") comes first and separates like a folder would.
    if (name.size() >= 2 && name[1] == u':')
        name.remove_prefix(2);
    // Without a separator the whole remaining text is the name; a path that ends in one gives an
    // empty name.
    const size_t slash = name.find_last_of(u"\\/");
    if (slash != std::u16string_view::npos)
        name.remove_prefix(slash + 1);
    if (name.size() >= kSourceNameSize)
        return kOverflowSource;
    return std::u16string(name);
}

std::u16string CutLogMessage(std::u16string_view message, size_t maxChars) {
    if (message.size() <= maxChars)
        return std::u16string(message);
    const std::u16string_view notice = kTooLongNotice;
    // The notice has 23 characters, so a limit of 3999 keeps up to 3976 of the message. A limit
    // below 23 keeps none, and the notice is still added whole.
    const size_t keep = maxChars > notice.size() ? maxChars - notice.size() : 0;
    std::u16string out(Head(message, keep));
    out += notice;
    return out;
}

std::u16string FormatLogLine(const platform::LocalTime& time, uint32_t processId, uint32_t threadId,
                             std::u16string_view source, std::u16string_view message,
                             size_t maxLine) {
    std::u16string line = FormatLogTime(time);
    line += foundation::AsciiToWide(foundation::Format(",PID=%05u,TID=%05u,", processId, threadId));
    line += source;
    line += u',';
    // The 2 is for CR LF, and comparing before subtracting avoids unsigned wraparound. With no
    // room left a non-empty message still becomes the notice, so lowering maxLine stops shortening
    // the line at some point; CDebugLog::WriteLogToFile ends its loop on that.
    const size_t room = maxLine > line.size() + 2 ? maxLine - line.size() - 2 : 0;
    line += CutLogMessage(message, room < kMaxMessage ? room : kMaxMessage);
    line += u"\r\n";
    return line;
}

std::u16string LogFileName(std::u16string_view folder, std::u16string_view module,
                           std::u16string_view date, uint32_t counter, char16_t separator) {
    std::u16string name(folder);
    name += separator;
    name += module;
    name += u'_';
    name += date;
    name += foundation::AsciiToWide(foundation::Format("_%04u.log", counter));
    return name;
}

}  // namespace debuglog
