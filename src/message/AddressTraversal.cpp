// Address lists, groups and mailboxes into the message's record. Built by
// the address traversal work.
#include "message/CMimeMessage.h"
