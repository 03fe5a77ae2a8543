// pellori dump MAIL: the structure dump the golden tests compare byte for
// byte. It shows what a host with the present settings sees (no conversion
// library unless the registry names one), and its format stays as it is.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "Errors.h"
#include "HostLibrary.h"
#include "ToolText.h"
#include "pellori/Pellori.h"

namespace tool {

namespace {

using DWORD = PELLORI_DWORD;

// A text the library returned, quoted, with control characters escaped;
// "(none)" when it returned none.
std::string Show(const PELLORI_WCHAR* text) {
    if (text == nullptr)
        return "(none)";
    std::u16string wide;
    for (const PELLORI_WCHAR* c = text; *c != 0; ++c) wide.push_back(static_cast<char16_t>(*c));
    std::string shown = "\"";
    for (const char c : tool::Utf8(wide)) {
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '"' || c == '\\') {
            shown += '\\';
            shown += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            // Other control characters (an escape sequence left undecoded)
            // would act on the terminal or hide in a diff.
            static const char kHex[] = "0123456789abcdef";
            shown += "\\x";
            const unsigned char byte = static_cast<unsigned char>(c);
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown + "\"";
}

// The first `limit` characters of a text, for body previews.
std::string Preview(const PELLORI_WCHAR* text, size_t limit) {
    if (text == nullptr)
        return Show(text);
    std::vector<PELLORI_WCHAR> cut;
    for (const PELLORI_WCHAR* c = text; *c != 0 && cut.size() < limit; ++c) cut.push_back(*c);
    const bool longer = text[cut.size()] != 0;
    cut.push_back(0);
    return Show(cut.data()) + (longer ? "..." : "");
}

// "[i] ", built piece by piece (GCC 12 misreads "[" + std::string at -O2).
std::string Item(DWORD i) {
    std::string item("[");
    item += std::to_string(i);
    item += "] ";
    return item;
}

std::string Line(const std::string& indent, const std::string& text) {
    return indent + text + "\n";
}

std::string Mailboxes(IMimeMessage* obj, const char* label, DWORD count,
                      const PELLORI_WCHAR* (IMimeMessage::*name)(int32_t, DWORD),
                      const PELLORI_WCHAR* (IMimeMessage::*address)(int32_t, DWORD), DWORD mail) {
    std::string out = Line("  ", std::string(label) + ": " + std::to_string(count));
    for (DWORD i = 0; i < count; ++i)
        out += Line("    ", Item(i) + Show((obj->*name)(int32_t(i), mail)) + " " +
                                Show((obj->*address)(int32_t(i), mail)));
    return out;
}

std::string DumpMessage(IMimeMessage* obj, DWORD mail) {
    std::string out = Line("", "message " + std::to_string(mail));
    out += Line("  ", "subject: " + Show(obj->GetSubject(mail)));
    out += Line("  ", "date: " + Show(obj->GetDateString(mail)) + " (" +
                          std::to_string(obj->GetDate(mail)) + ")");
    out += Line("  ", "sender: " + Show(obj->GetSenderName(mail)) + " " +
                          Show(obj->GetSenderAddress(mail)));
    out += Mailboxes(obj, "from", obj->GetFromCount(mail), &IMimeMessage::GetFromName,
                     &IMimeMessage::GetFromAddress, mail);
    out += Mailboxes(obj, "receivers", obj->GetReceiverCount(mail), &IMimeMessage::GetReceiverName,
                     &IMimeMessage::GetReceiverAddress, mail);
    out += Mailboxes(obj, "reply-to", obj->GetReplyToCount(mail), &IMimeMessage::GetReplyToName,
                     &IMimeMessage::GetReplyToAddress, mail);
    out += Line("  ", "charset: " + Show(obj->GetCharset(mail)) +
                          ", transfer encoding: " + Show(obj->GetTransferEncoding(mail)));

    const DWORD parts = obj->GetContentsCount(mail);
    out += Line("  ", "parts: " + std::to_string(parts));
    for (DWORD i = 0; i < parts; ++i)
        out += Line("    ", Item(i) + Show(obj->GetContentsType(int32_t(i), mail)) + "/" +
                                Show(obj->GetContentsSubType(int32_t(i), mail)));

    const DWORD bodies = obj->GetBodyCount(mail);
    out += Line("  ", "text bodies: " + std::to_string(bodies));
    for (DWORD i = 0; i < bodies; ++i)
        out += Line("    ", Item(i) + Preview(obj->GetBodyMessage(int32_t(i), mail), 60));

    const DWORD attachments = obj->GetAttachmentCount(mail);
    out += Line("  ", "attachments: " + std::to_string(attachments));
    for (DWORD i = 0; i < attachments; ++i)
        out += Line("    ", Item(i) + Show(obj->GetAttachmentName(int32_t(i), mail)) + " " +
                                Show(obj->GetAttachmentContentType(int32_t(i), mail)) + "/" +
                                Show(obj->GetAttachmentContentSubType(int32_t(i), mail)) +
                                (obj->IsMessageAttachment(int32_t(i), mail) ? " (message)" : ""));
    return out;
}

// The mail's file name without its folder: the dump of a mail reads the same
// from any folder and in both builds (wine hands the tool "Z:\\..." paths).
std::u16string FileName(const std::u16string& path) {
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

int DumpMail(PELLORI_CREATE_MIME_MESSAGE create, const std::u16string& path) {
    IMimeMessage* obj = create();
    if (obj == nullptr) {
        std::fprintf(stderr, "pellori: no memory for a message object\n");
        return 1;
    }
    std::vector<PELLORI_WCHAR> widePath(path.begin(), path.end());
    widePath.push_back(0);
    const DWORD result = obj->Open(widePath.data());
    if (result != 0) {
        std::fprintf(stderr, "pellori: cannot open %s: error %lu\n", tool::Utf8(path).c_str(),
                     static_cast<unsigned long>(result));
        obj->Release();
        return 1;
    }
    const DWORD count = obj->GetMailCount();
    std::string out = Line("", "mail: " + tool::Utf8(FileName(path)));
    out += Line("", "messages: " + std::to_string(count));
    for (DWORD mail = 0; mail < count; ++mail) out += DumpMessage(obj, mail);
    tool::WriteOut(out);
    obj->Close();
    obj->Release();
    return 0;
}

}  // namespace

int Dump(const Words& words) {
    if (words.size() != 1)
        return UsageError(u"dump", "dump takes one mail");
    std::string error;
    PELLORI_CREATE_MIME_MESSAGE create = LoadPellori(&error);
    if (create == nullptr) {
        std::fprintf(stderr, "pellori: cannot load the library: %s\n", error.c_str());
        return 1;
    }
    return DumpMail(create, words[0]);
}

}  // namespace tool
