// Open and parse: the content is read or taken as it is, the tree built and
// checked, junk before the header block dropped, and the index built.
#include "message/CMimeMessage.h"

// Built by the parse work.
CMimeMessage::DWORD CMimeMessage::Open(const WCHAR*) {
    return PELLORI_ERROR_BAD_ARGUMENTS;
}

// Built by the parse work.
CMimeMessage::DWORD CMimeMessage::ParseBuffer() {
    return PELLORI_ERROR_CALL_NOT_IMPLEMENTED;
}
