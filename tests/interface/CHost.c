/* A host written in C: loads the built library at run time and calls every
 * slot of a new object through the C view of the table, then by raw
 * position, as a C host that has only the slot numbers would. Each check
 * prints the slot, what it got and what it wanted when it fails. */
#include <stdio.h>
#include <string.h>

#include "HostLibrary.h"

/* Both check macros add to this count and main turns a nonzero total into exit code 1, so a failed
   check never stops the ones after it. */
static int g_failures = 0;

/* Copies each argument into a local first, so a slot call passed as `got` runs once although its
   value is used twice. Both sides are compared as unsigned 64-bit numbers. The do-while makes the
   macro one statement that still needs its semicolon. */
#define CHECK_EQ(slot, got, want)                                                              \
    do {                                                                                       \
        unsigned long long got_ = (unsigned long long)(got);                                   \
        unsigned long long want_ = (unsigned long long)(want);                                 \
        if (got_ != want_) {                                                                   \
            fprintf(stderr, "slot %d (%s): got %llu, want %llu\n", (slot), #got, got_, want_); \
            ++g_failures;                                                                      \
        }                                                                                      \
    } while (0)

/* Looks only at whether a text came back, and the failure line does not print it. `#got` is the
   source text of the call, so it does not run the slot again. */
#define CHECK_NULL(slot, got)                                                       \
    do {                                                                            \
        if ((got) != NULL) {                                                        \
            fprintf(stderr, "slot %d (%s): got a text, want none\n", (slot), #got); \
            ++g_failures;                                                           \
        }                                                                           \
    } while (0)

/* Spelled unit by unit with a closing 0, because an L"" literal is made of wchar_t, whose width
   differs between platforms. */
static const PELLORI_WCHAR kPath[] = {'n', 'o', 'w', 'h', 'e', 'r', 'e', '.', 'e', 'm', 'l', 0};
static const PELLORI_WCHAR kName[] = {'a', '.', 'e', 'x', 'e', 0};
static const PELLORI_WCHAR kTag[] = {'[', 'T', ']', 0};
static const PELLORI_WCHAR kField[] = {'S', 'u', 'b', 'j', 'e', 'c', 't', 0};

/* Every slot of a new object, by name in the C view. */
static void CallEverySlot(PelloriMimeMessage* obj) {
    /* Stays usable for the whole function, since none of the calls below ends the object: slots 36
       and 53 do that and are left to main. */
    const PelloriMimeMessageVtbl* t = obj->lpVtbl;
    /* A marker that is compared but never read through. Together with the 77s it shows whether a
       failing call stored anything in its out-parameters. */
    const char* buffer = (const char*)0x1;
    PELLORI_DWORD length = 77;
    PELLORI_DWORD flag = 77;
    /* Starts as a real pointer, so that DecodeWord setting it to NULL can be told from DecodeWord
       leaving it alone. */
    const PELLORI_WCHAR* word = kName;
    PELLORI_DWORD wordLength = 77;

    CHECK_EQ(0, t->Open(obj, NULL), PELLORI_ERROR_BAD_ARGUMENTS);
    CHECK_EQ(1, t->SaveAs(obj, NULL), PELLORI_ERROR_BAD_ARGUMENTS);
    /* The path is valid here, so the error changes: an object that has no parsed mail answers
       access denied, not bad arguments. */
    CHECK_EQ(1, t->SaveAs(obj, kPath), PELLORI_ERROR_ACCESS_DENIED);
    CHECK_EQ(2, t->SetBuffer(obj, NULL, 4), PELLORI_ERROR_BAD_ARGUMENTS);
    /* Both out-parameters are valid. The call fails because the object has no content, the
       SetBuffer just before having been refused. */
    CHECK_EQ(3, t->GetBuffer(obj, &buffer, &length), PELLORI_ERROR_INVALID_DATA);
    CHECK_EQ(3, buffer == (const char*)0x1 && length == 77, 1);
    /* A length of 0 is refused even with a valid pointer, so the object is still empty when
       ParseBuffer is called next. */
    CHECK_EQ(4, t->AppendBuffer(obj, "x", 0), PELLORI_ERROR_BAD_ARGUMENTS);
    CHECK_EQ(5, t->ParseBuffer(obj), PELLORI_ERROR_CALL_NOT_IMPLEMENTED);
    CHECK_EQ(6, t->GetAttachmentCount(obj, 0), 0);
    CHECK_NULL(7, t->GetAttachmentName(obj, 0, 0));
    /* Index 0 is already out of range on an object with no attachments, and `flag` must keep its
       77. */
    CHECK_EQ(8, t->GetAttachmentFileMessage(obj, 0, kPath, &flag, 0), PELLORI_ERROR_BAD_ARGUMENTS);
    CHECK_EQ(8, flag, 77);
    CHECK_EQ(9, t->GetAttachmentFile(obj, 0, kPath, 0), PELLORI_ERROR_BAD_ARGUMENTS);
    CHECK_NULL(10, t->GetAttachmentContentType(obj, 0, 0));
    CHECK_NULL(11, t->GetAttachmentContentSubType(obj, 0, 0));
    CHECK_EQ(12, t->DeleteAttachment(obj, 0, 0), PELLORI_ERROR_BAD_ARGUMENTS);
    /* Unlike slot 12, which answers with an error code, slots 13 and 14 signal failure with 0. The
       later slots that change the subject or the body do the same. */
    CHECK_EQ(13, t->ReplaceAttachmentData(obj, 0, "data", 4, kName, 0), 0);
    CHECK_EQ(14, t->ReplaceAttachmentFile(obj, 0, kPath, kName, 0), 0);
    CHECK_EQ(15, t->GetContentsCount(obj, 0), 0);
    CHECK_NULL(16, t->GetContentsType(obj, 0, 0));
    CHECK_NULL(17, t->GetContentsSubType(obj, 0, 0));
    CHECK_EQ(18, t->GetReceiverCount(obj, 0), 0);
    CHECK_NULL(19, t->GetReceiverAddress(obj, 0, 0));
    CHECK_NULL(20, t->GetReceiverName(obj, 0, 0));
    CHECK_EQ(21, t->GetFromCount(obj, 0), 0);
    CHECK_NULL(22, t->GetFromAddress(obj, 0, 0));
    CHECK_NULL(23, t->GetFromName(obj, 0, 0));
    CHECK_NULL(24, t->GetSenderAddress(obj, 0));
    CHECK_NULL(25, t->GetSenderName(obj, 0));
    CHECK_NULL(26, t->GetSubject(obj, 0));
    CHECK_EQ(27, t->SetSubject(obj, kName, 0), 0);
    CHECK_EQ(28, t->PrependSubject(obj, kName, 0), 0);
    CHECK_EQ(29, t->TagSubject(obj, kTag, 0), 0);
    CHECK_EQ(30, t->TagSubjectByKind(obj, PELLORI_TAG_VIRUS_INFECTED, 0), 0);
    CHECK_EQ(31, t->GetDate(obj, 0), 0);
    CHECK_NULL(32, t->GetDateString(obj, 0));
    CHECK_EQ(33, t->AddBodyMessage(obj, kName, 5, 0), 0);
    CHECK_EQ(34, t->AddWarningBodyPart(obj, kName, 5, 0), 0);
    /* Returns nothing to check. The calls after it use the same object, so Close must leave it
       alive. */
    t->Close(obj); /* 35 */
    CHECK_NULL(37, t->GetCharset(obj, 0));
    CHECK_NULL(38, t->GetTransferEncoding(obj, 0));
    /* Unlike GetBuffer, DecodeWord clears both out-parameters when it fails, which the next two
       checks rely on. */
    CHECK_EQ(39, t->DecodeWord(obj, NULL, 0, &word, &wordLength), PELLORI_ERROR_INVALID_PARAMETER);
    CHECK_NULL(39, word);
    CHECK_EQ(39, wordLength, 0);
    CHECK_EQ(40, t->GetBodyCount(obj, 0), 0);
    CHECK_NULL(41, t->GetBodyMessage(obj, 0, 0));
    CHECK_NULL(42, t->GetFirstBodyMessage(obj, 0));
    CHECK_EQ(43, t->GetBodyFile(obj, 0, kPath, 0), PELLORI_ERROR_BAD_ARGUMENTS);
    CHECK_NULL(44, t->GetHeaderValue(obj, kField, 0));
    CHECK_EQ(45, t->GetHeaderFile(obj, kPath, 0), PELLORI_ERROR_INVALID_PARAMETER);
    CHECK_EQ(46, t->GetMailCount(obj), 0);
    CHECK_EQ(47, t->SetBodyMessage(obj, "text", 4, 0), 0);
    CHECK_EQ(48, t->GetReplyToCount(obj, 0), 0);
    CHECK_NULL(49, t->GetReplyToName(obj, 0, 0));
    CHECK_NULL(50, t->GetReplyToAddress(obj, 0, 0));
    CHECK_EQ(51, t->IsMessageAttachment(obj, 0, 0), 0);
    CHECK_EQ(52, t->ReplaceAttachmentFromBuffer(obj, 0, "data", 4, kName, NULL, 0), 0);
    /* The last slot of the table. Slot 53 is passed over because it would end the object while
       main still has to release it. */
    CHECK_EQ(54, t->Reserved(obj), 0);
}

/* A host that knows only the positions: slot N is entry N of the table
 * that the object's first word points at. */
typedef PELLORI_DWORD (*SetBufferFn)(void*, const char*, PELLORI_DWORD);
typedef PELLORI_DWORD (*GetBufferFn)(void*, const char**, PELLORI_DWORD*);
typedef PELLORI_DWORD (*NoArgumentFn)(void*);
/* The casts to these types are unchecked, so each must match the parameters and result of its slot
   exactly, with the object as an explicit first argument. */
typedef void (*ReleaseFn)(void*);

/* Ends the object through the Release slot as its last step, so the caller must not use the
   pointer afterwards. */
static void CallByPosition(void* obj) {
    void** table = *(void***)obj;
    const char* buffer = NULL;
    PELLORI_DWORD length = 0;
    SetBufferFn setBuffer = (SetBufferFn)table[PELLORI_SLOT_SET_BUFFER];
    GetBufferFn getBuffer = (GetBufferFn)table[PELLORI_SLOT_GET_BUFFER];
    NoArgumentFn mailCount = (NoArgumentFn)table[PELLORI_SLOT_GET_MAIL_COUNT];
    NoArgumentFn reserved = (NoArgumentFn)table[PELLORI_SLOT_RESERVED];

    /* The length leaves out the literal's closing zero: 7 bytes of "From: a", 4 of line ends and 4
       of "body" make 15. */
    CHECK_EQ(2, setBuffer(obj, "From: a\r\n\r\nbody", 15), 0);
    CHECK_EQ(3, getBuffer(obj, &buffer, &length), 0);
    CHECK_EQ(3, length, 15);
    /* Compares 16 bytes, one more than the reported length, so the library must keep a zero byte
       right after the content. */
    CHECK_EQ(3, buffer != NULL && memcmp(buffer, "From: a\r\n\r\nbody", 16) == 0, 1);
    /* SetBuffer only stores the bytes. Without a ParseBuffer call there is still no mail to count. */
    CHECK_EQ(46, mailCount(obj), 0);
    CHECK_EQ(54, reserved(obj), 0);
    ((ReleaseFn)table[PELLORI_SLOT_RELEASE])(obj);
}

/* Makes three objects, one for each way of ending: Release by name, Release by position, and
   Destroy. Any failed load, create or check gives exit code 1. */
int main(void) {
    PelloriHostLibrary library;
    PelloriMimeMessage* obj;
    if (PelloriHostLoad(&library) != 0) {
        fprintf(stderr, "cannot load %s: %s\n", PELLORI_HOST_LIBRARY, PelloriHostError());
        return 1;
    }

    obj = library.create();
    if (obj == NULL) {
        fprintf(stderr, "CreateMimeMessage gave no object\n");
        return 1;
    }
    CallEverySlot(obj);
    /* CallEverySlot leaves the object alive, so it is released here, before `obj` is given the
       next one. */
    obj->lpVtbl->Release(obj); /* 36 */

    obj = library.create();
    if (obj == NULL)
        return 1;
    CallByPosition(obj);

    /* Slot 53 with flags 1 ends the object as Release does. */
    obj = library.create();
    if (obj == NULL)
        return 1;
    obj->lpVtbl->Destroy(obj, PELLORI_DESTROY_FREE);

    /* Must come after the last object has ended, because the table and the code behind it live in
       the library. */
    PelloriHostUnload(&library);
    if (g_failures != 0) {
        fprintf(stderr, "%d checks failed\n", g_failures);
        return 1;
    }
    printf("C host: all slots answered as expected\n");
    return 0;
}
