#include "MailReport.h"

#include <cstdio>

#include "HostLibrary.h"
#include "ToolText.h"

namespace tool {

namespace {

using DWORD = PELLORI_DWORD;

LibraryText Text(const PELLORI_WCHAR* text) {
    if (text == nullptr)
        return std::nullopt;
    return FromLibrary(text);
}

std::vector<Mailbox> Mailboxes(IMimeMessage* obj, DWORD count,
                               const PELLORI_WCHAR* (IMimeMessage::*name)(int32_t, DWORD),
                               const PELLORI_WCHAR* (IMimeMessage::*address)(int32_t, DWORD),
                               DWORD mail) {
    std::vector<Mailbox> boxes;
    for (DWORD i = 0; i < count; ++i)
        boxes.push_back(Mailbox{Text((obj->*name)(int32_t(i), mail)),
                                Text((obj->*address)(int32_t(i), mail))});
    return boxes;
}

constexpr size_t kFirstLineLimit = 80;

BodyReport Body(const PELLORI_WCHAR* text) {
    BodyReport body;
    if (text == nullptr)
        return body;
    body.present = true;
    const std::u16string whole = FromLibrary(text);
    body.characters = whole.size();
    size_t start = 0;
    // The first line that says something: a body often starts with an empty one.
    while (start < whole.size() && (whole[start] == u'\r' || whole[start] == u'\n')) ++start;
    size_t end = whole.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos)
        end = whole.size();
    body.firstLine = whole.substr(start, end - start);
    if (body.firstLine.size() > kFirstLineLimit) {
        size_t keep = kFirstLineLimit;
        if (body.firstLine[keep - 1] >= 0xD800 && body.firstLine[keep - 1] <= 0xDBFF)
            --keep;  // never half a surrogate pair
        body.firstLine.resize(keep);
        body.cut = true;
    }
    return body;
}

MessageReport Message(Session& session, IMimeMessage* obj, DWORD mail) {
    MessageReport m;
    m.subject = Text(obj->GetSubject(mail));
    m.from = Mailboxes(obj, obj->GetFromCount(mail), &IMimeMessage::GetFromName,
                       &IMimeMessage::GetFromAddress, mail);
    m.receivers = Mailboxes(obj, obj->GetReceiverCount(mail), &IMimeMessage::GetReceiverName,
                            &IMimeMessage::GetReceiverAddress, mail);
    m.sender = Mailbox{Text(obj->GetSenderName(mail)), Text(obj->GetSenderAddress(mail))};
    m.replyTo = Mailboxes(obj, obj->GetReplyToCount(mail), &IMimeMessage::GetReplyToName,
                          &IMimeMessage::GetReplyToAddress, mail);
    m.date = obj->GetDate(mail);
    m.dateText = Text(obj->GetDateString(mail));
    m.charset = Text(obj->GetCharset(mail));
    m.transferEncoding = Text(obj->GetTransferEncoding(mail));

    const DWORD parts = obj->GetContentsCount(mail);
    for (DWORD i = 0; i < parts; ++i)
        m.parts.push_back(PartReport{Text(obj->GetContentsType(int32_t(i), mail)),
                                     Text(obj->GetContentsSubType(int32_t(i), mail))});

    const DWORD attachments = obj->GetAttachmentCount(mail);
    const std::u16string scratch = session.ScratchFile(u"part");
    std::vector<PELLORI_WCHAR> scratchPath(scratch.begin(), scratch.end());
    scratchPath.push_back(0);
    for (DWORD i = 0; i < attachments; ++i) {
        AttachmentReport a;
        a.name = Text(obj->GetAttachmentName(int32_t(i), mail));
        a.type = Text(obj->GetAttachmentContentType(int32_t(i), mail));
        a.subtype = Text(obj->GetAttachmentContentSubType(int32_t(i), mail));
        a.holdsMessage = obj->IsMessageAttachment(int32_t(i), mail) != 0;
        // The decoded size is what the scanner gets: the part written out.
        a.writeResult = obj->GetAttachmentFile(int32_t(i), scratchPath.data(), mail);
        if (a.writeResult == 0)
            a.size = FileSize(scratch);
        RemoveFile(scratch);
        m.attachments.push_back(std::move(a));
    }

    const DWORD bodies = obj->GetBodyCount(mail);
    for (DWORD i = 0; i < bodies; ++i) m.bodies.push_back(Body(obj->GetBodyMessage(int32_t(i), mail)));
    return m;
}

}  // namespace

MailReport ReadMail(Session& session, IMimeMessage* obj, const std::u16string& path,
                    const std::string& input) {
    MailReport report;
    report.path = path;
    report.repairsAsked = session.LogsRepairs();
    session.TakeRepairs();  // nothing of an earlier mail
    report.result = session.OpenMail(obj, path, input);
    if (report.result == 0) {
        const DWORD count = obj->GetMailCount();
        for (DWORD mail = 0; mail < count; ++mail)
            report.messages.push_back(Message(session, obj, mail));
    }
    report.repairs = session.TakeRepairs();
    obj->Close();
    return report;
}

std::string IsoDate(int64_t seconds) {
    // Days since 1970 to a civil date (the proleptic Gregorian calendar).
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return text;
}

}  // namespace tool
