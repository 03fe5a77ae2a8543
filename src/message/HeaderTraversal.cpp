// Header fields of each message and part: kinds, subject, date and the
// header list. Built by the header traversal work.
#include "message/CMimeMessage.h"
