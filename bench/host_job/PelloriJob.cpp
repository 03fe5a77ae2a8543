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

// Every getter of message m that reads its fields or one of its parts, over
// every index: what a host that lists all it can see asks.
size_t EveryGetter(IMimeMessage& mail, PELLORI_DWORD m) {
    const auto list = [&](PELLORI_DWORD n, auto get) {
        size_t touched = 0;
        for (PELLORI_DWORD i = 0; i < n; ++i)
            touched += Length(get(static_cast<int32_t>(i)));
        return touched;
    };
    size_t touched = Length(mail.GetSenderAddress(m)) + Length(mail.GetSenderName(m)) +
                     Length(mail.GetDateString(m)) + Length(mail.GetCharset(m)) +
                     Length(mail.GetTransferEncoding(m)) + Length(mail.GetFirstBodyMessage(m));
    touched += static_cast<size_t>(mail.GetDate(m) != 0);
    const PELLORI_DWORD from = mail.GetFromCount(m);
    touched += list(from, [&](int32_t i) { return mail.GetFromAddress(i, m); });
    const PELLORI_DWORD to = mail.GetReceiverCount(m);
    touched += list(to, [&](int32_t i) { return mail.GetReceiverName(i, m); });
    touched += list(to, [&](int32_t i) { return mail.GetReceiverAddress(i, m); });
    const PELLORI_DWORD reply = mail.GetReplyToCount(m);
    touched += list(reply, [&](int32_t i) { return mail.GetReplyToName(i, m); });
    touched += list(reply, [&](int32_t i) { return mail.GetReplyToAddress(i, m); });
    const PELLORI_DWORD contents = mail.GetContentsCount(m);
    touched += list(contents, [&](int32_t i) { return mail.GetContentsType(i, m); });
    touched += list(contents, [&](int32_t i) { return mail.GetContentsSubType(i, m); });
    const PELLORI_DWORD attachments = mail.GetAttachmentCount(m);
    touched += list(attachments, [&](int32_t i) { return mail.GetAttachmentContentType(i, m); });
    touched += list(attachments, [&](int32_t i) { return mail.GetAttachmentContentSubType(i, m); });
    for (PELLORI_DWORD i = 0; i < attachments; ++i)
        touched += static_cast<size_t>(mail.IsMessageAttachment(static_cast<int32_t>(i), m));
    touched += list(mail.GetBodyCount(m), [&](int32_t i) { return mail.GetBodyMessage(i, m); });
    return touched;
}

// Subjects, From names and every part of every message of the open mail
// (with every getter as well when `every`).
bool Scan(IMimeMessage& mail, bool every, const std::string& out, JobResult& result,
          size_t& touched, std::vector<Output>* record) {
    const PELLORI_DWORD mails = mail.GetMailCount();
    result.mails += mails;
    for (PELLORI_DWORD m = 0; m < mails; ++m) {
        if (every)
            touched += EveryGetter(mail, m);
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

namespace {

// Loads the library as a host does and creates one object through its
// entry point; *handle stays null (with the loader's error in `result`) when
// the library does not load, and the object is null when it cannot be made.
IMimeMessage* LoadAndCreate(const std::string& library, void** handle, JobResult& result) {
    *handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (*handle == nullptr) {
        result.ok = false;
        result.error = ::dlerror();
        return nullptr;
    }
    PELLORI_CREATE_MIME_MESSAGE create = nullptr;
    void* symbol = ::dlsym(*handle, PELLORI_CREATE_MIME_MESSAGE_NAME);
    std::memcpy(&create, &symbol, sizeof create);
    return create != nullptr ? create() : nullptr;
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
    void* handle = nullptr;
    IMimeMessage* mail = LoadAndCreate(library, &handle, result);
    if (handle == nullptr)
        return result;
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
        const bool done =
            Scans(c.work)
                ? Scan(*mail, c.work == Work::ScanEvery, out, result, touched, record)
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

JobResult RunLoaded(const std::string& library) {
    JobResult result;
    const auto start = Clock::now();
    void* handle = nullptr;
    IMimeMessage* mail = LoadAndCreate(library, &handle, result);
    if (handle == nullptr)
        return result;
    if (mail != nullptr)
        mail->Release();
    else
        result.ok = false;
    ::dlclose(handle);
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

}  // namespace hostjob
