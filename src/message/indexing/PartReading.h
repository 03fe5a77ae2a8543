// How the message object reads one recorded part, decided in one place for
// the walk, every getter, extraction and the edits: where the part is filed
// (an attachment, a text body, or neither for a container), which name it is
// given when it is an attachment by its media type alone, and the bytes its
// body holds once its transfer encoding is undone.
//
// The rules, which the host relies on:
// - only leaves are filed; a container of a multipart body is in neither list;
// - an entity the parser kept whole at a bound (nesting, parts, the tree's
//   budget; mime::Entity::bound()) is an attachment of its raw bytes, not
//   decoded: the rest of the mail past a bound reaches the scanner whole;
// - a single-part message's body is otherwise always its one text body;
// - a part with a Content-Disposition field is an attachment;
// - so is a part whose media type is none of text, message and multipart
//   (application, image, audio, video, font, model, or a type unknown to the
//   mail): a reader offers such a part as a file, so the host must be able to
//   name it, remove it and replace it;
// - every other leaf (no Content-Type, a text part, a forwarded mail) is a
//   text body, also after a forwarded mail in the same body;
// - the transfer encoding is that of the body's own entity: the part's own
//   field, or for the body of a single-part message the field of that very
//   message (a nested message's own, never the outer one's).
#pragma once

#include <string_view>

#include "mime/MimeString.h"
#include "records/MimeInfo.h"

enum class CPartFiling {
    Nowhere,     // a container: its parts are filed
    NormalBody,  // a text body
    Attachment,  // a file the host can extract, remove and replace
};

enum class CPartEncoding {
    Identity,
    Base64,
    QuotedPrintable,
};

class CPartReading {
public:
    CPartFiling filing = CPartFiling::Nowhere;
    CPartEncoding encoding = CPartEncoding::Identity;
    // An attachment for its media type alone (no Content-Disposition): it is
    // named from its Content-Type, since no disposition named it.
    bool bAttachmentByType = false;
    // The body is a single-part message's own: a base64 text may end with
    // the end-of-data line of the transfer that delivered it.
    bool bMessageBody = false;
};

// The reading of a recorded part, from its record and the part's header
// block as the tree holds it now.
CPartReading ReadPart(const CMimeBodyInfo& mimeBodyInfo);

// The body's text as the decoder takes it: the mail's bytes, without the
// end-of-data line after the base64 body of a message. Empty without a body.
std::string_view EncodedPartText(const CMimeBodyInfo& mimeBodyInfo, const CPartReading& reading);

// The bytes a reader gets from the part's body: base64 decoded (bytes outside
// the alphabet skipped, as readers do); quoted-printable decoded with CR LF
// line ends (a malformed '=' sequence kept as it stood); any other body as
// the mail carries it.
mime::String DecodedPartBytes(const CMimeBodyInfo& mimeBodyInfo, const CPartReading& reading);
