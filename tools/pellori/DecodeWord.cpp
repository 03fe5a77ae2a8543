// pellori decode-word TEXT: what the library's DecodeWord gives for an
// encoded header word ("=?UTF-8?B?...?="), with the length it reports.
#include "Commands.h"
#include "Errors.h"
#include "HostLibrary.h"
#include "Session.h"
#include "ToolText.h"

namespace tool {

int DecodeWord(const Words& words) {
    if (words.size() != 1)
        return UsageError(u"decode-word", "decode-word takes one text");
    Session session;
    if (!session.Start(false))
        return kExitLibrary;
    IMimeMessage* obj = session.NewMessage();
    if (obj == nullptr)
        return kExitFailed;
    // The word as 8-bit text: the command line's UTF-8 bytes.
    const std::string text = Utf8(words[0]);
    const PELLORI_WCHAR* result = nullptr;
    PELLORI_DWORD length = 0;
    const PELLORI_DWORD code =
        obj->DecodeWord(text.c_str(), static_cast<int32_t>(text.size()), &result, &length);
    int exit = kExitOk;
    if (code != 0) {
        WriteError("pellori: cannot decode " + Quoted(words[0]) + ": " + CodeMeaning(code) +
                   " (" + CodeText(code) + ")\n");
        exit = kExitFailed;
    } else {
        WriteOut(Quoted(FromLibrary(result)) + "  (" + std::to_string(length) + " bytes)\n");
    }
    obj->Release();
    return exit;
}

}  // namespace tool
