// Files through CreateFileW and friends.
#include "platform/win32/Win32.h"
// (Win32.h first: it tames the macros of <windows.h>.)
#include "foundation/Text.h"
#include "platform/FileFaults.h"
#include "platform/Platform.h"

namespace platform {

using win32::Fail;

struct File::Impl {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool readFaults = false;  // takes part in the faults of tests
    bool writeFaults = false;
};

File::File() = default;
File::~File() {
    // Needed because Impl has no destructor of its own: freeing it would leave the handle open.
    Close();
}
File::File(File&& other) noexcept : m_impl(std::move(other.m_impl)) {}
File& File::operator=(File&& other) noexcept {
    // Without this test, assigning a File to itself would close its handle.
    if (this != &other) {
        // Must come before the move, which would free the old Impl without closing its handle.
        Close();
        m_impl = std::move(other.m_impl);
    }
    return *this;
}

bool File::IsOpen() const {
    return m_impl && m_impl->handle != INVALID_HANDLE_VALUE;
}

void File::Close() {
    if (IsOpen())
        ::CloseHandle(m_impl->handle);
    m_impl.reset();
}

uint32_t File::Open(std::u16string_view path, Access access, uint32_t share,
                    Disposition disposition) {
    Close();
    std::wstring wide;
    uint32_t code = 0;
    if (!win32::ApiPath(path, &wide, &code))
        return Fail(code);
    DWORD desired = 0;
    if (access == Access::Read || access == Access::ReadWrite)
        desired |= GENERIC_READ;
    if (access == Access::Write || access == Access::ReadWrite)
        desired |= GENERIC_WRITE;
    if (desired == 0)
        return Fail(kErrorInvalidParameter);
    DWORD creation = 0;
    switch (disposition) {
        case Disposition::CreateNew:
            creation = CREATE_NEW;
            break;
        case Disposition::CreateAlways:
            creation = CREATE_ALWAYS;
            break;
        case Disposition::OpenExisting:
            creation = OPEN_EXISTING;
            break;
        case Disposition::OpenAlways:
            creation = OPEN_ALWAYS;
            break;
        default:
            return Fail(kErrorInvalidParameter);
    }
    const DWORD shareMode = share & (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    HANDLE handle = ::CreateFileW(wide.c_str(), desired, shareMode, nullptr, creation,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return Fail(error ? error : static_cast<DWORD>(kErrorGenFailure));
    }
    // CreateFileW has set the last error: 183 when CreateAlways or
    // OpenAlways found the file, else 0.
    const DWORD last = ::GetLastError();
    m_impl = std::make_unique<Impl>();
    m_impl->handle = handle;
    m_impl->readFaults = faults::Applies(faults::Kind::Read, path);
    m_impl->writeFaults = faults::Applies(faults::Kind::Write, path);
    ::SetLastError(last == kErrorAlreadyExists ? kErrorAlreadyExists : kErrorSuccess);
    return kErrorSuccess;
}

uint32_t File::Read(void* buffer, uint32_t size, uint32_t* read) {
    if (read)
        *read = 0;
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    if (size > 0 && !buffer)
        return Fail(kErrorInvalidParameter);
    uint32_t fault = 0;
    if (m_impl->readFaults && !faults::Allow(faults::Kind::Read, &size, &fault))
        return Fail(fault);
    DWORD got = 0;
    if (!::ReadFile(m_impl->handle, buffer, size, &got, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == kErrorHandleEof)
            return Fail(kErrorSuccess);
        return Fail(error);
    }
    if (m_impl->readFaults)
        faults::Passed(faults::Kind::Read, got);
    if (read)
        *read = got;
    return Fail(kErrorSuccess);
}

uint32_t File::Write(const void* buffer, uint32_t size, uint32_t* written) {
    if (written)
        *written = 0;
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    if (size > 0 && !buffer)
        return Fail(kErrorInvalidParameter);
    uint32_t fault = 0;
    if (m_impl->writeFaults && !faults::Allow(faults::Kind::Write, &size, &fault))
        return Fail(fault);
    DWORD put = 0;
    if (!::WriteFile(m_impl->handle, buffer, size, &put, nullptr))
        return Fail(::GetLastError());
    if (m_impl->writeFaults)
        faults::Passed(faults::Kind::Write, put);
    if (written)
        *written = put;
    return Fail(kErrorSuccess);
}

uint32_t File::Size(uint64_t* size) const {
    if (size)
        *size = 0;
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    // The size is 64 bits wide, so files over 4 GB are reported in full. The file position does
    // not move.
    LARGE_INTEGER value{};
    if (!::GetFileSizeEx(m_impl->handle, &value))
        return Fail(::GetLastError());
    if (size)
        *size = static_cast<uint64_t>(value.QuadPart);
    return Fail(kErrorSuccess);
}

uint32_t File::SizeAtOpen(uint64_t* size) const {
    return Size(size);
}

bool File::IsRegular() const {
    return IsOpen() && ::GetFileType(m_impl->handle) == FILE_TYPE_DISK;
}

uint32_t File::SeekToEnd() {
    if (!IsOpen())
        return Fail(kErrorInvalidHandle);
    LARGE_INTEGER zero{};
    // Moves the position once, to 0 bytes past the present end; it does not follow data that
    // another handle appends later.
    if (!::SetFilePointerEx(m_impl->handle, zero, nullptr, FILE_END))
        return Fail(::GetLastError());
    return Fail(kErrorSuccess);
}

uint32_t DeleteFile(std::u16string_view path) {
    std::wstring wide;
    uint32_t code = 0;
    if (!win32::ApiPath(path, &wide, &code))
        return Fail(code);
    if (!::DeleteFileW(wide.c_str()))
        return Fail(::GetLastError());
    return Fail(kErrorSuccess);
}

uint32_t ReplaceFile(std::u16string_view target, std::u16string_view replacement) {
    std::wstring wideTarget;
    std::wstring wideReplacement;
    uint32_t code = 0;
    if (!win32::ApiPath(target, &wideTarget, &code) ||
        !win32::ApiPath(replacement, &wideReplacement, &code))
        return Fail(code);
    // ReplaceFileW keeps what the volume keeps of the target (its security,
    // its creation time, its short name); its attributes are set again
    // after it, since not every implementation carries them over.
    const DWORD attributes = ::GetFileAttributesW(wideTarget.c_str());
    if (::ReplaceFileW(wideTarget.c_str(), wideReplacement.c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            ::GetFileAttributesW(wideTarget.c_str()) != attributes)
            ::SetFileAttributesW(wideTarget.c_str(), (attributes & kSettable) != 0
                                                         ? attributes & kSettable
                                                         : FILE_ATTRIBUTE_NORMAL);
        return Fail(kErrorSuccess);
    }
    const DWORD error = ::GetLastError();
    if (::GetFileAttributesW(wideTarget.c_str()) != INVALID_FILE_ATTRIBUTES)
        return Fail(error ? error : static_cast<DWORD>(kErrorGenFailure));
    // No target yet: the new file simply takes the name.
    if (!::MoveFileExW(wideReplacement.c_str(), wideTarget.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Fail(::GetLastError());
    return Fail(kErrorSuccess);
}

uint32_t CreateDirectory(std::u16string_view path) {
    std::wstring wide;
    uint32_t code = 0;
    if (!win32::ApiPath(path, &wide, &code))
        return Fail(code);
    if (!::CreateDirectoryW(wide.c_str(), nullptr))
        return Fail(::GetLastError());
    return Fail(kErrorSuccess);
}

bool PathExists(std::u16string_view path) {
    std::wstring wide;
    uint32_t code = 0;
    if (!win32::ApiPath(path, &wide, &code)) {
        Fail(code);
        return false;
    }
    // True for folders as well as files, and false also when the attributes cannot be read for
    // another reason, such as denied access.
    return ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::u16string TempFolder() {
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    // A length beyond the buffer is the size Windows would have needed, not a count of characters
    // written, so it is treated like a failure. Past this test the folder has at least one
    // character, which back() below requires.
    if (length == 0 || length > MAX_PATH + 1)
        return u"C:\\";
    std::u16string folder = win32::FromWide(buffer, length);
    // The result ends in '\', so a file name can be appended directly.
    if (folder.back() != u'\\')
        folder.push_back(u'\\');
    return folder;
}

char16_t PathSeparator() {
    return u'\\';
}

std::u16string BuildPathToNative(std::string_view path) {
    // wine shows the Unix root as drive Z:.
    std::u16string native = foundation::Utf8ToUtf16(path);
    for (char16_t& c : native)
        if (c == u'/')
            c = u'\\';
    // Only an absolute path gets the drive: "/tmp/a" becomes "Z:\tmp\a", while "out/a" becomes
    // "out\a".
    if (!path.empty() && path.front() == '/')
        native.insert(0, u"Z:");
    return native;
}

// Large pages need a privilege a scanner's process does not have: nothing
// to ask for.
void PrepareReadBuffer(void*, size_t) {}

}  // namespace platform
