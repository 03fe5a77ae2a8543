// The MLang route: ISO-2022-JP bytes (code page 50220) to UTF-16 (1200) by
// the system's conversion object, for subject words whose raw text names
// ISO-2022-JP. The calling thread must have COM initialised (the message
// object does so on the thread that creates it).
#pragma once

#include <string>
#include <string_view>

// True with the text in *pstrText; false when there is no text (the object
// is missing, a call fails, or the text converts to nothing), *pstrText then
// unchanged.
bool ConvertISO2022JPByMLang(std::string_view strBytes, std::u16string* pstrText);
