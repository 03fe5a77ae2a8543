// Content parameters, transfer encoding, disposition and description into
// the part's record. Built by the content traversal work.
#include "message/CMimeMessage.h"
