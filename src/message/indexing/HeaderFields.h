// What the header traversal shares between its files (HeaderTraversal.cpp,
// AddressTraversal.cpp, ContentTraversal.cpp) and with the operations that
// look the header list up again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The kind of a header field, from its name. The kind travels with the field
// body: kinds 1 to 4 choose the address arrays of the message's record, kind 7
// marks the content fields of a body part.
enum : uint32_t {
    kFieldOther = 0,      // any other name, in a message's own header block
    kFieldSender = 1,     // SENDER
    kFieldReplyTo = 2,    // REPLY-TO
    kFieldFrom = 3,       // FROM
    kFieldReceiver = 4,   // TO, CC, BCC
    kFieldSubject = 5,    // SUBJECT
    kFieldDate = 6,       // DATE
    kFieldPartOther = 7,  // any other name, in a body part's header block
};

// The kind of a field named strFieldName (any case). bBodyPart tells whether
// the field stands in a body part's header block.
uint32_t HeaderFieldKind(std::string_view strFieldName, bool bBodyPart);

// The date of a message's Date field as the record keeps it:
// "year-month-day hour:minute:second" in decimal without leading zeros.
std::u16string DateText(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond);

// The case folding of the names in the header list: ASCII letters only, the
// same for the names recorded and the names looked up, so that a lookup in
// any case finds what the walk recorded.
std::u16string UpperCaseHeaderName(std::u16string_view strName);
// The same folding in place.
void FoldHeaderName(std::u16string& strName);

// The outcome of a default-route conversion (ANSI code page) made by the
// traversal.
enum class CConversion { Converted, Failed, NoMemory };

// Converts the bytes with the ANSI code page into *pstrText (left as it was
// unless Converted; an empty text converts to an empty string). Memory that
// cannot be had comes back as NoMemory instead of an exception, so that the
// caller logs it and the walk goes on with the next field.
CConversion ConvertHeaderText(std::string_view strText, std::u16string* pstrText);

// The same outcome for header text read as the mail wrote it: encoded words
// in the character sets they name, raw 8-bit bytes as UTF-8 when they are
// UTF-8 (decode/CharsetText.h).
CConversion DecodeHeaderWords(std::string_view strText, std::u16string* pstrText);
// Raw header bytes, encoded words left as they are: UTF-8 when they are
// UTF-8, else the ANSI code page.
CConversion ConvertRawValue(std::string_view strText, std::u16string* pstrText);

// The two lines every traversal step logs when it is given no message record.
void LogTraverseHeadersNoRecord();
