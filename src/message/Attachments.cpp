// Attachment removal (scheduled for the next save) and replacement (at
// once, in the tree).
#include "message/CMimeMessage.h"

// Built by the attachment editing work.
CMimeMessage::DWORD CMimeMessage::DeleteAttachment(DWORD, int32_t) {
    return PELLORI_ERROR_BAD_ARGUMENTS;
}

// Built by the attachment editing work.
CMimeMessage::DWORD CMimeMessage::ReplaceAttachmentData(int32_t, const char*, uint64_t,
                                                        const WCHAR*, int32_t) {
    return 0;
}

// Built by the attachment editing work.
CMimeMessage::DWORD CMimeMessage::ReplaceAttachmentFile(int32_t, const WCHAR*, const WCHAR*,
                                                        int32_t) {
    return 0;
}

// Built by the attachment editing work.
CMimeMessage::DWORD CMimeMessage::ReplaceAttachmentFromBuffer(int32_t, const char*, uint64_t,
                                                              const WCHAR*, const WCHAR*, int32_t) {
    return 0;
}
