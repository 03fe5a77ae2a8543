// Small pieces the query operations share: the header-name match, the
// ISO-2022-JP test of a character-set text, the dot filter of small
// quoted-printable attachments, and the writing of a part's bytes to a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "message/frame/ScratchBuffer.h"
#include "mime/MimeString.h"
#include "records/MimeInfo.h"

// A field name in the form the header list stores it: upper-cased with the
// same wide upper-casing that made the stored names upper case (ASCII
// letters; field names are ASCII, and other characters are left as they are
// on both sides, so the comparison stays exact).
std::u16string HeaderNameUpper(std::u16string_view strName);

// The value of the first recorded field of that name, in any case, as wide
// text (raw bytes read as UTF-8 when they are UTF-8, else in the ANSI code
// page; encoded words left as written), made on the first lookup and kept
// with the record; none when the list holds no such field. Throws bad_alloc
// when the text cannot be had.
const std::u16string* FindHeaderValue(const CMimeInfo& mimeInfo, std::u16string_view strField);

// True when the text, upper-cased, contains "ISO-2022-JP" (a charset
// parameter such as "CHARSET=ISO-2022-JP" or a whole Content-Type value).
bool ContainsIso2022Jp(std::u16string_view strText);

// True when the part's body holds a message of its own (a forwarded mail,
// message/rfc822). The outer message of the mail is never nested in one of
// its parts, so a record that points at it marks no forwarded mail.
bool HoldsNestedMessage(const CMimeBodyInfo& mimeBodyInfo, const mime::Message* pMailMessage);

// Quoted-printable contents shorter than this pass through the dot filter;
// longer ones are written as decoded.
inline constexpr size_t kDotFilterLimit = 51200;

// The dot filter: every pair of dots loses one dot, read in the original
// text, so that a run of dots shrinks to one. A pair stays whole when it
// touches a colon (a drive letter or a scheme: "C:..", "..:") or stands
// between "%3A" and "%22" in either order (the same written as URL escapes).
mime::String FilterDots(std::string_view strContent);

// The bytes of `strContent` written to a new file at `strPath`: created with
// `bCreateNew` as create-new (an existing file is refused with its code and
// left unchanged) or else as create-always (an existing file is replaced),
// read and write access, no sharing. Writes in pieces until every byte is
// written, so content of any length lands whole; a write that makes no
// progress is a failure. Returns 0, or the system's code.
uint32_t WritePartFile(std::u16string_view strPath, bool bCreateNew, std::string_view strContent);

// The same for the Base64 decoding of `strBase64`, decoded piece by piece
// into a small buffer that stays in the processor's cache (the caller's, kept
// from part to part) and written as it goes, so that a large attachment is
// never held decoded in memory whole.
// The bytes written are those of one decoding of the whole text.
uint32_t WriteBase64PartFile(std::u16string_view strPath, bool bCreateNew,
                             std::string_view strBase64, CScratchBuffer& buffer);

// The same for the quoted-printable decoding of `strText` (hard line ends
// as CR LF), piece by piece: the bytes written are those of one decoding of
// the whole text, and a large text body is never held decoded whole.
uint32_t WriteQuotedPrintablePartFile(std::u16string_view strPath, bool bCreateNew,
                                      std::string_view strText, CScratchBuffer& buffer);
