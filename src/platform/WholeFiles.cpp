// WriteWholeFile, the same in both builds: a file is written whole or the
// one that was there stays as it was.
#include <atomic>
#include <string>

#include "platform/Platform.h"

namespace platform {

namespace {

uint32_t Fail(uint32_t code) {
    SetLastError(code);
    return code;
}

// Removes a file that a failed write left, keeping the write's code as the
// result and the last error.
uint32_t Discard(std::u16string_view path, uint32_t code) {
    DeleteFile(path);
    return Fail(code);
}

// A name beside `path` for its replacement: the path itself with a suffix,
// so that it lies in the same folder (a rename never crosses volumes) and
// names what it belongs to if it is ever left behind.
std::u16string NameBeside(std::u16string_view path, uint32_t attempt) {
    static std::atomic<uint32_t> s_counter{0};
    const uint32_t mix =
        ProcessId() * 2654435761u ^ ThreadId() * 40503u ^ (s_counter.fetch_add(1) + attempt) * 97u;
    std::u16string name(path);
    name += u".~pl";
    for (int shift = 28; shift >= 0; shift -= 4)
        name.push_back(u"0123456789abcdef"[(mix >> shift) & 0xF]);
    return name;
}

uint32_t WriteInto(File& file, const std::function<uint32_t(File&)>& write) {
    const uint32_t code = write(file);
    file.Close();
    return Fail(code);
}

// A file that did not exist before: removing it after a failed write leaves
// things as they were.
uint32_t WriteNew(std::u16string_view path, const std::function<uint32_t(File&)>& write) {
    File target;
    if (const uint32_t code =
            target.Open(path, Access::ReadWrite, kShareNone, Disposition::CreateNew))
        return code;
    if (const uint32_t code = WriteInto(target, write))
        return Discard(path, code);
    return Fail(kErrorSuccess);
}

}  // namespace

uint32_t WriteWholeFile(std::u16string_view path, Disposition disposition,
                        const std::function<uint32_t(File&)>& write) {
    if (disposition == Disposition::CreateNew)
        return WriteNew(path, write);
    if (disposition != Disposition::CreateAlways)
        return Fail(kErrorInvalidParameter);

    // Most targets are new files (a scanner's working files): creating one
    // is tried first, which spares the probe below its failed open and the
    // look at the folder that tells 2 from 3. A target that exists, or that
    // anything else stands on, is left to the probe, which refuses it with
    // the direct write's code or replaces it.
    if (const uint32_t code = WriteNew(path, write); code != kErrorFileExists)
        return code;

    // The target opened as the direct write would open it, without emptying
    // it: what that refuses (a read-only file, a folder, a file held by
    // another open, a missing folder) is refused here with the same code.
    File target;
    const uint32_t probe =
        target.Open(path, Access::ReadWrite, kShareNone, Disposition::OpenExisting);
    if (probe == kErrorFileNotFound) {
        // Nothing to keep; only a file created meanwhile needs replacing.
        const uint32_t code = WriteNew(path, write);
        if (code != kErrorFileExists)
            return code;
    } else if (probe != kErrorSuccess) {
        return probe;
    } else if (!target.IsRegular()) {
        // A device or a pipe has no bytes to keep and cannot be replaced.
        return WriteInto(target, write);
    }
    target.Close();

    File replacement;
    std::u16string strReplacement;
    uint32_t code = kErrorFileExists;
    for (uint32_t attempt = 0; attempt < 16 && code == kErrorFileExists; ++attempt) {
        strReplacement = NameBeside(path, attempt);
        code =
            replacement.Open(strReplacement, Access::ReadWrite, kShareNone, Disposition::CreateNew);
    }
    if (code != kErrorSuccess)
        return code;
    if ((code = WriteInto(replacement, write)) != kErrorSuccess)
        return Discard(strReplacement, code);
    code = ReplaceFile(path, strReplacement);
    if (code == kErrorNotSameDevice) {
        // A link to a file on another volume: only a direct write reaches it.
        DeleteFile(strReplacement);
        if ((code = target.Open(path, Access::ReadWrite, kShareNone, Disposition::CreateAlways)))
            return code;
        return WriteInto(target, write);
    }
    if (code != kErrorSuccess)
        return Discard(strReplacement, code);
    return Fail(kErrorSuccess);
}

}  // namespace platform
