// Message-level getters: counts, addresses, subject, date, character set,
// transfer encoding and header values of one message.
#include "message/CMimeMessage.h"

// Built by the message getters work.
CMimeMessage::DWORD CMimeMessage::GetAttachmentCount(DWORD) {
    return 0;
}

// Built by the message getters work.
CMimeMessage::DWORD CMimeMessage::GetContentsCount(DWORD) {
    return 0;
}

// Built by the message getters work.
CMimeMessage::DWORD CMimeMessage::GetReceiverCount(DWORD) {
    return 0;
}

// Built by the message getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetReceiverAddress(int32_t, DWORD) {
    return nullptr;
}

// Built by the message getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetReceiverName(int32_t, DWORD) {
    return nullptr;
}

// Built by the message getters work.
CMimeMessage::DWORD CMimeMessage::GetFromCount(DWORD) {
    return 0;
}

// Built by the message getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetFromAddress(int32_t, DWORD) {
    return nullptr;
}

// Built by the message getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetFromName(int32_t, DWORD) {
    return nullptr;
}

// Built by the message getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetSenderAddress(DWORD) {
    return nullptr;
}

// Built by the message getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetSenderName(DWORD) {
    return nullptr;
}

// Built by the message getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetSubject(DWORD) {
    return nullptr;
}

// Built by the message getters work.
int64_t CMimeMessage::GetDate(DWORD) {
    return 0;
}

// Built by the message getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetDateString(DWORD) {
    return nullptr;
}

// Built by the message getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetCharset(DWORD) {
    return nullptr;
}

// Built by the message getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetTransferEncoding(DWORD) {
    return nullptr;
}

// Built by the message getters work.
CMimeMessage::DWORD CMimeMessage::GetBodyCount(DWORD) {
    return 0;
}

// Built by the message getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetHeaderValue(const WCHAR*, DWORD) {
    return nullptr;
}

// Built by the message getters work.
CMimeMessage::DWORD CMimeMessage::GetReplyToCount(DWORD) {
    return 0;
}

// Built by the message getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetReplyToName(int32_t, DWORD) {
    return nullptr;
}

// Built by the message getters work.
const CMimeMessage::WCHAR* CMimeMessage::GetReplyToAddress(int32_t, DWORD) {
    return nullptr;
}
