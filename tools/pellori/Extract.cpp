// pellori extract MAIL -o DIR: every header block, text body and attachment
// of every message, written as the host's scanner gets them (GetHeaderFile,
// GetBodyFile, GetAttachmentFile), under safe names, with manifest.json
// saying which file came from which part.
#include "Commands.h"
#include "Errors.h"
#include "HostLibrary.h"
#include "MailFailure.h"
#include "SafeName.h"
#include "Session.h"
#include "ToolText.h"

namespace tool {

namespace {

using DWORD = PELLORI_DWORD;

const char16_t kManifest[] = u"manifest.json";

struct Written {
    std::u16string file;
    std::string kind;  // "header", "text_body", "attachment"
    DWORD message = 0;
    DWORD position = 0;
    std::u16string name;  // the attachment's name as the library gives it
    bool hasName = false;
    std::u16string type, subtype;
    bool holdsMail = false;
    int64_t size = 0;
};

Written Part(const std::u16string& file, const char* kind, DWORD message, DWORD position) {
    Written part;
    part.file = file;
    part.kind = kind;
    part.message = message;
    part.position = position;
    return part;
}

std::u16string Ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

std::vector<PELLORI_WCHAR> LibraryPath(const std::u16string& path) {
    std::vector<PELLORI_WCHAR> wide(path.begin(), path.end());
    wide.push_back(0);
    return wide;
}

std::string ManifestJson(const std::u16string& mail, const std::vector<Written>& files) {
    std::string out = "{\n  \"mail\": " + JsonString(mail) + ",\n  \"files\": [";
    for (size_t i = 0; i < files.size(); ++i) {
        const Written& w = files[i];
        out += (i ? ",\n" : "\n") + std::string("    {\"file\": ") + JsonString(w.file) +
               ", \"kind\": \"" + w.kind + "\", \"message\": " + std::to_string(w.message);
        if (w.kind != "header")
            out += ", \"position\": " + std::to_string(w.position);
        if (w.kind == "attachment")
            out += ", \"name\": " + (w.hasName ? JsonString(w.name) : std::string("null")) +
                   ", \"type\": " + JsonString(w.type) + ", \"subtype\": " +
                   JsonString(w.subtype) + ", \"holds_mail\": " + (w.holdsMail ? "true" : "false");
        out += ", \"size\": " + std::to_string(w.size) + "}";
    }
    return out + (files.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

class Extraction {
public:
    Extraction(IMimeMessage* obj, const std::u16string& folder) : m_obj(obj), m_folder(folder) {}

    // Writes every part; the failing part's error line, or empty.
    std::string Run() {
        const DWORD count = m_obj->GetMailCount();
        for (DWORD mail = 0; mail < count; ++mail) {
            const std::string prefix = "m" + std::to_string(mail) + "-";
            Written header = Part(Ascii(prefix + "header.txt"), "header", mail, 0);
            const DWORD headerResult = Write(&header, [&](const PELLORI_WCHAR* path) {
                return m_obj->GetHeaderFile(path, mail);
            });
            // A message without a header block has nothing to write (1003).
            if (headerResult != 0 && headerResult != PELLORI_ERROR_CAN_NOT_COMPLETE)
                return Failure(header, headerResult);

            const DWORD bodies = m_obj->GetBodyCount(mail);
            for (DWORD i = 0; i < bodies; ++i) {
                Written body =
                    Part(Ascii(prefix + "body-" + std::to_string(i) + ".txt"), "text_body", mail, i);
                const DWORD result = Write(&body, [&](const PELLORI_WCHAR* path) {
                    return m_obj->GetBodyFile(int32_t(i), path, mail);
                });
                if (result != 0)
                    return Failure(body, result);
            }

            const DWORD attachments = m_obj->GetAttachmentCount(mail);
            for (DWORD i = 0; i < attachments; ++i) {
                Written a = Part(u"", "attachment", mail, i);
                const PELLORI_WCHAR* name = m_obj->GetAttachmentName(int32_t(i), mail);
                a.hasName = name != nullptr;
                a.name = FromLibrary(name);
                a.type = FromLibrary(m_obj->GetAttachmentContentType(int32_t(i), mail));
                a.subtype = FromLibrary(m_obj->GetAttachmentContentSubType(int32_t(i), mail));
                a.file = SafeFileName(a.name);
                if (a.file.empty())
                    a.file = Ascii(prefix + "attachment-" + std::to_string(i) + ".bin");
                PELLORI_DWORD holds = 0;
                const DWORD result = Write(&a, [&](const PELLORI_WCHAR* path) {
                    return m_obj->GetAttachmentFile(int32_t(i), path, &holds, mail);
                });
                a.holdsMail = holds != 0;
                m_files.back().holdsMail = a.holdsMail;
                if (result != 0)
                    return Failure(a, result);
            }
        }
        return "";
    }

    void Reserve(const std::u16string& name) { m_names.Reserve(name); }
    const std::vector<Written>& Files() const { return m_files; }

private:
    // Gives the part a name of its own in the folder and has the library
    // write it there.
    template <typename WriteFile>
    DWORD Write(Written* part, WriteFile write) {
        part->file = m_names.Take(part->file);
        const std::u16string path = JoinPath(m_folder, part->file);
        const DWORD result = write(LibraryPath(path).data());
        if (result == 0) {
            part->size = FileSize(path);
            m_files.push_back(*part);
        } else {
            RemoveFile(path);  // a part-written file, or none
        }
        return result;
    }

    std::string Failure(const Written& part, DWORD result) {
        return "pellori: cannot write " + part.kind + " " +
               (part.kind == "header" ? std::string("") : std::to_string(part.position) + " ") +
               "of message " + std::to_string(part.message) + " to '" +
               ShownPath(JoinPath(m_folder, part.file)) + "': " + CodeMeaning(result) + " (" +
               CodeText(result) + ")\n";
    }

    IMimeMessage* m_obj;
    std::u16string m_folder;
    NameSet m_names;
    std::vector<Written> m_files;
};

}  // namespace

int Extract(const Words& words) {
    std::u16string mail, folder;
    bool haveMail = false, haveFolder = false;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == u"-o" || words[i] == u"--output") {
            if (i + 1 == words.size())
                return UsageError(u"extract", "-o needs a folder");
            folder = words[++i];
            haveFolder = true;
        } else if (words[i].size() > 1 && words[i][0] == u'-') {
            return UsageError(u"extract", "unknown option '" + Escaped(words[i]) + "'");
        } else if (!haveMail) {
            mail = words[i];
            haveMail = true;
        } else {
            return UsageError(u"extract", "extract takes one mail");
        }
    }
    if (!haveMail)
        return UsageError(u"extract", "no mail named");
    if (!haveFolder || folder.empty())
        return UsageError(u"extract", "no folder named (-o DIR)");
    if (mail != u"-" && KindOf(mail) == PathKind::Folder) {
        WriteError(FileProblem("cannot open", mail, "it is a folder, not a mail file"));
        return kExitFailed;
    }
    const PathKind folderKind = KindOf(folder);
    if (folderKind != PathKind::Missing && folderKind != PathKind::Folder) {
        WriteError(FileProblem("cannot write to", folder, "it is not a folder"));
        return kExitFailed;
    }
    std::string input;
    if (mail == u"-" && !ReadStandardInput(&input)) {
        WriteError("pellori: cannot read standard input\n");
        return kExitFailed;
    }

    Session session;
    if (!session.Start(false))
        return kExitLibrary;
    IMimeMessage* obj = session.NewMessage();
    if (obj == nullptr)
        return kExitFailed;
    const uint32_t opened = session.OpenMail(obj, mail, input);
    if (opened != 0) {
        WriteError(Session::OpenError(mail, input, opened));
        obj->Release();
        return kExitFailed;
    }

    // The mail is read: only now is anything written.
    const bool created = folderKind == PathKind::Missing;
    if (created) {
        const uint32_t made = MakeFolder(folder);
        if (made != 0) {
            WriteError(FileError("cannot make folder", folder, made));
            obj->Release();
            return kExitFailed;
        }
    }
    Extraction extraction(obj, folder);
    // Files already in the folder are never written over.
    std::vector<std::u16string> present;
    ListFolder(folder, &present);
    for (const std::u16string& name : present) extraction.Reserve(name);
    extraction.Reserve(kManifest);
    const std::u16string manifestPath = JoinPath(folder, kManifest);
    std::string failure;
    if (KindOf(manifestPath) != PathKind::Missing)
        failure = FileProblem("cannot write", manifestPath, "a file of that name exists already");
    if (failure.empty())
        failure = extraction.Run();
    if (failure.empty()) {
        const std::string manifest = ManifestJson(mail, extraction.Files());
        const uint32_t written = WriteNewFile(manifestPath, manifest);
        if (written != 0)
            failure = FileError("cannot write", manifestPath, written);
    }
    obj->Release();
    if (!failure.empty()) {
        // Nothing stays of a failed extraction.
        for (const Written& w : extraction.Files()) RemoveFile(JoinPath(folder, w.file));
        if (created)
            RemoveTree(folder);
        WriteError(failure);
        return kExitFailed;
    }
    WriteOut("extracted " + std::to_string(extraction.Files().size()) + " files to '" +
             ShownPath(folder) + "' (manifest: " + Utf8(kManifest) + ")\n");
    return kExitOk;
}

}  // namespace tool
