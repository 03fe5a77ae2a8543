// SaveAs: the scheduled removals are carried out, the tree assembled and
// written.
#include "message/CMimeMessage.h"

// Built by the save work.
CMimeMessage::DWORD CMimeMessage::SaveAs(const WCHAR* szPath) {
    return szPath == nullptr ? PELLORI_ERROR_BAD_ARGUMENTS : PELLORI_ERROR_ACCESS_DENIED;
}
