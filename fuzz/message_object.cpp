// Drives one message object over random bytes as a mail, the way a host
// does: the buffer is parsed; every getter runs for every message and every
// position, one beyond each count included; every attachment, text body and
// header block is written to a file; a few edits chosen by the input are
// made; the mail is saved, saved again, and the saved file parsed by a
// second object. Checks, each one a promise of the object:
//  - a position or message index beyond its count yields the failure value,
//    and a refused extraction leaves no file behind;
//  - an attachment scheduled for removal is no longer extracted;
//  - a save without edits writes exactly the tree the parse made (the mail
//    itself, unless uuencoded content was turned into attachments);
//  - a second save writes the same bytes with the same result;
//  - the saved mail parses again, with no more messages than before (but
//    for bodies the removals emptied) and no more attachments than the edits
//    may add; it holds none of the removed files and no file the scan was
//    not given;
//  - a subject tag reaches the saved mail;
//  - in both parses, every leaf of the tree is filed exactly once, as an
//    attachment or a text body (FilingInvariant.h).
// Runs under libFuzzer, and as a replay of the seeds in the ordinary test run
// (tests/msgfuzz).
//
// The input is the mail followed by four control bytes (a little-endian
// word); an input shorter than that is all mail, with control word 0. Seed it
// with the fixture mails (their last four bytes then choose the edits) and
// fuzz/seeds/message_object. The libraries beneath want the fuzzer's
// instrumentation too (CMAKE_CXX_FLAGS and CMAKE_C_FLAGS with
// -fsanitize=fuzzer-no-link,address,undefined, building this target only):
// the target's own flags reach this file alone, and the fuzzer would be
// blind to the code it drives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "FilingInvariant.h"
#include "message/frame/CMimeMessage.h"
#include "mime/Library.h"
#include "mime/Message.h"
#include "pellori/Pellori.h"
#include "platform/Platform.h"

// The tree of the parse, read before any getter or edit has run.
template <class Tag>
struct CMimeMessageTestPeer;
struct MessageFuzzTag {};
template <>
struct CMimeMessageTestPeer<MessageFuzzTag> {
    static const mime::Message* Tree(const CMimeMessage& obj) { return obj.m_pMailMessage.get(); }
};

namespace {

using Peer = CMimeMessageTestPeer<MessageFuzzTag>;
using DWORD = PELLORI_DWORD;

// What a failed check prints beside its reason: the control word, the
// counts of both parses and the saved mail.
struct Trace {
    uint32_t word = 0;
    uint64_t counts[6] = {};  // messages, attachments, bodies; before, then after
    const std::string* pSaved = nullptr;
} g_trace;

void Check(bool ok, const char* what) {
    if (ok)
        return;
    std::fprintf(stderr,
                 "message_object: %s\ncontrol %08x; before %llu/%llu/%llu, after %llu/%llu/%llu\n",
                 what, g_trace.word, static_cast<unsigned long long>(g_trace.counts[0]),
                 static_cast<unsigned long long>(g_trace.counts[1]),
                 static_cast<unsigned long long>(g_trace.counts[2]),
                 static_cast<unsigned long long>(g_trace.counts[3]),
                 static_cast<unsigned long long>(g_trace.counts[4]),
                 static_cast<unsigned long long>(g_trace.counts[5]));
    if (g_trace.pSaved != nullptr) {
        std::fprintf(stderr, "saved mail:\n");
        for (unsigned char c : g_trace.pSaved->substr(0, 4096)) {
            if (c == '\n' || (c >= 0x20 && c < 0x7F))
                std::fputc(c, stderr);
            else
                std::fprintf(stderr, "\\x%02x", c);
        }
        std::fputc('\n', stderr);
    }
    std::abort();
}

// Control word: which edits run, on what.
struct Control {
    explicit Control(uint32_t w) : word(w) {}
    uint32_t Bits(int first, int count) const { return (word >> first) & ((1u << count) - 1); }
    bool Bit(int n) const { return Bits(n, 1) != 0; }
    bool OpenDepth() const { return Bit(0); }  // the depth Open sets, or the library's own
    bool Edits() const { return Bit(1); }
    uint32_t DeleteMask() const { return Bits(2, 8); }
    bool Replace() const { return Bit(10); }
    bool ReplaceNewName() const { return Bit(11); }
    bool ReplaceThroughData() const { return Bit(12); }
    uint32_t ReplaceIndex() const { return Bits(13, 3); }
    uint32_t TargetMail() const { return Bits(16, 3); }
    uint32_t TagKind() const { return Bits(19, 2); }
    bool Tag() const { return Bit(21); }
    bool Prepend() const { return Bit(22); }
    bool Warning() const { return Bit(23); }
    bool WarningWithEquals() const { return Bit(24); }
    bool SetBody() const { return Bit(25); }
    uint32_t SliceSixteenth() const { return Bits(26, 4); }
    bool AddBody() const { return Bit(30); }
    bool ReplaceFromFile() const { return Bit(31); }
    uint32_t word;
};

const PELLORI_WCHAR* Host(const std::u16string& text) {
    return reinterpret_cast<const PELLORI_WCHAR*>(text.c_str());
}

// The returned text read whole (so that a sanitizer sees every character);
// npos for none.
size_t Length(const PELLORI_WCHAR* text) {
    if (text == nullptr)
        return std::u16string::npos;
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

std::u16string Copy(const PELLORI_WCHAR* text) {
    std::u16string out;
    if (text != nullptr)
        for (size_t i = 0; text[i] != 0; ++i) out.push_back(static_cast<char16_t>(text[i]));
    return out;
}

// The folder of this process's files, made once and removed when the
// process ends. The removal is the destructor of the object that holds the
// path: a handler registered while the path was being made would run only
// after the path itself was destroyed, and read freed memory (under the
// address sanitizer its first characters are overwritten, so that the folder
// stayed behind or, where they form a lone surrogate, the conversion of the
// path threw out of exit and ended the process by a signal).
class ProcessFolder {
public:
    ProcessFolder() {
        m_path = platform::TempFolder() + u"pellori-msgfuzz-";
        for (char c : std::to_string(platform::ProcessId())) m_path.push_back(char16_t(c));
        m_path.push_back(platform::PathSeparator());
        // A process that ended without its destructor (a crash, a timeout)
        // leaves its folder, and process ids come round again: files left
        // in it would read as files the library wrote. The folder starts
        // empty.
        try {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(m_path), ignored);
        } catch (...) {
            // A folder that cannot be named is made as it stands.
        }
        platform::CreateDirectory(m_path);
    }
    ~ProcessFolder() {
        try {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(m_path), ignored);
        } catch (...) {
            // A folder that cannot be named is left; the process ends anyway.
        }
    }
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;
    const std::u16string& Path() const { return m_path; }

private:
    std::u16string m_path;
};

const std::u16string& Folder() {
    static const ProcessFolder folder;
    return folder.Path();
}

std::u16string FilePath(const char16_t* name) {
    return Folder() + name;
}

bool ReadAll(const std::u16string& path, std::string* bytes) {
    platform::File file;
    if (file.Open(path, platform::Access::Read, platform::kShareRead,
                  platform::Disposition::OpenExisting) != 0)
        return false;
    bytes->clear();
    char buffer[4096];
    uint32_t nRead = 0;
    do {
        if (file.Read(buffer, sizeof buffer, &nRead) != 0)
            return false;
        bytes->append(buffer, nRead);
    } while (nRead != 0);
    return true;
}

void WriteAll(const std::u16string& path, std::string_view bytes) {
    platform::File file;
    if (file.Open(path, platform::Access::ReadWrite, platform::kShareNone,
                  platform::Disposition::CreateAlways) == 0)
        file.WriteAll(bytes.data(), bytes.size());
}

// An extraction into `path`: the file is there exactly when the call
// succeeded; it is removed again.
// With pBytes, the bytes of a file written are read into it first.
void Extracted(DWORD dwRet, const std::u16string& path, bool bMustFail,
               std::string* pBytes = nullptr) {
    const bool bThere = platform::PathExists(path);
    if (bMustFail)
        Check(dwRet != 0, "an extraction beyond the count succeeded");
    if (dwRet != 0)
        Check(!bThere, "a refused extraction left a file");
    else
        Check(bThere, "an extraction succeeded without a file");
    if (dwRet == 0 && pBytes != nullptr)
        Check(ReadAll(path, pBytes), "an extracted file cannot be read");
    platform::DeleteFile(path);
}

struct Totals {
    DWORD nMessages = 0;
    uint64_t nAttachments = 0;
    uint64_t nBodies = 0;
    // The extracted bytes of every attachment, per message (empty when the
    // extraction was refused, and for a forwarded mail).
    std::vector<std::vector<std::string>> arrayContent;
};

// A list of one message: every position of [-1, count] read by `get`, which
// must fail beyond the count.
template <class Get>
void List(DWORD nCount, Get&& get) {
    for (int64_t i = -1; i <= int64_t{nCount}; ++i) {
        const size_t n = get(static_cast<int32_t>(i));
        if (i < 0 || i == int64_t{nCount})
            Check(n == std::u16string::npos, "a position beyond a list gave a text");
    }
}

// Every getter of message m; bBeyond when m names no message. With bFiles,
// every part is also written to a file.
void QueryMessage(IMimeMessage& mail, DWORD m, bool bBeyond, bool bFiles, Totals* totals) {
    const DWORD nAttachments = mail.GetAttachmentCount(m);
    const DWORD nContents = mail.GetContentsCount(m);
    const DWORD nReceivers = mail.GetReceiverCount(m);
    const DWORD nFrom = mail.GetFromCount(m);
    const DWORD nReplyTo = mail.GetReplyToCount(m);
    const DWORD nBodies = mail.GetBodyCount(m);
    if (bBeyond) {
        Check(nAttachments == 0 && nContents == 0 && nReceivers == 0 && nFrom == 0 &&
                  nReplyTo == 0 && nBodies == 0,
              "a message beyond the count has a count");
    } else {
        totals->nAttachments += nAttachments;
        totals->nBodies += nBodies;
    }
    List(nAttachments, [&](int32_t i) {
        const size_t n = Length(mail.GetAttachmentName(i, m));
        const bool bMessage = mail.IsMessageAttachment(i, m) != 0;
        if (i < 0 || static_cast<DWORD>(i) >= nAttachments)
            Check(!bMessage, "a position beyond the attachments is a message");
        Check((Length(mail.GetAttachmentContentType(i, m)) == std::u16string::npos) ==
                  (Length(mail.GetAttachmentContentSubType(i, m)) == std::u16string::npos),
              "an attachment has a type without a subtype");
        return n;
    });
    List(nContents, [&](int32_t i) {
        Length(mail.GetContentsSubType(i, m));
        return Length(mail.GetContentsType(i, m));
    });
    List(nReceivers, [&](int32_t i) {
        Length(mail.GetReceiverName(i, m));
        return Length(mail.GetReceiverAddress(i, m));
    });
    List(nFrom, [&](int32_t i) {
        Length(mail.GetFromName(i, m));
        return Length(mail.GetFromAddress(i, m));
    });
    List(nReplyTo, [&](int32_t i) {
        Length(mail.GetReplyToName(i, m));
        return Length(mail.GetReplyToAddress(i, m));
    });
    List(nBodies, [&](int32_t i) { return Length(mail.GetBodyMessage(i, m)); });

    const size_t nSingles[] = {
        Length(mail.GetSenderAddress(m)),    Length(mail.GetSenderName(m)),
        Length(mail.GetSubject(m)),          Length(mail.GetDateString(m)),
        Length(mail.GetCharset(m)),          Length(mail.GetTransferEncoding(m)),
        Length(mail.GetFirstBodyMessage(m)),
    };
    const int64_t nDate = mail.GetDate(m);
    for (const char16_t* szField :
         {u"Subject", u"From", u"To", u"Content-Type", u"Received", u"X-Unknown", u""}) {
        const size_t n = Length(mail.GetHeaderValue(Host(szField), m));
        if (bBeyond)
            Check(n == std::u16string::npos, "a message beyond the count has a header value");
    }
    if (bBeyond) {
        for (size_t n : nSingles)
            Check(n == std::u16string::npos, "a message beyond the count has a text");
        Check(nDate == 0, "a message beyond the count has a date");
    }

    if (!bFiles)
        return;
    const std::u16string path = FilePath(u"part.bin");
    std::vector<std::string> arrayContent;
    for (int64_t i = -1; i <= int64_t{nAttachments}; ++i) {
        const bool bMustFail = bBeyond || i < 0 || i == int64_t{nAttachments};
        DWORD bMessage = 0;
        Extracted(mail.GetAttachmentFile(static_cast<int32_t>(i), Host(path), &bMessage, m), path,
                  bMustFail);
        std::string strBytes;
        Extracted(mail.GetAttachmentFile(static_cast<int32_t>(i), Host(path), m), path, bMustFail,
                  &strBytes);
        // A forwarded mail's bytes change with every edit inside it; its own
        // attachments stand for it.
        if (!bMustFail && mail.IsMessageAttachment(static_cast<int32_t>(i), m) != 0)
            strBytes.clear();
        if (!bMustFail)
            arrayContent.push_back(std::move(strBytes));
    }
    if (!bBeyond)
        totals->arrayContent.push_back(std::move(arrayContent));
    for (int64_t i = -1; i <= int64_t{nBodies}; ++i)
        Extracted(mail.GetBodyFile(static_cast<int32_t>(i), Host(path), m), path,
                  bBeyond || i < 0 || i == int64_t{nBodies});
    Extracted(mail.GetHeaderFile(Host(path), m), path, bBeyond);
}

Totals QueryAll(IMimeMessage& mail, bool bFiles) {
    Totals totals;
    totals.nMessages = mail.GetMailCount();
    for (DWORD m = 0; m <= totals.nMessages; ++m)
        QueryMessage(mail, m, m == totals.nMessages, bFiles, &totals);
    QueryMessage(mail, 0xFFFFFFFFu, true, false, &totals);
    Check(mail.Reserved() == 0, "Reserved is not 0");
    return totals;
}

bool HasUuencodeMark(std::string_view strMail) {
    if (strMail.find("begin ") != std::string_view::npos)
        return true;
    for (size_t i = 0; i + 1 < strMail.size(); ++i)
        if ((strMail[i] == 'u' || strMail[i] == 'U') &&
            (strMail[i + 1] == 'u' || strMail[i + 1] == 'U'))
            return true;
    return false;
}

bool HasIso2022JpMark(std::string_view strMail) {
    for (size_t i = 0; i + 4 <= strMail.size(); ++i)
        if (strMail.compare(i, 4, "2022") == 0 || strMail[i] == '\x1b')
            return true;
    return strMail.find('\x1b') != std::string_view::npos;
}

// What a replaced attachment holds afterwards.
constexpr std::string_view kReplacement = "The scanner took this file out.\r\n";

struct Edits {
    uint64_t nRemoved = 0;  // distinct attachments scheduled for removal
    // Attachments an edit may rightly add: a replaced part becomes a leaf,
    // and a notice makes a single-part message multipart, which files its old
    // body (with its Content-Disposition) as a part of its own.
    uint64_t nMayAdd = 0;
    // A body text copied into a notice takes its uuencoded lines along, and
    // the next parse rightly makes files of them.
    bool bCopiedText = false;
    bool bNotice = false;                   // a notice was added, which may file the old body anew
    std::vector<std::string> arrayRemoved;  // the bytes of the removed attachments
    bool bTagged = false;                   // the outer message's subject holds the tag
    std::u16string strTag;
};

void MakeEdits(IMimeMessage& mail, const Control& control, std::string_view strMail,
               const Totals& before, Edits* edits) {
    const DWORD nMessages = mail.GetMailCount();
    const std::u16string path = FilePath(u"part.bin");

    // Removals: attachment i of message m when bit (i + 3m) mod 8 of the mask is set.
    for (DWORD m = 0; m <= nMessages; ++m) {
        const DWORD nAttachments = mail.GetAttachmentCount(m);
        for (DWORD i = 0; i <= nAttachments; ++i) {
            if ((control.DeleteMask() >> ((i + 3 * m) & 7) & 1) == 0)
                continue;
            const DWORD dwRet = mail.DeleteAttachment(i, static_cast<int32_t>(m));
            if (m == nMessages) {
                Check(dwRet == PELLORI_ERROR_BAD_ARGUMENTS, "a removal beyond the messages");
                continue;
            }
            if (i == nAttachments) {
                Check(dwRet == 0, "a removal beyond the attachments was scheduled");
                continue;
            }
            Check(dwRet == 1, "the removal of an attachment was refused");
            // Scheduled once, however often it is asked for.
            Check(mail.DeleteAttachment(i, static_cast<int32_t>(m)) == 1,
                  "a removal asked for twice was refused");
            ++edits->nRemoved;
            if (m < before.arrayContent.size() && i < before.arrayContent[m].size() &&
                !before.arrayContent[m][i].empty())
                edits->arrayRemoved.push_back(before.arrayContent[m][i]);
            DWORD bMessage = 0;
            Extracted(mail.GetAttachmentFile(static_cast<int32_t>(i), Host(path), &bMessage, m),
                      path, true);
        }
    }

    const DWORD m = control.TargetMail() % (nMessages + 1);
    if (control.Replace() && mail.GetAttachmentCount(m) > 0) {
        const int32_t i = static_cast<int32_t>(control.ReplaceIndex() % mail.GetAttachmentCount(m));
        std::u16string strName = Copy(mail.GetAttachmentName(i, m));
        if (strName.empty())
            strName = u"Unknown";
        const std::string_view kNew = kReplacement;
        const std::u16string strNewName = u"removed-\u00e9\u30d5.txt";
        DWORD dwRet = 0;
        if (control.ReplaceFromFile()) {
            const std::u16string source = FilePath(u"replacement.bin");
            WriteAll(source, kNew);
            dwRet =
                mail.ReplaceAttachmentFile(i, Host(source), Host(strName), static_cast<int32_t>(m));
            platform::DeleteFile(source);
        } else if (control.ReplaceThroughData()) {
            dwRet = mail.ReplaceAttachmentData(i, kNew.data(), kNew.size(), Host(strName),
                                               static_cast<int32_t>(m));
        } else {
            dwRet = mail.ReplaceAttachmentFromBuffer(
                i, kNew.data(), kNew.size(), Host(strName),
                control.ReplaceNewName() ? Host(strNewName) : nullptr, static_cast<int32_t>(m));
        }
        Check(dwRet == 1, "a replacement of an attachment was refused");
        ++edits->nMayAdd;
    }

    if (control.Tag()) {
        static const char16_t* const kTags[] = {u"[Virus Infected]", u"[SPAM]", u"[PHISHING]", u""};
        const DWORD dwRet = mail.TagSubjectByKind(control.TagKind(), m);
        if (m == 0 && nMessages > 0 && dwRet == 1 && control.TagKind() < 3) {
            edits->strTag = kTags[control.TagKind()];
            edits->bTagged = true;
            Check(Copy(mail.GetSubject(0)).find(edits->strTag) != std::u16string::npos,
                  "a tagged subject does not hold its tag");
        }
    }
    if (control.Prepend())
        mail.PrependSubject(Host(u"[SPAM] "), static_cast<int32_t>(m));
    bool bNotice = false;
    if (control.Warning()) {
        const std::u16string strWarning =
            control.WarningWithEquals() ? u"=A part of this mail was removed." : u"Removed: 1";
        bNotice |=
            mail.AddWarningBodyPart(Host(strWarning), static_cast<int32_t>(strWarning.size()),
                                    static_cast<int32_t>(m)) == 1;
    }
    // A notice made of the mail's own bytes, so that it holds the mail's
    // boundaries; without uuencode begin lines, which would rightly become
    // attachments of their own.
    std::string strSlice(strMail.substr(strMail.size() * control.SliceSixteenth() / 16, 2048));
    for (char& c : strSlice)
        if (c == 'b')
            c = 'B';
    if (control.SetBody() && !strSlice.empty())
        bNotice |= mail.SetBodyMessage(strSlice.data(), static_cast<int32_t>(strSlice.size()),
                                       static_cast<int32_t>(m)) == 1;
    if (control.AddBody()) {
        const std::u16string strNotice = u"\r\n-- \r\nScanned.";
        const bool bAdded =
            mail.AddBodyMessage(Host(strNotice), static_cast<int32_t>(strNotice.size()),
                                static_cast<int32_t>(m)) == 1;
        bNotice |= bAdded;
        edits->bCopiedText |= bAdded && HasUuencodeMark(strMail);
    }
    if (bNotice) {
        ++edits->nMayAdd;
        edits->bNotice = true;
    }
}

struct ReleaseObject {
    void operator()(CMimeMessage* obj) const { obj->Release(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    uint32_t word = 0;
    if (input.size() >= 4) {
        for (int i = 0; i < 4; ++i)
            word |= uint32_t{static_cast<unsigned char>(input[input.size() - 4 + i])} << (8 * i);
        input.remove_suffix(4);
    }
    const Control control(word);
    g_trace = Trace();
    g_trace.word = word;
    const int nDepth = control.OpenDepth() ? 5 : mime::kDefaultMaxDepth;
    mime::setMaxDepth(nDepth);

    std::unique_ptr<CMimeMessage, ReleaseObject> pObject(CMimeMessage::Create());
    if (pObject == nullptr)
        return 0;
    IMimeMessage& mail = *pObject;
    Check(mail.SetBuffer(input.data(), static_cast<DWORD>(input.size())) == 0, "SetBuffer failed");
    const DWORD dwParse = mail.ParseBuffer();
    if (dwParse == 0)
        Check(filing_invariant::Violation(*pObject).empty(), "a leaf is not filed exactly once");

    std::string strContent;
    const char* pBuffer = nullptr;
    DWORD nLength = 0;
    if (mail.GetBuffer(&pBuffer, &nLength) == 0)
        strContent.assign(pBuffer, nLength);
    const mime::Message* pTree = Peer::Tree(*pObject);
    const bool bTree = pTree != nullptr;
    const std::string strParsed(bTree ? pTree->getString() : std::string_view());

    const Totals before = QueryAll(mail, true);
    g_trace.counts[0] = before.nMessages;
    g_trace.counts[1] = before.nAttachments;
    g_trace.counts[2] = before.nBodies;
    {
        const std::string strWord(input.substr(0, 256));
        const PELLORI_WCHAR* pResult = nullptr;
        DWORD nResult = 0;
        if (mail.DecodeWord(strWord.c_str(), static_cast<int32_t>(strWord.size()), &pResult,
                            &nResult) == 0)
            Length(pResult);
    }

    Edits edits;
    if (control.Edits())
        MakeEdits(mail, control, input, before, &edits);

    const std::u16string savedPath = FilePath(u"saved.eml");
    const DWORD dwSave = mail.SaveAs(Host(savedPath));
    std::string strSaved;
    if (!bTree) {
        Check(dwSave == PELLORI_ERROR_ACCESS_DENIED, "a save without a tree was not refused");
        return 0;
    }
    if (dwSave == PELLORI_ERROR_INVALID_DATA) {
        // Refused: a rebuilt body would read back as other parts. Nothing
        // may have been written, then or at a second try.
        Check(control.Edits(), "a save without edits was refused");
        Check(!ReadAll(savedPath, &strSaved), "a refused save wrote the file");
        Check(mail.SaveAs(Host(savedPath)) == dwSave && !ReadAll(savedPath, &strSaved),
              "a second save of a refused mail has another result");
        return 0;
    }
    Check(dwSave == 0 || (dwSave == PELLORI_ERROR_CAN_NOT_COMPLETE && edits.nRemoved > 0),
          "the save failed");
    Check(ReadAll(savedPath, &strSaved), "the saved file cannot be read");
    g_trace.pSaved = &strSaved;
    if (!control.Edits()) {
        Check(strSaved == strParsed, "a save without edits differs from the parsed tree");
        if (!HasUuencodeMark(strContent))
            Check(strSaved == strContent, "a save without edits differs from the mail");
    }
    {
        const DWORD dwAgain = mail.SaveAs(Host(savedPath));
        std::string strAgain;
        Check(dwAgain == dwSave, "a second save has another result");
        Check(ReadAll(savedPath, &strAgain) && strAgain == strSaved,
              "a second save writes other bytes");
    }

    if (dwParse == 0 && before.nMessages > 0) {
        std::unique_ptr<CMimeMessage, ReleaseObject> pAgain(CMimeMessage::Create());
        if (pAgain != nullptr) {
            IMimeMessage& again = *pAgain;
            DWORD dwReparse = 0;
            if (nDepth == 5) {
                dwReparse = again.Open(Host(savedPath));
            } else {
                again.SetBuffer(strSaved.data(), static_cast<DWORD>(strSaved.size()));
                dwReparse = again.ParseBuffer();
            }
            Check(dwReparse == 0, "the saved mail does not parse");
            Check(filing_invariant::Violation(*pAgain).empty(),
                  "a leaf of the saved mail is not filed exactly once");
            const Totals after = QueryAll(again, true);
            g_trace.counts[3] = after.nMessages;
            g_trace.counts[4] = after.nAttachments;
            g_trace.counts[5] = after.nBodies;
            // A body whose every part was taken out is written as its close
            // delimiter alone, which the next parse reads as one empty part
            // (in a digest, an empty forwarded mail).
            Check(after.nMessages >= 1 && after.nMessages <= before.nMessages + edits.nRemoved,
                  "the saved mail has more messages");
            // Such a body, when its type was written twice, reads by its other
            // type as a file of its own: one more attachment, none of the
            // removed ones.
            Check(edits.bCopiedText || after.nAttachments <= before.nAttachments + edits.nMayAdd,
                  "the saved mail has more attachments");
            // No removed file is in the saved mail, unless the mail held it
            // once more.
            if (dwSave == 0 && !edits.bCopiedText) {
                const auto Occurrences = [](const std::vector<std::vector<std::string>>& array,
                                            const std::string& strBytes) {
                    uint64_t n = 0;
                    for (const auto& arrayContent : array)
                        for (const std::string& strOther : arrayContent)
                            n += strOther == strBytes ? 1 : 0;
                    return n;
                };
                for (const std::string& strRemoved : edits.arrayRemoved)
                    Check(Occurrences(after.arrayContent, strRemoved) +
                                  Occurrences({edits.arrayRemoved}, strRemoved) <=
                              Occurrences(before.arrayContent, strRemoved) + edits.nMayAdd,
                          "a removed attachment is still in the saved mail");
            }
            // Nor any file the scan was not given: every attachment of the
            // saved mail was one before, or holds the replacement, or is a
            // body that its removals emptied (its text a close delimiter).
            if (!edits.bCopiedText && !edits.bNotice) {
                std::vector<std::string> arrayLeft;
                for (const auto& arrayContent : before.arrayContent)
                    arrayLeft.insert(arrayLeft.end(), arrayContent.begin(), arrayContent.end());
                for (const auto& arrayContent : after.arrayContent)
                    for (const std::string& strBytes : arrayContent) {
                        if (strBytes.empty() || strBytes == kReplacement ||
                            strBytes.compare(0, 2, "--") == 0)
                            continue;
                        const auto it = std::find(arrayLeft.begin(), arrayLeft.end(), strBytes);
                        Check(it != arrayLeft.end(),
                              "the saved mail holds an attachment the scan was not given");
                        arrayLeft.erase(it);
                    }
            }
            if (!control.Edits())
                Check(after.nMessages == before.nMessages &&
                          after.nAttachments == before.nAttachments,
                      "the saved mail has another structure");
            // A subject read as ISO-2022-JP (its message's text is) is the
            // conversion of the whole raw field, empty when that fails.
            if (edits.bTagged && !HasIso2022JpMark(strContent))
                Check(Copy(again.GetSubject(0)).find(edits.strTag) != std::u16string::npos,
                      "the saved subject lost its tag");
        }
    }
    platform::DeleteFile(savedPath);
    g_trace.pSaved = nullptr;
    return 0;
}
