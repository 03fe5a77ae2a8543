// Process-wide state of the MIME library.
//
// Use: each user pairs Initialize() with Finalize() (the pairs nest). The
// nesting limit and the line end are settings of the whole process that any
// thread may change at any time:
//     mime::Initialize();
//     mime::TextUtil::EOL_CHARS = "\r\n";
//     mime::setMaxDepth(5);
//     ...
//     mime::Finalize();
// Both live in one atomic word. Each parse and each assembly reads them once,
// as it begins, and keeps that reading to its end (SettingsReading below), so
// a change made by one thread takes effect at the next parse or assembly of
// every thread and never halfway through one: a tree is never split to two
// depth limits, nor written with two line ends.
#pragma once

#include <cstddef>
#include <string_view>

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
// The limit as it is set now (a parse in progress keeps its own reading).
int maxDepth();
inline constexpr int kDefaultMaxDepth = 10;
inline constexpr int kMaxMessageDepthCap = 32;
// Levels of multipart nesting inside one message.
inline constexpr int kMaxMultipartDepth = 64;
// Entities nested in all (messages and parts), whatever holds them.
inline constexpr int kMaxEntityDepth = 400;
// Parts of one multipart body; the tree's budget (Message.h) makes room for
// this many parts in a mail, however tiny they are.
inline constexpr size_t kMaxBodyParts = 100000;

// The bound an entity met while it was parsed (Entity::bound()). Past a
// bound nothing is split any further, and nothing is dropped: the entity
// keeps the rest of its bytes whole in its body.
enum class Bound : int {
    None = 0,
    MessageDepth,    // nested messages: setMaxDepth
    MultipartDepth,  // multipart nesting (kMaxMultipartDepth, kMaxEntityDepth)
    Parts,           // parts of one body (kMaxBodyParts)
    Budget,          // the tree's memory budget
};
// Short name of a bound, for logs ("MultipartDepth").
const char* BoundName(Bound bound);

// The longest line end the library keeps; a longer value is cut to it (mail
// knows CR LF, LF and CR; the limit lets the line end share the atomic word).
inline constexpr std::size_t kMaxLineEndBytes = 6;

// The process-wide line end, set and read like a string.
class LineEndSetting {
public:
    LineEndSetting() = default;
    LineEndSetting(const LineEndSetting&) = delete;
    LineEndSetting& operator=(const LineEndSetting&) = delete;
    LineEndSetting& operator=(std::string_view bytes);
    // The line end as it is set now.
    String value() const;
    operator String() const { return value(); }
    friend bool operator==(const LineEndSetting& setting, std::string_view bytes) {
        return setting.value() == bytes;
    }
};

struct TextUtil {
    // The line end of every line the library writes anew (CR LF by default).
    static LineEndSetting EOL_CHARS;
};

// The settings as one parse or assembly reads them.
struct Settings {
    int maxDepth = kDefaultMaxDepth;
    unsigned char lineEndSize = 0;
    char lineEndBytes[kMaxLineEndBytes] = {};
    std::string_view lineEnd() const { return {lineEndBytes, lineEndSize}; }
};

// Held by every parse and assembly for as long as it runs: the outermost
// reading on a thread loads the settings (one atomic load); readings nested
// in it, and currentSettings(), use what it loaded until it ends.
class SettingsReading {
public:
    SettingsReading();
    ~SettingsReading();
    SettingsReading(const SettingsReading&) = delete;
    SettingsReading& operator=(const SettingsReading&) = delete;

private:
    bool m_outermost;
};

// The reading of the parse or assembly in progress on this thread; outside
// one, the settings as they are now.
Settings currentSettings();

}  // namespace mime
