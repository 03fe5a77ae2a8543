// Notice texts appended as new text parts, and the warning part.
#include "message/CMimeMessage.h"

// Built by the warning work.
CMimeMessage::DWORD CMimeMessage::AddBodyMessage(const WCHAR*, int32_t, int32_t) {
    return 0;
}

// Built by the warning work.
CMimeMessage::DWORD CMimeMessage::AddWarningBodyPart(const WCHAR*, int32_t, int32_t) {
    return 0;
}

// Built by the warning work.
CMimeMessage::DWORD CMimeMessage::SetBodyMessage(const char*, int32_t, int32_t) {
    return 0;
}
