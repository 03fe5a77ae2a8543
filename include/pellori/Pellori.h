/* Pellori: the one header a host includes to read and rewrite Internet mail.
 *
 * The host links nothing. It loads the library at run time (Pellori.dll on
 * Windows, libpellori.so elsewhere), finds its one exported function,
 * CreateMimeMessage, and reaches everything else through the object that
 * function returns: a table of 55 operations in a fixed order. The order is
 * the library's binary interface; no operation is ever added, removed or
 * moved.
 *
 * C++ hosts use the interface class IMimeMessage. C hosts use the struct
 * PelloriMimeMessage, whose first member points at the same table, as a
 * struct of 55 function pointers (PelloriMimeMessageVtbl), or call slot N
 * by its position: ((fn)(*(void***)obj)[N])(obj, ...). Both views take the
 * object itself as the first argument.
 *
 * Rules every host relies on:
 *  - Nothing is thrown across the table. Operations that do work return a
 *    Windows error code (0 is success), edits return 1 (done) or 0
 *    (refused), queries return the value itself (0 or a null pointer when
 *    they fail).
 *  - Wide text is zero-terminated UTF-16 (PELLORI_WCHAR). A returned text
 *    belongs to the object: the host neither changes nor frees it, and it
 *    stays valid until Close, the next parse, Release, or an operation that
 *    assigns that value anew.
 *  - An object is used by one thread at a time, and is created and released
 *    on the same thread.
 *  - The object is ended with Release (slot 36). There is no C++ virtual
 *    destructor: under the GCC/Clang ABI it would take two slots and shift
 *    the table. Slot 53 (Destroy) takes the flags of a deleting destructor
 *    instead: bit 0 set frees the object's memory as well.
 */
#ifndef PELLORI_PELLORI_H
#define PELLORI_PELLORI_H

#include <stddef.h> /* wchar_t, for C */
#include <stdint.h>

/* ------------------------------------------------------------------ types */

#if defined(_WIN32)
/* The Windows types: DWORD is unsigned long (32 bits there), wide text is
 * wchar_t (16 bits there), so a host passes its own DWORD and WCHAR
 * variables as they are. */
typedef unsigned long PELLORI_DWORD;
typedef wchar_t PELLORI_WCHAR;
#if defined(PELLORI_BUILDING_LIBRARY)
#define PELLORI_EXPORT __declspec(dllexport)
#endif
#else
/* unsigned long and wchar_t are 64 and 32 bits here: use the fixed widths
 * the interface was designed with. In C, char16_t is uint_least16_t. */
typedef uint32_t PELLORI_DWORD;
#if defined(__cplusplus)
typedef char16_t PELLORI_WCHAR;
#else
typedef uint_least16_t PELLORI_WCHAR;
#endif
#if defined(PELLORI_BUILDING_LIBRARY)
#define PELLORI_EXPORT __attribute__((visibility("default")))
#endif
#endif

#if !defined(PELLORI_EXPORT)
#define PELLORI_EXPORT
#endif

/* A 32-bit flag: 1 (TRUE) or 0 (FALSE). */
typedef int32_t PELLORI_BOOL;

#if defined(__cplusplus)
static_assert(sizeof(PELLORI_DWORD) == 4, "DWORD must be 32 bits");
static_assert(sizeof(PELLORI_WCHAR) == 2, "wide text must be UTF-16");
static_assert(sizeof(PELLORI_BOOL) == 4, "flags must be 32 bits");
static_assert(sizeof(int64_t) == 8 && sizeof(uint64_t) == 8, "64-bit lengths and dates");
#else
_Static_assert(sizeof(PELLORI_DWORD) == 4, "DWORD must be 32 bits");
_Static_assert(sizeof(PELLORI_WCHAR) == 2, "wide text must be UTF-16");
_Static_assert(sizeof(PELLORI_BOOL) == 4, "flags must be 32 bits");
_Static_assert(sizeof(int64_t) == 8 && sizeof(uint64_t) == 8, "64-bit lengths and dates");
#endif

/* ----------------------------------------------------------- result codes */

/* Windows error codes, as the operations return them. */
#define PELLORI_ERROR_SUCCESS 0u
#define PELLORI_ERROR_FILE_NOT_FOUND 2u
#define PELLORI_ERROR_PATH_NOT_FOUND 3u
#define PELLORI_ERROR_ACCESS_DENIED 5u
#define PELLORI_ERROR_NOT_ENOUGH_MEMORY 8u
#define PELLORI_ERROR_INVALID_DATA 13u
#define PELLORI_ERROR_FILE_EXISTS 80u
#define PELLORI_ERROR_INVALID_PARAMETER 87u
#define PELLORI_ERROR_CALL_NOT_IMPLEMENTED 120u
#define PELLORI_ERROR_BAD_ARGUMENTS 160u
/* Open of a path that is no file on disk (a device, a pipe). */
#define PELLORI_ERROR_BAD_FILE_TYPE 222u
#define PELLORI_ERROR_CAN_NOT_COMPLETE 1003u
#define PELLORI_ERROR_ALREADY_REGISTERED 1242u

/* The two parse results of Open and ParseBuffer. They are bit masks: a
 * result has the header bits when (result & ERROR_HEADER_PARSE) equals
 * ERROR_HEADER_PARSE, and likewise for the body; 0x8C0000 has both. */
#if !defined(ERROR_HEADER_PARSE)
#define ERROR_HEADER_PARSE 0x840000u
#endif
#if !defined(ERROR_BODY_PARSE)
#define ERROR_BODY_PARSE 0x880000u
#endif

/* Kinds of TagSubjectByKind (slot 30). */
#define PELLORI_TAG_VIRUS_INFECTED 0u /* "[Virus Infected]" */
#define PELLORI_TAG_SPAM 1u           /* "[SPAM]" */
#define PELLORI_TAG_PHISHING 2u       /* "[PHISHING]" */

/* Bit 0 of the flags of slot 53: free the object's memory as well. */
#define PELLORI_DESTROY_FREE 1u

/* Positions in the table, for hosts that call by position. */
enum PelloriSlot {
    PELLORI_SLOT_OPEN = 0,
    PELLORI_SLOT_SAVE_AS = 1,
    PELLORI_SLOT_SET_BUFFER = 2,
    PELLORI_SLOT_GET_BUFFER = 3,
    PELLORI_SLOT_APPEND_BUFFER = 4,
    PELLORI_SLOT_PARSE_BUFFER = 5,
    PELLORI_SLOT_GET_ATTACHMENT_COUNT = 6,
    PELLORI_SLOT_GET_ATTACHMENT_NAME = 7,
    PELLORI_SLOT_GET_ATTACHMENT_FILE_MESSAGE = 8, /* GetAttachmentFile with pbMessage */
    PELLORI_SLOT_GET_ATTACHMENT_FILE = 9,
    PELLORI_SLOT_GET_ATTACHMENT_CONTENT_TYPE = 10,
    PELLORI_SLOT_GET_ATTACHMENT_CONTENT_SUB_TYPE = 11,
    PELLORI_SLOT_DELETE_ATTACHMENT = 12,
    PELLORI_SLOT_REPLACE_ATTACHMENT_DATA = 13,
    PELLORI_SLOT_REPLACE_ATTACHMENT_FILE = 14,
    PELLORI_SLOT_GET_CONTENTS_COUNT = 15,
    PELLORI_SLOT_GET_CONTENTS_TYPE = 16,
    PELLORI_SLOT_GET_CONTENTS_SUB_TYPE = 17,
    PELLORI_SLOT_GET_RECEIVER_COUNT = 18,
    PELLORI_SLOT_GET_RECEIVER_ADDRESS = 19,
    PELLORI_SLOT_GET_RECEIVER_NAME = 20,
    PELLORI_SLOT_GET_FROM_COUNT = 21,
    PELLORI_SLOT_GET_FROM_ADDRESS = 22,
    PELLORI_SLOT_GET_FROM_NAME = 23,
    PELLORI_SLOT_GET_SENDER_ADDRESS = 24,
    PELLORI_SLOT_GET_SENDER_NAME = 25,
    PELLORI_SLOT_GET_SUBJECT = 26,
    PELLORI_SLOT_SET_SUBJECT = 27,
    PELLORI_SLOT_PREPEND_SUBJECT = 28,
    PELLORI_SLOT_TAG_SUBJECT = 29,
    PELLORI_SLOT_TAG_SUBJECT_BY_KIND = 30,
    PELLORI_SLOT_GET_DATE = 31,
    PELLORI_SLOT_GET_DATE_STRING = 32,
    PELLORI_SLOT_ADD_BODY_MESSAGE = 33,
    PELLORI_SLOT_ADD_WARNING_BODY_PART = 34,
    PELLORI_SLOT_CLOSE = 35,
    PELLORI_SLOT_RELEASE = 36,
    PELLORI_SLOT_GET_CHARSET = 37,
    PELLORI_SLOT_GET_TRANSFER_ENCODING = 38,
    PELLORI_SLOT_DECODE_WORD = 39,
    PELLORI_SLOT_GET_BODY_COUNT = 40,
    PELLORI_SLOT_GET_BODY_MESSAGE = 41,
    PELLORI_SLOT_GET_FIRST_BODY_MESSAGE = 42,
    PELLORI_SLOT_GET_BODY_FILE = 43,
    PELLORI_SLOT_GET_HEADER_VALUE = 44,
    PELLORI_SLOT_GET_HEADER_FILE = 45,
    PELLORI_SLOT_GET_MAIL_COUNT = 46,
    PELLORI_SLOT_SET_BODY_MESSAGE = 47,
    PELLORI_SLOT_GET_REPLY_TO_COUNT = 48,
    PELLORI_SLOT_GET_REPLY_TO_NAME = 49,
    PELLORI_SLOT_GET_REPLY_TO_ADDRESS = 50,
    PELLORI_SLOT_IS_MESSAGE_ATTACHMENT = 51,
    PELLORI_SLOT_REPLACE_ATTACHMENT_FROM_BUFFER = 52,
    PELLORI_SLOT_DESTROY = 53,
    PELLORI_SLOT_RESERVED = 54,
    PELLORI_SLOT_COUNT = 55
};

/* In every operation that takes both, the position (dwIndex, nIndex) comes
 * first and the message index (dwMailIndex) last. dwMailIndex 0 is the
 * outer message; nested messages follow in walk order, up to
 * GetMailCount() - 1. */

#if defined(__cplusplus)

/* ------------------------------------------------------------ C++ view */

class IMimeMessage {
public:
    /* 0 */ virtual PELLORI_DWORD Open(const PELLORI_WCHAR* szPath) = 0;
    /* 1 */ virtual PELLORI_DWORD SaveAs(const PELLORI_WCHAR* szPath) = 0;
    /* 2 */ virtual PELLORI_DWORD SetBuffer(const char* pBuffer, PELLORI_DWORD nLength) = 0;
    /* 3 */ virtual PELLORI_DWORD GetBuffer(const char** ppBuffer, PELLORI_DWORD* pnLength) = 0;
    /* 4 */ virtual PELLORI_DWORD AppendBuffer(const char* pBuffer, uint64_t nLength) = 0;
    /* 5 */ virtual PELLORI_DWORD ParseBuffer() = 0;
    /* 6 */ virtual PELLORI_DWORD GetAttachmentCount(PELLORI_DWORD dwMailIndex) = 0;
    /* 7 */ virtual const PELLORI_WCHAR* GetAttachmentName(int32_t dwIndex,
                                                           PELLORI_DWORD dwMailIndex) = 0;
#if defined(_MSC_VER)
    /* MSVC lays the overloads of one name out together and in reverse order
     * of declaration: declared this way round, slot 8 is still the one with
     * pbMessage and slot 9 the one without. */
    /* 9 */ virtual PELLORI_DWORD GetAttachmentFile(int32_t dwIndex, const PELLORI_WCHAR* szPath,
                                                    PELLORI_DWORD dwMailIndex) = 0;
    /* 8 */ virtual PELLORI_DWORD GetAttachmentFile(int32_t dwIndex, const PELLORI_WCHAR* szPath,
                                                    PELLORI_DWORD* pbMessage,
                                                    PELLORI_DWORD dwMailIndex) = 0;
#else
    /* 8 */ virtual PELLORI_DWORD GetAttachmentFile(int32_t dwIndex, const PELLORI_WCHAR* szPath,
                                                    PELLORI_DWORD* pbMessage,
                                                    PELLORI_DWORD dwMailIndex) = 0;
    /* 9 */ virtual PELLORI_DWORD GetAttachmentFile(int32_t dwIndex, const PELLORI_WCHAR* szPath,
                                                    PELLORI_DWORD dwMailIndex) = 0;
#endif
    /* 10 */ virtual const PELLORI_WCHAR* GetAttachmentContentType(int32_t dwIndex,
                                                                   PELLORI_DWORD dwMailIndex) = 0;
    /* 11 */ virtual const PELLORI_WCHAR* GetAttachmentContentSubType(
        int32_t dwIndex, PELLORI_DWORD dwMailIndex) = 0;
    /* 12 */ virtual PELLORI_DWORD DeleteAttachment(PELLORI_DWORD nIndex, int32_t dwMailIndex) = 0;
    /* 13 */ virtual PELLORI_DWORD ReplaceAttachmentData(int32_t nIndex, const char* pBuffer,
                                                         uint64_t nLength,
                                                         const PELLORI_WCHAR* szName,
                                                         int32_t dwMailIndex) = 0;
    /* 14 */ virtual PELLORI_DWORD ReplaceAttachmentFile(int32_t nIndex,
                                                         const PELLORI_WCHAR* szPath,
                                                         const PELLORI_WCHAR* szName,
                                                         int32_t dwMailIndex) = 0;
    /* 15 */ virtual PELLORI_DWORD GetContentsCount(PELLORI_DWORD dwMailIndex) = 0;
    /* 16 */ virtual const PELLORI_WCHAR* GetContentsType(int32_t dwIndex,
                                                          PELLORI_DWORD dwMailIndex) = 0;
    /* 17 */ virtual const PELLORI_WCHAR* GetContentsSubType(int32_t dwIndex,
                                                             PELLORI_DWORD dwMailIndex) = 0;
    /* 18 */ virtual PELLORI_DWORD GetReceiverCount(PELLORI_DWORD dwMailIndex) = 0;
    /* 19 */ virtual const PELLORI_WCHAR* GetReceiverAddress(int32_t dwIndex,
                                                             PELLORI_DWORD dwMailIndex) = 0;
    /* 20 */ virtual const PELLORI_WCHAR* GetReceiverName(int32_t dwIndex,
                                                          PELLORI_DWORD dwMailIndex) = 0;
    /* 21 */ virtual PELLORI_DWORD GetFromCount(PELLORI_DWORD dwMailIndex) = 0;
    /* 22 */ virtual const PELLORI_WCHAR* GetFromAddress(int32_t dwIndex,
                                                         PELLORI_DWORD dwMailIndex) = 0;
    /* 23 */ virtual const PELLORI_WCHAR* GetFromName(int32_t dwIndex,
                                                      PELLORI_DWORD dwMailIndex) = 0;
    /* 24 */ virtual const PELLORI_WCHAR* GetSenderAddress(PELLORI_DWORD dwMailIndex) = 0;
    /* 25 */ virtual const PELLORI_WCHAR* GetSenderName(PELLORI_DWORD dwMailIndex) = 0;
    /* 26 */ virtual const PELLORI_WCHAR* GetSubject(PELLORI_DWORD dwMailIndex) = 0;
    /* 27 */ virtual PELLORI_DWORD SetSubject(const PELLORI_WCHAR* szSubject,
                                              int32_t dwMailIndex) = 0;
    /* 28 */ virtual PELLORI_DWORD PrependSubject(const PELLORI_WCHAR* szSubject,
                                                  int32_t dwMailIndex) = 0;
    /* 29 */ virtual PELLORI_DWORD TagSubject(const PELLORI_WCHAR* szTag, int32_t dwMailIndex) = 0;
    /* 30 */ virtual PELLORI_DWORD TagSubjectByKind(PELLORI_DWORD nKind,
                                                    PELLORI_DWORD dwMailIndex) = 0;
    /* 31 */ virtual int64_t GetDate(PELLORI_DWORD dwMailIndex) = 0;
    /* 32 */ virtual const PELLORI_WCHAR* GetDateString(PELLORI_DWORD dwMailIndex) = 0;
    /* 33 */ virtual PELLORI_DWORD AddBodyMessage(const PELLORI_WCHAR* szMessage, int32_t nSize,
                                                  int32_t dwMailIndex) = 0;
    /* 34 */ virtual PELLORI_DWORD AddWarningBodyPart(const PELLORI_WCHAR* szMessage, int32_t nSize,
                                                      int32_t dwMailIndex) = 0;
    /* 35 */ virtual void Close() = 0;
    /* 36 */ virtual void Release() = 0;
    /* 37 */ virtual const PELLORI_WCHAR* GetCharset(PELLORI_DWORD dwMailIndex) = 0;
    /* 38 */ virtual const PELLORI_WCHAR* GetTransferEncoding(PELLORI_DWORD dwMailIndex) = 0;
    /* 39 */ virtual PELLORI_DWORD DecodeWord(const char* pText, int32_t nLength,
                                              const PELLORI_WCHAR** ppResult,
                                              PELLORI_DWORD* pnResultLength) = 0;
    /* 40 */ virtual PELLORI_DWORD GetBodyCount(PELLORI_DWORD dwMailIndex) = 0;
    /* 41 */ virtual const PELLORI_WCHAR* GetBodyMessage(int32_t dwIndex,
                                                         PELLORI_DWORD dwMailIndex) = 0;
    /* 42 */ virtual const PELLORI_WCHAR* GetFirstBodyMessage(PELLORI_DWORD dwMailIndex) = 0;
    /* 43 */ virtual PELLORI_DWORD GetBodyFile(int32_t dwIndex, const PELLORI_WCHAR* szPath,
                                               PELLORI_DWORD dwMailIndex) = 0;
    /* 44 */ virtual const PELLORI_WCHAR* GetHeaderValue(const PELLORI_WCHAR* szValue,
                                                         PELLORI_DWORD dwMailIndex) = 0;
    /* 45 */ virtual PELLORI_DWORD GetHeaderFile(const PELLORI_WCHAR* szPath,
                                                 PELLORI_DWORD dwMailIndex) = 0;
    /* 46 */ virtual PELLORI_DWORD GetMailCount() = 0;
    /* 47 */ virtual PELLORI_DWORD SetBodyMessage(const char* szMessage, int32_t nLength,
                                                  int32_t dwMailIndex) = 0;
    /* 48 */ virtual PELLORI_DWORD GetReplyToCount(PELLORI_DWORD dwMailIndex) = 0;
    /* 49 */ virtual const PELLORI_WCHAR* GetReplyToName(int32_t dwIndex,
                                                         PELLORI_DWORD dwMailIndex) = 0;
    /* 50 */ virtual const PELLORI_WCHAR* GetReplyToAddress(int32_t dwIndex,
                                                            PELLORI_DWORD dwMailIndex) = 0;
    /* 51 */ virtual PELLORI_BOOL IsMessageAttachment(int32_t dwIndex,
                                                      PELLORI_DWORD dwMailIndex) = 0;
    /* 52 */ virtual PELLORI_DWORD ReplaceAttachmentFromBuffer(int32_t nIndex, const char* pBuffer,
                                                               uint64_t nLength,
                                                               const PELLORI_WCHAR* szName,
                                                               const PELLORI_WCHAR* szNewName,
                                                               int32_t dwMailIndex) = 0;
    /* 53 */ virtual void Destroy(PELLORI_DWORD dwFlags) = 0;
    /* 54 */ virtual PELLORI_DWORD Reserved() = 0;

protected:
    /* Not virtual and not public: the object is ended with Release. */
    ~IMimeMessage() {}
};

static_assert(sizeof(IMimeMessage) == sizeof(void*), "the interface is one table pointer");

typedef IMimeMessage PelloriMimeMessageHandle;

#else /* C */

/* -------------------------------------------------------------- C view */

typedef struct PelloriMimeMessage PelloriMimeMessage;

/* The table as a struct: member N is slot N. */
typedef struct PelloriMimeMessageVtbl {
    PELLORI_DWORD (*Open)(PelloriMimeMessage* self, const PELLORI_WCHAR* szPath);
    PELLORI_DWORD (*SaveAs)(PelloriMimeMessage* self, const PELLORI_WCHAR* szPath);
    PELLORI_DWORD(*SetBuffer)
    (PelloriMimeMessage* self, const char* pBuffer, PELLORI_DWORD nLength);
    PELLORI_DWORD(*GetBuffer)
    (PelloriMimeMessage* self, const char** ppBuffer, PELLORI_DWORD* pnLength);
    PELLORI_DWORD (*AppendBuffer)(PelloriMimeMessage* self, const char* pBuffer, uint64_t nLength);
    PELLORI_DWORD (*ParseBuffer)(PelloriMimeMessage* self);
    PELLORI_DWORD (*GetAttachmentCount)(PelloriMimeMessage* self, PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetAttachmentName)(PelloriMimeMessage* self, int32_t dwIndex,
                                              PELLORI_DWORD dwMailIndex);
    PELLORI_DWORD(*GetAttachmentFileMessage)
    (PelloriMimeMessage* self, int32_t dwIndex, const PELLORI_WCHAR* szPath,
     PELLORI_DWORD* pbMessage, PELLORI_DWORD dwMailIndex);
    PELLORI_DWORD(*GetAttachmentFile)
    (PelloriMimeMessage* self, int32_t dwIndex, const PELLORI_WCHAR* szPath,
     PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetAttachmentContentType)(PelloriMimeMessage* self, int32_t dwIndex,
                                                     PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetAttachmentContentSubType)(PelloriMimeMessage* self, int32_t dwIndex,
                                                        PELLORI_DWORD dwMailIndex);
    PELLORI_DWORD(*DeleteAttachment)
    (PelloriMimeMessage* self, PELLORI_DWORD nIndex, int32_t dwMailIndex);
    PELLORI_DWORD(*ReplaceAttachmentData)
    (PelloriMimeMessage* self, int32_t nIndex, const char* pBuffer, uint64_t nLength,
     const PELLORI_WCHAR* szName, int32_t dwMailIndex);
    PELLORI_DWORD(*ReplaceAttachmentFile)
    (PelloriMimeMessage* self, int32_t nIndex, const PELLORI_WCHAR* szPath,
     const PELLORI_WCHAR* szName, int32_t dwMailIndex);
    PELLORI_DWORD (*GetContentsCount)(PelloriMimeMessage* self, PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetContentsType)(PelloriMimeMessage* self, int32_t dwIndex,
                                            PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetContentsSubType)(PelloriMimeMessage* self, int32_t dwIndex,
                                               PELLORI_DWORD dwMailIndex);
    PELLORI_DWORD (*GetReceiverCount)(PelloriMimeMessage* self, PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetReceiverAddress)(PelloriMimeMessage* self, int32_t dwIndex,
                                               PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetReceiverName)(PelloriMimeMessage* self, int32_t dwIndex,
                                            PELLORI_DWORD dwMailIndex);
    PELLORI_DWORD (*GetFromCount)(PelloriMimeMessage* self, PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetFromAddress)(PelloriMimeMessage* self, int32_t dwIndex,
                                           PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetFromName)(PelloriMimeMessage* self, int32_t dwIndex,
                                        PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetSenderAddress)(PelloriMimeMessage* self, PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetSenderName)(PelloriMimeMessage* self, PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetSubject)(PelloriMimeMessage* self, PELLORI_DWORD dwMailIndex);
    PELLORI_DWORD(*SetSubject)
    (PelloriMimeMessage* self, const PELLORI_WCHAR* szSubject, int32_t dwMailIndex);
    PELLORI_DWORD(*PrependSubject)
    (PelloriMimeMessage* self, const PELLORI_WCHAR* szSubject, int32_t dwMailIndex);
    PELLORI_DWORD(*TagSubject)
    (PelloriMimeMessage* self, const PELLORI_WCHAR* szTag, int32_t dwMailIndex);
    PELLORI_DWORD(*TagSubjectByKind)
    (PelloriMimeMessage* self, PELLORI_DWORD nKind, PELLORI_DWORD dwMailIndex);
    int64_t (*GetDate)(PelloriMimeMessage* self, PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetDateString)(PelloriMimeMessage* self, PELLORI_DWORD dwMailIndex);
    PELLORI_DWORD(*AddBodyMessage)
    (PelloriMimeMessage* self, const PELLORI_WCHAR* szMessage, int32_t nSize, int32_t dwMailIndex);
    PELLORI_DWORD(*AddWarningBodyPart)
    (PelloriMimeMessage* self, const PELLORI_WCHAR* szMessage, int32_t nSize, int32_t dwMailIndex);
    void (*Close)(PelloriMimeMessage* self);
    void (*Release)(PelloriMimeMessage* self);
    const PELLORI_WCHAR* (*GetCharset)(PelloriMimeMessage* self, PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetTransferEncoding)(PelloriMimeMessage* self,
                                                PELLORI_DWORD dwMailIndex);
    PELLORI_DWORD(*DecodeWord)
    (PelloriMimeMessage* self, const char* pText, int32_t nLength, const PELLORI_WCHAR** ppResult,
     PELLORI_DWORD* pnResultLength);
    PELLORI_DWORD (*GetBodyCount)(PelloriMimeMessage* self, PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetBodyMessage)(PelloriMimeMessage* self, int32_t dwIndex,
                                           PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetFirstBodyMessage)(PelloriMimeMessage* self,
                                                PELLORI_DWORD dwMailIndex);
    PELLORI_DWORD(*GetBodyFile)
    (PelloriMimeMessage* self, int32_t dwIndex, const PELLORI_WCHAR* szPath,
     PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetHeaderValue)(PelloriMimeMessage* self, const PELLORI_WCHAR* szValue,
                                           PELLORI_DWORD dwMailIndex);
    PELLORI_DWORD(*GetHeaderFile)
    (PelloriMimeMessage* self, const PELLORI_WCHAR* szPath, PELLORI_DWORD dwMailIndex);
    PELLORI_DWORD (*GetMailCount)(PelloriMimeMessage* self);
    PELLORI_DWORD(*SetBodyMessage)
    (PelloriMimeMessage* self, const char* szMessage, int32_t nLength, int32_t dwMailIndex);
    PELLORI_DWORD (*GetReplyToCount)(PelloriMimeMessage* self, PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetReplyToName)(PelloriMimeMessage* self, int32_t dwIndex,
                                           PELLORI_DWORD dwMailIndex);
    const PELLORI_WCHAR* (*GetReplyToAddress)(PelloriMimeMessage* self, int32_t dwIndex,
                                              PELLORI_DWORD dwMailIndex);
    PELLORI_BOOL(*IsMessageAttachment)
    (PelloriMimeMessage* self, int32_t dwIndex, PELLORI_DWORD dwMailIndex);
    PELLORI_DWORD(*ReplaceAttachmentFromBuffer)
    (PelloriMimeMessage* self, int32_t nIndex, const char* pBuffer, uint64_t nLength,
     const PELLORI_WCHAR* szName, const PELLORI_WCHAR* szNewName, int32_t dwMailIndex);
    void (*Destroy)(PelloriMimeMessage* self, PELLORI_DWORD dwFlags);
    PELLORI_DWORD (*Reserved)(PelloriMimeMessage* self);
} PelloriMimeMessageVtbl;

/* The object as a C host sees it: its first member is the table. */
struct PelloriMimeMessage {
    const PelloriMimeMessageVtbl* lpVtbl;
};

_Static_assert(sizeof(PelloriMimeMessageVtbl) == PELLORI_SLOT_COUNT * sizeof(void (*)(void)),
               "the table has 55 slots");

typedef PelloriMimeMessage PelloriMimeMessageHandle;

#endif /* __cplusplus */

/* --------------------------------------------------- the exported function */

/* Returns a new message object, or a null pointer when memory for it cannot
 * be had. The caller owns the object and ends it with Release (slot 36). */
#if defined(__cplusplus)
extern "C" PELLORI_EXPORT IMimeMessage* CreateMimeMessage(void);
#else
PELLORI_EXPORT PelloriMimeMessage* CreateMimeMessage(void);
#endif

/* The type of CreateMimeMessage, for GetProcAddress and dlsym. */
typedef PelloriMimeMessageHandle* (*PELLORI_CREATE_MIME_MESSAGE)(void);

/* The name to look the function up by. */
#define PELLORI_CREATE_MIME_MESSAGE_NAME "CreateMimeMessage"

#endif /* PELLORI_PELLORI_H */
