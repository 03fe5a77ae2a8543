// pellori inspect MAIL|FOLDER|- ...: what a host sees of each mail, for
// people or (--json) as one JSON document per mail.
#include <cstdio>

#include "Commands.h"
#include "Errors.h"
#include "HostLibrary.h"
#include "MailFailure.h"
#include "MailReport.h"
#include "Session.h"
#include "ToolText.h"

namespace tool {

namespace {

// ------------------------------------------------------------ for people

std::string Shown(const LibraryText& text) {
    return text ? Quoted(*text) : std::string("(none)");
}

// A media type as "type/subtype", escaped.
std::string TypeShown(const LibraryText& type, const LibraryText& subtype) {
    return (type ? Escaped(*type) : std::string("(none)")) + "/" +
           (subtype ? Escaped(*subtype) : std::string("(none)"));
}

std::string MailboxShown(const Mailbox& box) {
    std::string shown;
    if (box.name && !box.name->empty())
        shown = Quoted(*box.name) + " ";
    return shown + "<" + (box.address ? Escaped(*box.address) : std::string("(none)")) + ">";
}

void MailboxLines(const char* label, const std::vector<Mailbox>& boxes, std::string* out) {
    std::string line = std::string("  ") + label;
    line.resize(16, ' ');
    if (boxes.empty()) {
        *out += line + "(none)\n";
        return;
    }
    for (size_t i = 0; i < boxes.size(); ++i)
        *out += (i == 0 ? line : std::string(16, ' ')) + MailboxShown(boxes[i]) + "\n";
}

std::string Field(const char* label, const std::string& value) {
    std::string line = std::string("  ") + label;
    line.resize(16, ' ');
    return line + value + "\n";
}

std::string Human(const MailReport& report) {
    std::string out = "mail '" + ShownPath(report.path) + "': " +
                      std::to_string(report.messages.size()) +
                      (report.messages.size() == 1 ? " message\n" : " messages\n");
    for (size_t index = 0; index < report.messages.size(); ++index) {
        const MessageReport& m = report.messages[index];
        out += "message " + std::to_string(index) + "\n";
        out += Field("subject:", Shown(m.subject));
        MailboxLines("from:", m.from, &out);
        MailboxLines("to/cc:", m.receivers, &out);
        const bool sender = (m.sender.address && !m.sender.address->empty()) ||
                            (m.sender.name && !m.sender.name->empty());
        out += Field("sender:", sender ? MailboxShown(m.sender) : std::string("(none)"));
        MailboxLines("reply-to:", m.replyTo, &out);
        out += Field("date:", (m.date != 0 ? IsoDate(m.date) : std::string("(none)")) + "  " +
                                  Shown(m.dateText));
        out += Field("charset:", Shown(m.charset));
        out += Field("encoding:", Shown(m.transferEncoding));
        out += Field("parts:", std::to_string(m.parts.size()));
        for (size_t i = 0; i < m.parts.size(); ++i)
            out += "    [" + std::to_string(i) + "] " +
                   TypeShown(m.parts[i].type, m.parts[i].subtype) + "\n";
        out += Field("attachments:", std::to_string(m.attachments.size()));
        for (size_t i = 0; i < m.attachments.size(); ++i) {
            const AttachmentReport& a = m.attachments[i];
            out += "    [" + std::to_string(i) + "] " + Shown(a.name) + "  " +
                   TypeShown(a.type, a.subtype) + "  " +
                   (a.size >= 0 ? std::to_string(a.size) + " bytes"
                                : "cannot be written (" + CodeText(a.writeResult) + ")") +
                   (a.holdsMessage ? "  holds a mail" : "") + "\n";
        }
        out += Field("text bodies:", std::to_string(m.bodies.size()));
        for (size_t i = 0; i < m.bodies.size(); ++i) {
            const BodyReport& b = m.bodies[i];
            out += "    [" + std::to_string(i) + "] ";
            out += b.present ? std::to_string(b.characters) + " characters  " +
                                   Quoted(b.firstLine) + (b.cut ? "..." : "")
                             : std::string("(none)");
            out += "\n";
        }
    }
    if (report.repairsAsked) {
        out += "repairs: " + std::to_string(report.repairs.size()) + "\n";
        for (const Session::Repair& r : report.repairs)
            out += r.kind.empty() ? "  and " + std::to_string(r.more) + " more\n"
                                  : "  " + r.kind + " at byte " + std::to_string(r.offset) + "\n";
    }
    return out;
}

// ------------------------------------------------------------------ JSON

std::string Json(const LibraryText& text) {
    return text ? JsonString(*text) : std::string("null");
}

std::string JsonMailbox(const Mailbox& box) {
    return "{\"name\": " + Json(box.name) + ", \"address\": " + Json(box.address) + "}";
}

std::string JsonMailboxes(const std::vector<Mailbox>& boxes, const std::string& indent) {
    if (boxes.empty())
        return "[]";
    std::string out = "[";
    for (size_t i = 0; i < boxes.size(); ++i)
        out += (i ? ",\n" : "\n") + indent + "  " + JsonMailbox(boxes[i]);
    return out + "\n" + indent + "]";
}

std::string JsonMessage(const MessageReport& m, size_t index) {
    const std::string in = "      ";  // fields of a message
    std::string out = "    {\n";
    out += in + "\"index\": " + std::to_string(index) + ",\n";
    out += in + "\"subject\": " + Json(m.subject) + ",\n";
    out += in + "\"from\": " + JsonMailboxes(m.from, in) + ",\n";
    out += in + "\"to_cc\": " + JsonMailboxes(m.receivers, in) + ",\n";
    out += in + "\"sender\": " + JsonMailbox(m.sender) + ",\n";
    out += in + "\"reply_to\": " + JsonMailboxes(m.replyTo, in) + ",\n";
    out += in + "\"date\": " + (m.date != 0 ? "\"" + IsoDate(m.date) + "\"" : "null") + ",\n";
    out += in + "\"date_text\": " + Json(m.dateText) + ",\n";
    out += in + "\"charset\": " + Json(m.charset) + ",\n";
    out += in + "\"transfer_encoding\": " + Json(m.transferEncoding) + ",\n";
    out += in + "\"parts\": [";
    for (size_t i = 0; i < m.parts.size(); ++i)
        out += (i ? ",\n" : "\n") + in + "  {\"position\": " + std::to_string(i) +
               ", \"type\": " + Json(m.parts[i].type) + ", \"subtype\": " +
               Json(m.parts[i].subtype) + "}";
    out += (m.parts.empty() ? "]" : "\n" + in + "]") + ",\n";
    out += in + "\"attachments\": [";
    for (size_t i = 0; i < m.attachments.size(); ++i) {
        const AttachmentReport& a = m.attachments[i];
        out += (i ? ",\n" : "\n") + in + "  {\"position\": " + std::to_string(i) +
               ", \"name\": " + Json(a.name) + ", \"type\": " + Json(a.type) +
               ", \"subtype\": " + Json(a.subtype) +
               ", \"size\": " + (a.size >= 0 ? std::to_string(a.size) : "null") +
               ", \"holds_mail\": " + (a.holdsMessage ? "true" : "false") + "}";
    }
    out += (m.attachments.empty() ? "]" : "\n" + in + "]") + ",\n";
    out += in + "\"text_bodies\": [";
    for (size_t i = 0; i < m.bodies.size(); ++i) {
        const BodyReport& b = m.bodies[i];
        out += (i ? ",\n" : "\n") + in + "  {\"position\": " + std::to_string(i) +
               ", \"characters\": " + (b.present ? std::to_string(b.characters) : "null") +
               ", \"first_line\": " + (b.present ? JsonString(b.firstLine) : "null") +
               ", \"first_line_cut\": " + (b.cut ? "true" : "false") + "}";
    }
    out += (m.bodies.empty() ? "]" : "\n" + in + "]") + "\n";
    return out + "    }";
}

std::string JsonReport(const MailReport& report) {
    std::string out = "{\n";
    out += "  \"file\": " + JsonString(report.path) + ",\n";
    out += "  \"result\": " + std::to_string(report.result) + ",\n";
    out += "  \"error\": " +
           (report.result != 0 ? "\"" + CodeMeaning(report.result) + "\"" : std::string("null")) +
           ",\n";
    out += "  \"messages\": [";
    for (size_t i = 0; i < report.messages.size(); ++i)
        out += (i ? ",\n" : "\n") + JsonMessage(report.messages[i], i);
    out += report.messages.empty() ? "]" : "\n  ]";
    if (report.repairsAsked) {
        out += ",\n  \"repairs\": [";
        uint64_t more = 0;
        bool first = true;
        for (const Session::Repair& r : report.repairs) {
            if (r.kind.empty()) {
                more += r.more;
                continue;
            }
            out += (first ? "\n" : ",\n") + std::string("    {\"kind\": \"") + r.kind +
                   "\", \"offset\": " + std::to_string(r.offset) + "}";
            first = false;
        }
        out += first ? "]" : "\n  ]";
        out += ",\n  \"repairs_not_listed\": " + std::to_string(more);
    }
    return out + "\n}\n";
}

// ------------------------------------------------------------- the walk

// Every file under a folder, sorted, folders walked in place. Hidden
// entries (a leading dot: .git, .gitattributes) are no mails.
void Walk(const std::u16string& folder, std::vector<std::u16string>* files) {
    std::vector<std::u16string> names;
    ListFolder(folder, &names);
    for (const std::u16string& name : names) {
        if (name.empty() || name[0] == u'.')
            continue;
        const std::u16string path = JoinPath(folder, name);
        if (KindOf(path) == PathKind::Folder)
            Walk(path, files);
        else
            files->push_back(path);
    }
}

struct Totals {
    size_t mails = 0;
    size_t messages = 0;
    size_t attachments = 0;
    size_t failures = 0;
};

std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The progress line on a terminal: "[12/340] path", written over itself.
class Progress {
public:
    explicit Progress(size_t total) : m_on(total > 1 && ErrorIsTerminal()), m_total(total) {}
    void Show(size_t done, const std::u16string& path) {
        if (!m_on)
            return;
        std::string line = "[" + std::to_string(done) + "/" + std::to_string(m_total) + "] " +
                           ShownPath(path);
        if (line.size() > 78) {
            // Cut at the start of a character, never inside one.
            size_t cut = 75;
            while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
            line.resize(cut);
            line += "...";
        }
        const size_t width = line.size();
        if (line.size() < m_width)
            line.append(m_width - line.size(), ' ');
        m_width = width;
        WriteError("\r" + line + "\r");
    }
    void Clear() {
        if (m_on && m_width > 0)
            WriteError("\r" + std::string(m_width, ' ') + "\r");
        m_width = 0;
    }

private:
    bool m_on;
    size_t m_total;
    size_t m_width = 0;
};

}  // namespace

int Inspect(const Words& words) {
    bool json = false;
    bool repairs = false;
    std::vector<std::u16string> inputs;
    bool options = true;
    for (const std::u16string& word : words) {
        if (options && word == u"--json") {
            json = true;
        } else if (options && word == u"--repairs") {
            repairs = true;
        } else if (options && word == u"--") {
            options = false;
        } else if (options && word.size() > 1 && word[0] == u'-') {
            return UsageError(u"inspect", "unknown option '" + Escaped(word) + "'");
        } else {
            inputs.push_back(word);
        }
    }
    if (inputs.empty())
        return UsageError(u"inspect", "no mail named");

    // Folders become their files; a name that is neither is tried as a
    // mail, so that its error line says why it cannot be opened.
    std::vector<std::u16string> mails;
    size_t stdinCount = 0;
    for (const std::u16string& input : inputs) {
        if (input == u"-")
            ++stdinCount;
        if (input != u"-" && KindOf(input) == PathKind::Folder)
            Walk(input, &mails);
        else
            mails.push_back(input);
    }
    if (stdinCount > 1)
        return UsageError(u"inspect", "standard input ('-') can be read once only");
    std::string input;
    if (stdinCount == 1 && !ReadStandardInput(&input)) {
        WriteError("pellori: cannot read standard input\n");
        return kExitFailed;
    }

    Session session;
    if (!session.Start(repairs))
        return kExitLibrary;
    Totals totals;
    Progress progress(mails.size());
    for (const std::u16string& path : mails) {
        progress.Show(totals.mails + 1, path);
        IMimeMessage* obj = session.NewMessage();
        if (obj == nullptr)
            return kExitFailed;
        const MailReport report = ReadMail(session, obj, path, input);
        obj->Release();
        ++totals.mails;
        totals.messages += report.messages.size();
        for (const MessageReport& m : report.messages) totals.attachments += m.attachments.size();
        progress.Clear();
        if (report.result != 0) {
            ++totals.failures;
            WriteError(Session::OpenError(path, input, report.result));
        }
        if (json)
            WriteOut(JsonReport(report));
        else if (report.result == 0)
            WriteOut(Human(report) + "\n");
    }
    progress.Clear();
    const std::string summary = "summary: " + Plural(totals.mails, "mail", "mails") + ", " +
                                Plural(totals.messages, "message", "messages") + ", " +
                                Plural(totals.attachments, "attachment", "attachments") + ", " +
                                Plural(totals.failures, "failure", "failures") + "\n";
    if (json)
        WriteError(summary);
    else
        WriteOut(summary);
    return totals.failures == 0 ? kExitOk : kExitFailed;
}

}  // namespace tool
