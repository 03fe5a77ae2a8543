// The tree edits behind the notice operations (Warning.cpp): a new text part
// appended to a message, the removal of a message's warning parts, and the
// readable bytes of a text body.
//
// The records keep pointing into the tree while it is edited, so every edit
// here keeps them true: a moved part keeps its node, an index path follows
// its part to its new position, and a removed part that a record points into
// is held by the message's record instead of being destroyed.
#pragma once

#include <memory>
#include <string_view>

#include "mime/MimeString.h"
#include "records/MimeInfo.h"

namespace mime {
class BodyPart;
class Message;
}  // namespace mime

// A new text part of type text/<strSubtype>, quoted-printable, holding
// strText. A text that begins with '=' loses it (its encoding "=3D" is
// dropped): hosts that compare a mail's notice with the text they gave
// expect it without that '='.
std::unique_ptr<mime::BodyPart> NewNoticePart(std::string_view strText,
                                              std::string_view strSubtype);

// Appends the part as the last part of the message's body. A message whose
// body is no multipart/mixed one (a single-part message, or a multipart body
// whose parts are alternatives, related, signed or encrypted, where an added
// part would hide the mail or be hidden) first becomes multipart/mixed, its
// old content whole as the first part; pMimeInfo, the message's record, is
// kept true to the tree. The boundary is renewed when the new part holds it.
void AppendNoticePart(mime::Message& message, CMimeInfo* pMimeInfo,
                      std::unique_ptr<mime::BodyPart> pPart);

// Removes every direct part of the message's body whose type is
// text/<strSubtype>, the subtype in any case (a warning that the mail itself
// brings, in whatever case or with a disposition, must not stand beside the
// new one). A part taken out whose node a record points at is held by
// pMimeInfo; a removal scheduled for it finds it gone. Returns the number
// removed.
int RemoveTextParts(mime::Message& message, CMimeInfo* pMimeInfo, std::string_view strSubtype);

// True when an edit took the body's part out of the mail (RemoveTextParts):
// it gets no notice of its own.
bool IsTakenOut(const CMimeInfo& mimeInfo, const CMimeBodyInfo& mimeBodyInfo);

// The bytes a reader sees of a text body: its text with the transfer encoding
// of the body's own entity undone (base64, quoted-printable), or as it stands.
mime::String DecodedBodyBytes(const CMimeBodyInfo& mimeBodyInfo);
