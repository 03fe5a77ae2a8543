// CMimeMessage: the object a host holds through IMimeMessage. One object
// holds one mail at a time: its bytes (m_strContent), the MIME tree built
// over them (m_pMailMessage) and the index of CMimeInfo and CMimeBodyInfo
// records that the walk fills.
//
// The interface operations (the 55 slots) are thin: they convert wide
// pointers to std::u16string at the edge, catch whatever the code beneath
// throws (nothing crosses the table), and hand over to the operations below.
// The code stands in rooms by what it does, each concern in its own file:
//   frame/     this class, its life and content buffer (Frame.cpp), the mail
//              bytes it shares with its tree (MailContent.h), whole-file reads
//   edge/      what every interface operation does at the table's edge: host
//              text to and from std::u16string, the guard (InterfaceEdge.h)
//   indexing/  the records of every message and part:
//     Parse.cpp             Open, ParseBuffer and the re-parse after junk lines
//     Traverse.cpp          the walk that builds the index
//     PartReading.cpp       where a part is filed and the bytes its body holds
//     HeaderTraversal.cpp   header fields, subjects, dates, the header list
//     AddressTraversal.cpp  address lists and mailboxes
//     ContentTraversal.cpp  content parameters, disposition, description
//     Uuencode.cpp          uuencoded blocks and x-uuencode bodies to attachments
//   queries/   what the host reads from the records:
//     Queries.cpp           message-level getters
//     PartQueries.cpp       attachment and part getters
//     Extraction.cpp        attachments, bodies and header blocks to files
//     BodyText.cpp          body text as wide text
//   edits/     what changes the mail:
//     Save.cpp              SaveAs and the scheduled removals
//     Attachments.cpp       removal scheduling and replacement
//     PartLocation.cpp      where a recorded node stands in the tree now
//     NamedParts.cpp        the direct parts of a body by name
//     Subject.cpp           subject editing, DecodeWord
//     Warning.cpp           notice texts and the warning part
//     NoticeParts.cpp       the notice parts themselves
// Indexing, queries and edits build on the frame and the edge; queries and
// edits read parts as indexing files them (PartReading.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "decode/LibraryRoute.h"
#include "message/edits/NamedParts.h"
#include "message/edits/PartLocation.h"
#include "message/frame/MailContent.h"
#include "message/frame/ScratchBuffer.h"
#include "mime/MimeString.h"
#include "pellori/Pellori.h"
#include "platform/Platform.h"
#include "records/MimeIndex.h"
#include "records/MimeInfo.h"

namespace mime {
class AddressList;
class Body;
class BodyPart;
class DispositionType;
class Entity;
class Field;
class FieldBody;
class Group;
class Headers;
class Mailbox;
class MailboxList;
class MediaType;
class Message;
class Node;
class Parameter;
class Text;
class TransferEncodingType;
}  // namespace mime

// Pairs mime::Initialize with mime::Finalize for the life of one object, and
// sets the line end of every tree the object assembles to CR LF.
class CMimeLibraryUse {
public:
    CMimeLibraryUse();
    ~CMimeLibraryUse();
    CMimeLibraryUse(const CMimeLibraryUse&) = delete;
    CMimeLibraryUse& operator=(const CMimeLibraryUse&) = delete;
};

class CMimeMessage final : public IMimeMessage {
public:
    using DWORD = PELLORI_DWORD;
    using WCHAR = PELLORI_WCHAR;

    // A new object, or none when it cannot be had (CreateMimeMessage).
    static CMimeMessage* Create() noexcept;

    CMimeMessage(const CMimeMessage&) = delete;
    CMimeMessage& operator=(const CMimeMessage&) = delete;

    // ------------------------------------------------------ the 55 slots
    /* 0 */ DWORD Open(const WCHAR* szPath) override;
    /* 1 */ DWORD SaveAs(const WCHAR* szPath) override;
    /* 2 */ DWORD SetBuffer(const char* pBuffer, DWORD nLength) override;
    /* 3 */ DWORD GetBuffer(const char** ppBuffer, DWORD* pnLength) override;
    /* 4 */ DWORD AppendBuffer(const char* pBuffer, uint64_t nLength) override;
    /* 5 */ DWORD ParseBuffer() override;
    /* 6 */ DWORD GetAttachmentCount(DWORD dwMailIndex) override;
    /* 7 */ const WCHAR* GetAttachmentName(int32_t dwIndex, DWORD dwMailIndex) override;
    /* 8 */ DWORD GetAttachmentFile(int32_t dwIndex, const WCHAR* szPath, DWORD* pbMessage,
                                    DWORD dwMailIndex) override;
    /* 9 */ DWORD GetAttachmentFile(int32_t dwIndex, const WCHAR* szPath,
                                    DWORD dwMailIndex) override;
    /* 10 */ const WCHAR* GetAttachmentContentType(int32_t dwIndex, DWORD dwMailIndex) override;
    /* 11 */ const WCHAR* GetAttachmentContentSubType(int32_t dwIndex, DWORD dwMailIndex) override;
    /* 12 */ DWORD DeleteAttachment(DWORD nIndex, int32_t dwMailIndex) override;
    /* 13 */ DWORD ReplaceAttachmentData(int32_t nIndex, const char* pBuffer, uint64_t nLength,
                                         const WCHAR* szName, int32_t dwMailIndex) override;
    /* 14 */ DWORD ReplaceAttachmentFile(int32_t nIndex, const WCHAR* szPath, const WCHAR* szName,
                                         int32_t dwMailIndex) override;
    /* 15 */ DWORD GetContentsCount(DWORD dwMailIndex) override;
    /* 16 */ const WCHAR* GetContentsType(int32_t dwIndex, DWORD dwMailIndex) override;
    /* 17 */ const WCHAR* GetContentsSubType(int32_t dwIndex, DWORD dwMailIndex) override;
    /* 18 */ DWORD GetReceiverCount(DWORD dwMailIndex) override;
    /* 19 */ const WCHAR* GetReceiverAddress(int32_t dwIndex, DWORD dwMailIndex) override;
    /* 20 */ const WCHAR* GetReceiverName(int32_t dwIndex, DWORD dwMailIndex) override;
    /* 21 */ DWORD GetFromCount(DWORD dwMailIndex) override;
    /* 22 */ const WCHAR* GetFromAddress(int32_t dwIndex, DWORD dwMailIndex) override;
    /* 23 */ const WCHAR* GetFromName(int32_t dwIndex, DWORD dwMailIndex) override;
    /* 24 */ const WCHAR* GetSenderAddress(DWORD dwMailIndex) override;
    /* 25 */ const WCHAR* GetSenderName(DWORD dwMailIndex) override;
    /* 26 */ const WCHAR* GetSubject(DWORD dwMailIndex) override;
    /* 27 */ DWORD SetSubject(const WCHAR* szSubject, int32_t dwMailIndex) override;
    /* 28 */ DWORD PrependSubject(const WCHAR* szSubject, int32_t dwMailIndex) override;
    /* 29 */ DWORD TagSubject(const WCHAR* szTag, int32_t dwMailIndex) override;
    /* 30 */ DWORD TagSubjectByKind(DWORD nKind, DWORD dwMailIndex) override;
    /* 31 */ int64_t GetDate(DWORD dwMailIndex) override;
    /* 32 */ const WCHAR* GetDateString(DWORD dwMailIndex) override;
    /* 33 */ DWORD AddBodyMessage(const WCHAR* szMessage, int32_t nSize,
                                  int32_t dwMailIndex) override;
    /* 34 */ DWORD AddWarningBodyPart(const WCHAR* szMessage, int32_t nSize,
                                      int32_t dwMailIndex) override;
    /* 35 */ void Close() override;
    /* 36 */ void Release() override;
    /* 37 */ const WCHAR* GetCharset(DWORD dwMailIndex) override;
    /* 38 */ const WCHAR* GetTransferEncoding(DWORD dwMailIndex) override;
    /* 39 */ DWORD DecodeWord(const char* pText, int32_t nLength, const WCHAR** ppResult,
                              DWORD* pnResultLength) override;
    /* 40 */ DWORD GetBodyCount(DWORD dwMailIndex) override;
    /* 41 */ const WCHAR* GetBodyMessage(int32_t dwIndex, DWORD dwMailIndex) override;
    /* 42 */ const WCHAR* GetFirstBodyMessage(DWORD dwMailIndex) override;
    /* 43 */ DWORD GetBodyFile(int32_t dwIndex, const WCHAR* szPath, DWORD dwMailIndex) override;
    /* 44 */ const WCHAR* GetHeaderValue(const WCHAR* szValue, DWORD dwMailIndex) override;
    /* 45 */ DWORD GetHeaderFile(const WCHAR* szPath, DWORD dwMailIndex) override;
    /* 46 */ DWORD GetMailCount() override;
    /* 47 */ DWORD SetBodyMessage(const char* szMessage, int32_t nLength,
                                  int32_t dwMailIndex) override;
    /* 48 */ DWORD GetReplyToCount(DWORD dwMailIndex) override;
    /* 49 */ const WCHAR* GetReplyToName(int32_t dwIndex, DWORD dwMailIndex) override;
    /* 50 */ const WCHAR* GetReplyToAddress(int32_t dwIndex, DWORD dwMailIndex) override;
    /* 51 */ PELLORI_BOOL IsMessageAttachment(int32_t dwIndex, DWORD dwMailIndex) override;
    /* 52 */ DWORD ReplaceAttachmentFromBuffer(int32_t nIndex, const char* pBuffer,
                                               uint64_t nLength, const WCHAR* szName,
                                               const WCHAR* szNewName,
                                               int32_t dwMailIndex) override;
    /* 53 */ void Destroy(DWORD dwFlags) override;
    /* 54 */ DWORD Reserved() override;

private:
    // The frame tests reach the index and the guard through it.
    friend class CMimeMessageTestAccess;
    // Tests of the other concerns reach it through a specialisation of their own.
    template <class Tag>
    friend struct CMimeMessageTestPeer;

    CMimeMessage();
    // Reached only through slot 53 (Release calls it with flags 1).
    ~CMimeMessage();

    // ------------------------------------------------------------ Frame.cpp
    // m_bParsed := 0, m_strContent and m_strWarningText emptied,
    // m_nContentLength := 0, m_bIso2022JpSubject := 0. Records are not
    // touched. A tree that no record points into is destroyed; a tree with
    // records is left alone, since the records point into it: a parse over
    // an earlier one must Close first.
    void ResetFields();
    // Destroys every record (map order) and empties the index.
    void DeleteMimeInfos();
    // The record lookup of every operation that takes a dwMailIndex, with
    // its log lines (records/MimeIndex.h).
    bool IsMailIndexInRange(DWORD dwMailIndex) const;
    CMimeInfo* LookupMimeInfo(DWORD dwMailIndex) const;
    CMimeInfo* FindMimeInfo(DWORD dwMailIndex) const;
    // Runs one slot's body; whatever it throws is logged under the slot's
    // name and turned into the slot's failure value.
    template <class Result, class Body>
    Result Guarded(const char* szOperation, Result failure, Body&& body) noexcept;

    // ------------------------------------------------------------ Parse.cpp
    DWORD CreateMailMessage();
    DWORD CheckParseOK();
    DWORD CheckRFCOk();
    // Parses the new tree, checks it (re-parsing after junk lines), converts
    // uuencoded content and indexes the mail; shared by Open and ParseBuffer.
    DWORD ParseAndIndex();

    // --------------------------------------------------------- Traverse.cpp
    void TraverseMessage(mime::Message* pMessage);
    void TraverseBody(CMimeInfo* pMimeInfo, mime::Body* pBody);
    void TraverseBodyPart(CMimeInfo* pMimeInfo, CMimeBodyInfo* pMimeBodyInfo,
                          mime::BodyPart* pBodyPart);
    // Files a leaf's record by its reading (PartReading.h), naming an
    // attachment that no disposition named from its Content-Type.
    void FileLeaf(CMimeInfo* pMimeInfo, CMimeBodyInfo* pMimeBodyInfo);

    // --------------------------------------------------------- Uuencode.cpp
    void ConvertUuencodedParts(mime::Entity* pEntity);
    void SplitInlineUuencode(mime::Entity* pEntity);
    static bool IsUuencodeBegin(std::string_view strText, int32_t nPosition, int32_t nLength);
    static int32_t FindUuencodeEnd(std::string_view strText, int32_t nPosition, int32_t nLength);
    void AddUudecodedPart(mime::Body& body, const mime::String& strBytes,
                          const mime::String& strFileName);
    void ConvertXUuencodeBody(mime::Entity* pEntity);

    // -------------------------------------------------- HeaderTraversal.cpp
    void TraverseHeaders(CMimeInfo* pMimeInfo, mime::Headers* pHeaders,
                         CMimeBodyInfo* pMimeBodyInfo);
    void TraverseField(CMimeInfo* pMimeInfo, mime::Field* pField, CMimeBodyInfo* pMimeBodyInfo);
    void SetHeaderValue(CMimeInfo* pMimeInfo, std::string_view strField,
                        std::string_view strValue);
    void DecodeText(CMimeInfo* pMimeInfo, DWORD dwKind, CMimeBodyInfo* pMimeBodyInfo,
                    mime::Text* pText);

    // ------------------------------------------------- AddressTraversal.cpp
    void TraverseAddressList(CMimeInfo* pMimeInfo, DWORD dwKind, CMimeBodyInfo* pMimeBodyInfo,
                             mime::AddressList* pAddressList);
    void TraverseGroup(CMimeInfo* pMimeInfo, DWORD dwKind, CMimeBodyInfo* pMimeBodyInfo,
                       mime::Group* pGroup);
    void TraverseMailboxList(CMimeInfo* pMimeInfo, DWORD dwKind, CMimeBodyInfo* pMimeBodyInfo,
                             mime::MailboxList* pMailboxList);
    void TraverseMailbox(CMimeInfo* pMimeInfo, DWORD dwKind, CMimeBodyInfo* pMimeBodyInfo,
                         mime::Mailbox* pMailbox);

    // ------------------------------------------------- ContentTraversal.cpp
    void TraverseMediaType(CMimeInfo* pMimeInfo, DWORD dwKind, CMimeBodyInfo* pMimeBodyInfo,
                           mime::MediaType* pMediaType);
    void TraverseParameter(CMimeInfo* pMimeInfo, DWORD dwKind, CMimeBodyInfo* pMimeBodyInfo,
                           mime::Parameter* pParameter);
    void TraverseTransferEncoding(CMimeInfo* pMimeInfo, DWORD dwKind, CMimeBodyInfo* pMimeBodyInfo,
                                  mime::TransferEncodingType* pTransferEncoding);
    void TraverseDispositionType(CMimeInfo* pMimeInfo, DWORD dwKind, CMimeBodyInfo* pMimeBodyInfo,
                                 mime::DispositionType* pDispositionType);
    void TraverseDescription(CMimeBodyInfo* pMimeBodyInfo, mime::FieldBody* pFieldBody);
    // Names the part's attachment from a raw name (a filename or name
    // parameter), or from its description, or "Unknown"; and marks it one.
    void NameAttachment(DWORD dwKind, CMimeBodyInfo* pMimeBodyInfo,
                        const mime::String& strRawFileName, bool bDisposition);

    // ---------------------------------------------------------- Queries.cpp
    // The ISO-2022-JP test of a text body, shared with BodyText.cpp.
    bool IsIso2022JpBody(const CMimeBodyInfo* pMimeBodyInfo);

    // --------------------------------------------------------- Save.cpp
    bool DeleteAttachmentAtOnce();
    bool DeleteAttachmentIndex(CMimeInfo* pMimeInfo, int32_t nIndex);

    // --------------------------------------------------- Attachments.cpp
    bool DeleteAttachmentFile(int32_t nIndex, int32_t dwMailIndex);
    // Appends the bytes of the file at strPath to strContent; 0 or the code.
    DWORD ReadFileContent(mime::String& strContent, const std::u16string& strPath);
    // The part a replacement of attachment nIndex by the name szName goes to.
    // None when the name is empty or there is no such message or attachment
    // (*pdwResult 0), or when no part has that name (*pdwResult 1).
    mime::BodyPart* ReplacementTarget(int32_t nIndex, int32_t dwMailIndex, const WCHAR* szName,
                                      DWORD* pdwResult);
    // The record of the message whose attachment nIndex a replacement names;
    // none when there is no such message or attachment.
    CMimeInfo* ReplacementRecord(int32_t nIndex, int32_t dwMailIndex) const;
    // The first direct part of the holding message's body named strName, for
    // the replacements; none when no part has that name.
    mime::BodyPart* FindNamedPart(CMimeInfo* pMimeInfo, int32_t nIndex, int32_t dwMailIndex,
                                  const std::u16string& strName);

    // ------------------------------------------------------- Subject.cpp
    bool ChangeSubject(mime::Message* pMessage, const std::u16string& strSubject);
    // The record of the message a subject text goes into; none when the index
    // or the text is refused or the message has no record.
    const CMimeInfo* SubjectRecord(const WCHAR* szSubject, DWORD dwMailIndex) const;

    // ------------------------------------------------------- Warning.cpp
    // The record of the message a notice text goes into; none when the index,
    // the text or its size is refused or the message has no text body.
    CMimeInfo* NoticeRecord(const WCHAR* szMessage, int32_t nSize, DWORD dwMailIndex) const;
    bool AddPlainBodyPart(mime::Message* pMessage, CMimeBodyInfo* pBodyInfo,
                          const mime::String& strBodyContext);
    bool AddTextBodyPart(mime::Message* pMessage, CMimeBodyInfo* pBodyInfo,
                         const mime::String& strBodyContext, const mime::String& strSubtype);
    bool ClearWarningBodyPart(mime::Message* pMessage, const mime::String& strSubtype);

    // --------------------------------------------------------------- fields
    // Kept first, so that the library is initialised before the fields and
    // finalised after them.
    CMimeLibraryUse m_mimeLibrary;

    std::unique_ptr<mime::Message> m_pMailMessage;  // the tree of the outer message
    // Nodes that edits took out of the tree (removed parts, the old contents of
    // replaced bodies), kept until Close: the records of the parsed mail still
    // point into them, and must never point at freed nodes.
    std::vector<std::unique_ptr<mime::Node>> m_arrayDetachedNode;
    // The decoding buffer of the part files, kept from part to part.
    CScratchBuffer m_scratch;
    uint32_t m_bParsed = 0;            // a parse finished its traversal
    uint64_t m_nContentLength = 0;     // length of m_strContent when parsing started
    CMimeInfoMap m_mapMimeInfo;        // message node -> its record; owns the records
    CMimeInfoArray m_arrayMimeInfo;    // message nodes in walk order; dwMailIndex indexes it
    std::u16string m_strDecodedWord;   // what DecodeWord last returned
    CMailContent m_strContent;         // the raw mail, shared with the tree
    mime::String m_strRawSubject;      // raw text of the subject's encoded words
    uint32_t m_bIso2022JpSubject = 0;  // the subject was converted as ISO-2022-JP
    mime::String m_strWarningText;     // warning texts already added
    CLibraryRoute m_libraryRoute;      // the conversion library, held from its first use to Close
    CNamedPartIndex m_namedPartIndex;  // the parts by name, for the replacements
    CLocationIndex m_locationIndex;    // where the tree's nodes stand, for the replacements

    // COM for the constructing thread; uninitialised when the object goes.
    platform::ComApartment m_comApartment;
};
