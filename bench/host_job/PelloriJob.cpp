// The host's job as a scanner does it, through the table only.
#include <dlfcn.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>

#include "Jobs.h"
#include "pellori/Pellori.h"

namespace hostjob {

namespace {

using Clock = std::chrono::steady_clock;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

const PELLORI_WCHAR* W(const std::u16string& text) {
    return reinterpret_cast<const PELLORI_WCHAR*>(text.c_str());
}

size_t Length(const PELLORI_WCHAR* text) {
    size_t n = 0;
    if (text != nullptr)
        while (text[n] != 0)
            ++n;
    return n;
}

void Note(std::vector<Output>* record, const std::string& path) {
    if (record == nullptr)
        return;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        record->push_back({path, static_cast<uint64_t>(st.st_size)});
}

// Subjects, From names and every part of every message of the open mail.
bool Scan(IMimeMessage& mail, const std::string& out, JobResult& result, size_t& touched,
          std::vector<Output>* record) {
    const PELLORI_DWORD mails = mail.GetMailCount();
    result.mails += mails;
    for (PELLORI_DWORD m = 0; m < mails; ++m) {
        touched += Length(mail.GetSubject(m));
        const PELLORI_DWORD from = mail.GetFromCount(m);
        for (PELLORI_DWORD i = 0; i < from; ++i)
            touched += Length(mail.GetFromName(static_cast<int32_t>(i), m));
        // Every file of the case has a name of its own: the body files are
        // created new and refuse a name that is taken.
        const std::string prefix = out + "/p" + std::to_string(result.parts) + "_" + std::to_string(m);
        const PELLORI_DWORD attachments = mail.GetAttachmentCount(m);
        for (PELLORI_DWORD i = 0; i < attachments; ++i) {
            touched += Length(mail.GetAttachmentName(static_cast<int32_t>(i), m));
            const std::string path = prefix + "a" + std::to_string(i);
            if (const PELLORI_DWORD code =
                    mail.GetAttachmentFile(static_cast<int32_t>(i), W(Wide(path)), m);
                code != 0) {
                result.error = "GetAttachmentFile(" + std::to_string(i) + ", " +
                               std::to_string(m) + ") = " + std::to_string(code);
                return false;
            }
            Note(record, path);
            ++result.parts;
        }
        const PELLORI_DWORD bodies = mail.GetBodyCount(m);
        for (PELLORI_DWORD i = 0; i < bodies; ++i) {
            const std::string path = prefix + "b" + std::to_string(i);
            if (const PELLORI_DWORD code =
                    mail.GetBodyFile(static_cast<int32_t>(i), W(Wide(path)), m);
                code != 0) {
                result.error = "GetBodyFile(" + std::to_string(i) + ", " + std::to_string(m) +
                               ") = " + std::to_string(code);
                return false;
            }
            Note(record, path);
            ++result.parts;
        }
    }
    return true;
}

// Every attachment of the outer message removed or replaced, then the save.
bool Edit(IMimeMessage& mail, Work work, const std::string& out, JobResult& result,
          std::vector<Output>* record) {
    result.mails += mail.GetMailCount();
    const PELLORI_DWORD attachments = mail.GetAttachmentCount(0);
    for (PELLORI_DWORD i = 0; i < attachments; ++i) {
        if (work == Work::SaveRemoved) {
            if (mail.DeleteAttachment(i, 0) != 1) {
                result.error = "DeleteAttachment refused";
                return false;
            }
            continue;
        }
        const PELLORI_WCHAR* name = mail.GetAttachmentName(static_cast<int32_t>(i), 0);
        if (mail.ReplaceAttachmentData(static_cast<int32_t>(i), kReplacement,
                                       sizeof kReplacement - 1, name, 0) != 1) {
            result.error = "ReplaceAttachmentData refused";
            return false;
        }
    }
    const std::string path = out + "/saved.eml";
    const std::u16string wide = Wide(path);
    const auto start = Clock::now();
    const PELLORI_DWORD code = mail.SaveAs(W(wide));
    result.saveSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    if (code != 0) {
        result.error = "SaveAs failed";
        return false;
    }
    Note(record, path);
    ++result.parts;
    return true;
}

}  // namespace

JobResult RunPellori(const Case& c, const std::vector<std::string>& files, const std::string& out,
                     const std::string& library, std::vector<Output>* record) {
    JobResult result;
    std::vector<std::u16string> paths;
    for (const std::string& file : files)
        paths.push_back(Wide(file));
    size_t touched = 0;
    const auto start = Clock::now();
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        result.ok = false;
        result.error = ::dlerror();
        return result;
    }
    PELLORI_CREATE_MIME_MESSAGE create = nullptr;
    void* symbol = ::dlsym(handle, PELLORI_CREATE_MIME_MESSAGE_NAME);
    std::memcpy(&create, &symbol, sizeof create);
    IMimeMessage* mail = create != nullptr ? create() : nullptr;
    if (mail == nullptr) {
        result.ok = false;
        result.error = "no CreateMimeMessage";
        ::dlclose(handle);
        return result;
    }
    for (const std::u16string& path : paths) {
        if (mail->Open(W(path)) != 0) {
            result.ok = false;
            result.error = "Open failed";
            break;
        }
        const bool done = c.work == Work::Scan ? Scan(*mail, out, result, touched, record)
                                               : Edit(*mail, c.work, out, result, record);
        mail->Close();
        if (!done) {
            result.error += " in " + std::string(path.begin(), path.end());
            result.ok = false;
            break;
        }
    }
    mail->Release();
    ::dlclose(handle);
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (touched == 0 && result.ok)
        result.error = "no subject or name was read";
    return result;
}

}  // namespace hostjob
