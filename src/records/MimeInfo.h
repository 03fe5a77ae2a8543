// The index of a parsed mail: one CMimeInfo per message (the outer message
// and every message nested in a message/rfc822 part) and one CMimeBodyInfo
// per body part of that message.
//
// The records hold decoded wide text for the host and pointers into the
// MIME tree for the operations that need the bytes. They never own a tree
// node: a record is valid only while the tree it was made from lives, so the
// message object destroys the records before the tree.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mime/MimeString.h"

namespace mime {
class Body;
class Entity;
class Headers;
class Message;
}  // namespace mime

// A removal of an attachment, scheduled for the next save.
class CAttachmentChange {
public:
    uint32_t m_nIndex = 0;       // the attachment's index in m_arrayAttachmentBody
    uint32_t m_dwMailIndex = 0;  // the message's index
};

// The recorded header fields of a message, in the order the walk met them:
// each field's name with its ASCII letters upper-cased and its text as
// written, kept as bytes in one buffer. They become wide text only when a
// host asks for a field: a scan that never asks converts none of them, and a
// mail's fields cost two allocations that grow, not two a field.
class CHeaderValues {
public:
    // Records one field; on failure (bad_alloc) nothing of it is kept.
    void Add(std::string_view strName, std::string_view strValue);
    // Room for nFields more fields of nBytes bytes in all (names and values),
    // growing geometrically still.
    void reserve(size_t nFields, size_t nBytes) {
        const size_t nEntries = m_arrayEntry.size() + nFields;
        if (nEntries > m_arrayEntry.capacity())
            m_arrayEntry.reserve(std::max(nEntries, 2 * m_arrayEntry.capacity()));
        const size_t nTotal = m_strBytes.size() + nBytes;
        if (nTotal > m_strBytes.capacity())
            m_strBytes.reserve(std::max(nTotal, 2 * m_strBytes.capacity()));
    }
    size_t size() const { return m_arrayEntry.size(); }
    bool empty() const { return m_arrayEntry.empty(); }
    std::string_view Name(size_t nIndex) const {
        const Entry& entry = m_arrayEntry[nIndex];
        return std::string_view(m_strBytes).substr(entry.nStart, entry.nNameLength);
    }
    std::string_view Value(size_t nIndex) const {
        const Entry& entry = m_arrayEntry[nIndex];
        return std::string_view(m_strBytes)
            .substr(entry.nStart + entry.nNameLength, entry.nValueLength);
    }

    // The field's wide text once a lookup made it: kept with the record, so
    // that a text handed to a host stays valid as long as the record does.
    std::unique_ptr<std::u16string>& TextSlot(size_t nIndex) const {
        if (m_arrayText.size() < m_arrayEntry.size())
            m_arrayText.resize(m_arrayEntry.size());
        return m_arrayText[nIndex];
    }

private:
    struct Entry {
        size_t nStart;  // the name, the value right behind it
        size_t nNameLength;
        size_t nValueLength;
    };
    std::string m_strBytes;
    std::vector<Entry> m_arrayEntry;
    mutable std::vector<std::unique_ptr<std::u16string>> m_arrayText;
};

// One body part of a message (for a single-part message, the message itself).
class CMimeBodyInfo {
public:
    CMimeBodyInfo() = default;
    virtual ~CMimeBodyInfo() = default;
    CMimeBodyInfo(const CMimeBodyInfo&) = delete;
    CMimeBodyInfo& operator=(const CMimeBodyInfo&) = delete;

    int32_t m_nPartIndex = -1;  // number within its message, in walk order; -1 until recorded
    std::u16string m_strContentType;
    std::u16string m_strContentSubType;
    std::u16string m_strFileName;
    std::u16string m_strCharset;           // upper-cased charset parameter
    std::u16string m_strTransferEncoding;  // upper-cased Content-Transfer-Encoding token
    std::u16string m_strBodyText;          // decoded body text, kept once computed
    std::u16string m_strDescription;
    uint32_t m_bBase64 = 0;
    uint32_t m_bAttachment = 0;
    uint32_t m_bChangeScheduled = 0;  // a removal is scheduled; nothing clears it
    uint32_t m_bQuotedPrintable = 0;
    mime::String m_strRawFileName;         // the filename parameter, undecoded
    std::vector<int32_t> m_listIndexPath;  // positions from the message's body down to the part
    mime::Entity* m_pBodyPart = nullptr;   // the part's node (not owned)
    mime::Body* m_pBody = nullptr;         // the part's body when it is not multipart
    mime::Message* m_pMessage = nullptr;   // the nested message its body holds, or none

    // Copies for the query operations.
    std::u16string GetContentType() const { return m_strContentType; }
    std::u16string GetContentSubType() const { return m_strContentSubType; }
    std::u16string GetFileName() const { return m_strFileName; }
    std::u16string GetCharset() const { return m_strCharset; }
    std::u16string GetTransferEncoding() const { return m_strTransferEncoding; }
    std::u16string GetBodyText() const { return m_strBodyText; }
    std::u16string GetDescription() const { return m_strDescription; }
    mime::String GetRawFileName() const { return m_strRawFileName; }
};

// Part records of one message keyed by the part's node. The map owns them;
// an entry may hold no record (the clean-up and the lookups report it).
using CBodyPartMap = std::unordered_map<const mime::Entity*, std::unique_ptr<CMimeBodyInfo>>;

// One message of the mail.
class CMimeInfo {
public:
    CMimeInfo() = default;
    // Destroys the part records first, reporting entries without one.
    virtual ~CMimeInfo();
    CMimeInfo(const CMimeInfo&) = delete;
    CMimeInfo& operator=(const CMimeInfo&) = delete;

    CBodyPartMap m_mapBodyPart;                              // every part recorded for this message
    std::vector<CMimeBodyInfo*> m_arrayAttachmentBody;       // attachments, in walk order
    std::vector<CMimeBodyInfo*> m_arrayNormalBody;           // text bodies, in walk order
    // Newest first; a deque, so that scheduling every attachment of a mail
    // stays linear in their number.
    std::deque<CAttachmentChange> m_arrayAttachmentChange;
    std::u16string m_strSenderName;
    std::u16string m_strSenderAddress;
    std::vector<std::u16string> m_arrayReplyToName;
    std::vector<std::u16string> m_arrayReplyToAddress;
    std::vector<std::u16string> m_arrayFromName;
    std::vector<std::u16string> m_arrayFromAddress;
    std::vector<std::u16string> m_arrayReceiverName;  // To, Cc and Bcc, in field order
    std::vector<std::u16string> m_arrayReceiverAddress;
    std::u16string m_strDate;
    int64_t m_tDate = 0;  // seconds since 1970-01-01; 0 without a date
    uint32_t m_bDateFromDateField = 0;  // the date is the Date field's, not a Resent-Date's
    std::u16string m_strSubject;
    mime::String m_strRawSubject;             // raw words of this message's own Subject fields
    uint32_t m_bIso2022JpSubject = 0;         // this message's subject words were ISO-2022-JP
    std::u16string m_strCharset;              // of the last text body that has one
    std::u16string m_strTransferEncoding;     // of the last text body that has one
    mime::Headers* m_pRootHeaders = nullptr;  // the message's own header block (not owned)
    uint32_t m_bNestedMessage = 0;            // the walk met a message/rfc822 part in this message
    uint32_t m_nPartCounter = 0;              // m_nPartIndex of the next part recorded
    uint32_t m_nKeptWhole = 0;  // parts kept whole at a bound, filed as raw attachments
    CHeaderValues m_headerValues;
    // Parts an edit took out of this message's tree while records still
    // point into them: kept until the records go, so that no record ever
    // points at a freed node.
    std::vector<std::shared_ptr<mime::Entity>> m_arrayDetachedPart;
    // The part records by their number (m_nPartIndex; none where no record
    // has the number), for the queries by part number: made from
    // m_mapBodyPart when first needed and made again whenever the map's size
    // changed, so that a host's loop over every part costs time linear in
    // the parts. Not owned.
    std::vector<CMimeBodyInfo*> m_arrayPartByIndex;
    size_t m_nPartsIndexed = 0;  // entries of m_mapBodyPart when it was made
    bool m_bPartsIndexed = false;

    // Destroys every part record (map order) and empties the map; an entry
    // without a record is reported and the clean-up goes on. The arrays of
    // record pointers are emptied too, so that nothing points at a freed
    // record.
    void DeleteBodyParts();
};
