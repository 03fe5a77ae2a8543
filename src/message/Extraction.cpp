// Attachments, text bodies and header blocks written to files for the
// host's scanner.
#include "message/CMimeMessage.h"

// Built by the extraction work.
CMimeMessage::DWORD CMimeMessage::GetAttachmentFile(int32_t, const WCHAR*, DWORD*, DWORD) {
    return PELLORI_ERROR_BAD_ARGUMENTS;
}

// Built by the extraction work.
CMimeMessage::DWORD CMimeMessage::GetAttachmentFile(int32_t, const WCHAR*, DWORD) {
    return PELLORI_ERROR_BAD_ARGUMENTS;
}

// Built by the extraction work.
CMimeMessage::DWORD CMimeMessage::GetBodyFile(int32_t, const WCHAR*, DWORD) {
    return PELLORI_ERROR_BAD_ARGUMENTS;
}

// Built by the extraction work.
CMimeMessage::DWORD CMimeMessage::GetHeaderFile(const WCHAR*, DWORD) {
    return PELLORI_ERROR_INVALID_PARAMETER;
}
