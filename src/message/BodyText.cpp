// Text bodies as wide text, decoded from their transfer encoding and
// character set.
#include "message/CMimeMessage.h"

// Built by the body text work.
const CMimeMessage::WCHAR* CMimeMessage::GetBodyMessage(int32_t, DWORD) {
    return nullptr;
}

// Built by the body text work.
const CMimeMessage::WCHAR* CMimeMessage::GetFirstBodyMessage(DWORD) {
    return nullptr;
}
