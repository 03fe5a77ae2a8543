// Subject editing and DecodeWord.
#include "message/CMimeMessage.h"

// Built by the subject editing work.
CMimeMessage::DWORD CMimeMessage::SetSubject(const WCHAR*, int32_t) {
    return 0;
}

// Built by the subject editing work.
CMimeMessage::DWORD CMimeMessage::PrependSubject(const WCHAR*, int32_t) {
    return 0;
}

// Built by the subject editing work.
CMimeMessage::DWORD CMimeMessage::TagSubject(const WCHAR*, int32_t) {
    return 0;
}

// Built by the subject editing work.
CMimeMessage::DWORD CMimeMessage::TagSubjectByKind(DWORD, DWORD) {
    return 0;
}

// Built by the subject editing work.
CMimeMessage::DWORD CMimeMessage::DecodeWord(const char*, int32_t, const WCHAR** ppResult,
                                             DWORD* pnResultLength) {
    if (ppResult != nullptr)
        *ppResult = nullptr;
    if (pnResultLength != nullptr)
        *pnResultLength = 0;
    return PELLORI_ERROR_INVALID_PARAMETER;
}
