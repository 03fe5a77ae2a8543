// pellori edit MAIL -o OUT EDIT...: the host's edits, applied in the order
// given, then the mail saved to OUT. A refused edit stops the run before
// anything is written, and OUT is never the mail itself.
#include "Commands.h"
#include "Errors.h"
#include "HostLibrary.h"
#include "MailFailure.h"
#include "Session.h"
#include "ToolText.h"

namespace tool {

namespace {

using DWORD = PELLORI_DWORD;

struct EditStep {
    std::u16string option;  // "--delete", ...
    std::u16string value;   // its word as given
    uint32_t index = 0;     // N
    uint32_t mail = 0;      // M
    std::u16string text;    // FILE or TEXT
    uint32_t kind = 0;      // --tag
};

bool Digits(const std::u16string& text, uint32_t* number) {
    if (text.empty() || text.size() > 9)
        return false;
    uint32_t n = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + static_cast<uint32_t>(c - u'0');
    }
    *number = n;
    return true;
}

// "...@M" at the end of a value: the message index, taken off. Without
// it the edit is on message 0.
void SplitMessage(std::u16string* value, uint32_t* mail) {
    const size_t at = value->rfind(u'@');
    uint32_t m = 0;
    if (at != std::u16string::npos && at > 0 && Digits(value->substr(at + 1), &m)) {
        *mail = m;
        value->resize(at);
    }
}

// Reads one edit from the command line; an empty text, or the problem.
std::string ParseStep(const std::u16string& option, const std::u16string& value, EditStep* step) {
    step->option = option;
    step->value = value;
    if (option == u"--delete") {
        std::u16string n = value;
        SplitMessage(&n, &step->mail);
        if (!Digits(n, &step->index))
            return "--delete takes N or N@M (attachment N of message M)";
    } else if (option == u"--replace") {
        const size_t equals = value.find(u'=');
        if (equals == std::u16string::npos || !Digits(value.substr(0, equals), &step->index))
            return "--replace takes N=FILE or N=FILE@M";
        step->text = value.substr(equals + 1);
        SplitMessage(&step->text, &step->mail);
        if (step->text.empty())
            return "--replace takes N=FILE or N=FILE@M";
    } else if (option == u"--tag") {
        if (value == u"virus")
            step->kind = PELLORI_TAG_VIRUS_INFECTED;
        else if (value == u"spam")
            step->kind = PELLORI_TAG_SPAM;
        else if (value == u"phishing")
            step->kind = PELLORI_TAG_PHISHING;
        else
            return "--tag takes virus, spam or phishing";
    } else if (option == u"--subject" || option == u"--prepend" || option == u"--warning" ||
               option == u"--notice") {
        step->text = value;
    } else {
        return "unknown option '" + Escaped(option) + "'";
    }
    return "";
}

std::vector<PELLORI_WCHAR> LibraryText(const std::u16string& text) {
    std::vector<PELLORI_WCHAR> wide(text.begin(), text.end());
    wide.push_back(0);
    return wide;
}

// Applies one edit; an empty text when the library took it, else why not.
std::string Apply(IMimeMessage* obj, const EditStep& step) {
    const int32_t mail = static_cast<int32_t>(step.mail);
    if (step.mail >= obj->GetMailCount())
        return "the mail has no message " + std::to_string(step.mail);
    const std::vector<PELLORI_WCHAR> text = LibraryText(step.text);
    const int32_t length = static_cast<int32_t>(step.text.size());
    DWORD result = 0;
    if (step.option == u"--delete") {
        if (step.index >= obj->GetAttachmentCount(step.mail))
            return "message " + std::to_string(step.mail) + " has no attachment " +
                   std::to_string(step.index);
        result = obj->DeleteAttachment(step.index, mail);
    } else if (step.option == u"--replace") {
        if (step.index >= obj->GetAttachmentCount(step.mail))
            return "message " + std::to_string(step.mail) + " has no attachment " +
                   std::to_string(step.index);
        std::string bytes;
        const uint32_t read = ReadWholeFile(step.text, &bytes);
        if (read != 0)
            return "cannot read '" + ShownPath(step.text) + "': " + CodeMeaning(read) + " (" +
                   CodeText(read) + ")";
        if (bytes.empty())
            return Quoted(step.text) + " is empty (the library takes no empty content)";
        // The library finds the part by its name.
        const PELLORI_WCHAR* name = obj->GetAttachmentName(int32_t(step.index), step.mail);
        if (name == nullptr || name[0] == 0)
            return "attachment " + std::to_string(step.index) +
                   " has no name, and the library replaces a part by its name";
        result = obj->ReplaceAttachmentFromBuffer(int32_t(step.index), bytes.data(), bytes.size(),
                                                  name, nullptr, mail);
    } else if (step.option == u"--tag") {
        result = obj->TagSubjectByKind(step.kind, step.mail);
    } else if (step.option == u"--subject") {
        result = obj->SetSubject(text.data(), mail);
    } else if (step.option == u"--prepend") {
        result = obj->PrependSubject(text.data(), mail);
    } else if (step.option == u"--warning") {
        result = obj->AddWarningBodyPart(text.data(), length, mail);
    } else if (step.option == u"--notice") {
        result = obj->AddBodyMessage(text.data(), length, mail);
    }
    if (result == 1)
        return "";
    return result == 0 ? std::string("the library refused it")
                       : CodeMeaning(result) + " (" + CodeText(result) + ")";
}

}  // namespace

int Edit(const Words& words) {
    std::u16string mail, out;
    bool haveMail = false, haveOut = false;
    std::vector<EditStep> steps;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::u16string& word = words[i];
        if (word == u"-o" || word == u"--output") {
            if (i + 1 == words.size())
                return UsageError(u"edit", "-o needs a file");
            out = words[++i];
            haveOut = true;
        } else if (word.size() > 2 && word.compare(0, 2, u"--") == 0) {
            if (i + 1 == words.size())
                return UsageError(u"edit", Escaped(word) + " needs a value");
            EditStep step;
            const std::string problem = ParseStep(word, words[++i], &step);
            if (!problem.empty())
                return UsageError(u"edit", problem);
            steps.push_back(step);
        } else if (word.size() > 1 && word[0] == u'-') {
            return UsageError(u"edit", "unknown option '" + Escaped(word) + "'");
        } else if (!haveMail) {
            mail = word;
            haveMail = true;
        } else {
            return UsageError(u"edit", "edit takes one mail");
        }
    }
    if (!haveMail)
        return UsageError(u"edit", "no mail named");
    if (!haveOut || out.empty())
        return UsageError(u"edit", "no output file named (-o OUT)");
    if (mail != u"-" && KindOf(mail) == PathKind::Folder) {
        WriteError(FileProblem("cannot open", mail, "it is a folder, not a mail file"));
        return kExitFailed;
    }
    if (out == mail || SameFile(out, mail)) {
        WriteError(FileProblem("will not write", out,
                               "it is the mail being edited (name another file with -o)"));
        return kExitFailed;
    }
    if (KindOf(out) == PathKind::Folder) {
        WriteError(FileProblem("cannot write", out, "it is a folder"));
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
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string problem = Apply(obj, steps[i]);
        if (!problem.empty()) {
            WriteError("pellori: edit " + std::to_string(i + 1) + " (" + Escaped(steps[i].option) +
                       " " + Quoted(steps[i].value) + ") failed: " + problem +
                       "; nothing was written\n");
            obj->Release();
            return kExitFailed;
        }
    }
    const std::vector<PELLORI_WCHAR> target = LibraryText(out);
    const DWORD saved = obj->SaveAs(target.data());
    obj->Release();
    if (saved != 0) {
        WriteError(FileError("cannot write", out, saved));
        return kExitFailed;
    }
    WriteOut("saved '" + ShownPath(out) + "' after " + std::to_string(steps.size()) +
             (steps.size() == 1 ? " edit\n" : " edits\n"));
    return kExitOk;
}

}  // namespace tool
