// Attachment and part getters: names and media types of a message's
// attachments and parts.
#include "message/CMimeMessage.h"

// Built by the part getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetAttachmentName(int32_t, DWORD) {
    return nullptr;
}

// Built by the part getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetAttachmentContentType(int32_t, DWORD) {
    return nullptr;
}

// Built by the part getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetAttachmentContentSubType(int32_t, DWORD) {
    return nullptr;
}

// Built by the part getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetContentsType(int32_t, DWORD) {
    return nullptr;
}

// Built by the part getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetContentsSubType(int32_t, DWORD) {
    return nullptr;
}

// Built by the part getters work.
PELLORI_BOOL CMimeMessage::IsMessageAttachment(int32_t, DWORD) {
    return 0;
}
