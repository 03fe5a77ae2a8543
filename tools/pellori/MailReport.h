// What a host sees of one mail, gathered through the table: per message its
// header texts, parts, attachments and text bodies. `inspect` shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Session.h"
#include "pellori/Pellori.h"

namespace tool {

// A text the library returned; none when it returned a null pointer.
using LibraryText = std::optional<std::u16string>;

struct Mailbox {
    LibraryText name;
    LibraryText address;
};

struct PartReport {
    LibraryText type;
    LibraryText subtype;
};

struct AttachmentReport {
    LibraryText name;
    LibraryText type;
    LibraryText subtype;
    int64_t size = -1;  // decoded bytes, as GetAttachmentFile writes them; -1 when it fails
    uint32_t writeResult = 0;
    bool holdsMessage = false;
};

struct BodyReport {
    bool present = false;     // GetBodyMessage returned a text
    size_t characters = 0;    // UTF-16 units
    std::u16string firstLine; // up to the first line end, at most 80 characters
    bool cut = false;         // the first line goes on
};

struct MessageReport {
    LibraryText subject;
    std::vector<Mailbox> from;
    std::vector<Mailbox> receivers;  // To and Cc
    Mailbox sender;
    std::vector<Mailbox> replyTo;
    int64_t date = 0;  // seconds since 1970 (UTC); 0 for none
    LibraryText dateText;
    LibraryText charset;
    LibraryText transferEncoding;
    std::vector<PartReport> parts;
    std::vector<AttachmentReport> attachments;
    std::vector<BodyReport> bodies;
};

struct MailReport {
    std::u16string path;  // as given ("-" for standard input)
    uint32_t result = 0;  // of Open or ParseBuffer
    std::vector<MessageReport> messages;
    bool repairsAsked = false;
    std::vector<Session::Repair> repairs;
};

// Opens the mail and gathers its report (the messages stay empty when the
// library refused the mail).
MailReport ReadMail(Session& session, IMimeMessage* obj, const std::u16string& path,
                    const std::string& input);

// "2026-12-22T08:30:00Z" for seconds since 1970.
std::string IsoDate(int64_t seconds);

}  // namespace tool
