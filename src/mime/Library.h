// Process-wide state of the MIME library.
//
// Use: each user pairs Initialize() with Finalize() (the pairs nest); the
// nesting limit and the line end are process-wide and unlocked, so set them
// before parsing on any thread:
//     mime::Initialize();
//     mime::TextUtil::EOL_CHARS = "\r\n";
//     mime::setMaxDepth(5);
//     ...
//     mime::Finalize();
#pragma once

#include "mime/MimeString.h"

namespace mime {

// Pairs nest; the library state lives from the first Initialize to the last
// Finalize. Parsing works without them (the defaults apply).
void Initialize();
void Finalize();
// How many Initialize calls are not yet paired with Finalize.
int initializeCount();

// The number of messages that may nest inside the top message
// (message/rfc822 parts). A message at the limit keeps its body unsplit.
// Values below 0 count as 0; values above kMaxMessageDepthCap are capped, so
// that no setting makes the parser recurse without bound.
void setMaxDepth(int depth);
int maxDepth();
inline constexpr int kDefaultMaxDepth = 10;
inline constexpr int kMaxMessageDepthCap = 32;
// Levels of multipart nesting inside one message.
inline constexpr int kMaxMultipartDepth = 64;

struct TextUtil {
    // The line end of every line the library writes anew (CR LF by default).
    static String EOL_CHARS;
};

}  // namespace mime
