// The walk that indexes a parsed mail: TraverseMessage, TraverseBody and
// TraverseBodyPart. Built by the traversal work.
#include "message/CMimeMessage.h"
