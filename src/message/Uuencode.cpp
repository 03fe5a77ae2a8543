// Uuencoded blocks in text bodies and x-uuencode bodies, rewritten as base64
// attachment parts before the walk. Built by the uuencode work.
#include "message/CMimeMessage.h"
