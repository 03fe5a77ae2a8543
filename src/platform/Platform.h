// The operating-system boundary. Every service the library takes from the
// system passes through here, with Windows semantics and Windows result codes
// in both builds: win32/ calls the real APIs, posix/ stands in for them.
// Nothing in this header depends on the build; no caller ever sees #ifdef.
//
// Conventions: a function that can fail returns a Windows error code (0 is
// success) or a bool and sets the thread's last error as Windows would. No
// function here throws (allocation failure aside) or crashes on an empty,
// over-long or unrepresentable path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Windows error codes used across the library.
enum : uint32_t {
    kErrorSuccess = 0,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorTooManyOpenFiles = 4,
    kErrorAccessDenied = 5,
    kErrorInvalidHandle = 6,
    kErrorNotEnoughMemory = 8,
    kErrorInvalidData = 13,
    kErrorNotSameDevice = 17,
    kErrorWriteProtect = 19,
    kErrorGenFailure = 31,
    kErrorSharingViolation = 32,
    kErrorHandleEof = 38,
    kErrorFileExists = 80,
    kErrorInvalidParameter = 87,
    kErrorDiskFull = 112,
    kErrorInsufficientBuffer = 122,
    kErrorInvalidName = 123,
    kErrorModNotFound = 126,
    kErrorProcNotFound = 127,
    kErrorBadArguments = 160,
    kErrorBadPathname = 161,
    kErrorAlreadyExists = 183,
    kErrorFilenameExcedRange = 206,
    kErrorBadFileType = 222,
    kErrorFileTooLarge = 223,
    kErrorMoreData = 234,
    kErrorInvalidFlags = 1004,
    kErrorIoDevice = 1117,
    kErrorNoUnicodeTranslation = 1113,
    kErrorCantResolveFilename = 1921,
};

// ---------------------------------------------------------------- last error
// The calling thread's last error (GetLastError/SetLastError). A platform
// call that returns a code leaves that code as the last error, 0 on success
// (but File::Open sets 183 when CreateAlways or OpenAlways found the file, as
// Windows does); one that returns a bool or a pointer sets it on failure.
// The outputs (WriteConsole, OutputDebugString) never change it.
uint32_t GetLastError();
void SetLastError(uint32_t code);

// --------------------------------------------------------------------- files
enum class Access : uint32_t { Read = 1, Write = 2, ReadWrite = 3 };

// Share flags as FILE_SHARE_*; combine with |.
enum Share : uint32_t { kShareNone = 0, kShareRead = 1, kShareWrite = 2, kShareDelete = 4 };

enum class Disposition : uint32_t {
    CreateNew = 1,     // fails with 80 when the file exists
    CreateAlways = 2,  // truncates an existing file
    OpenExisting = 3,  // fails with 2 (or 3) when missing
    OpenAlways = 4,    // opens or creates; 183 as last error when it existed
};

// An open file handle (CreateFileW and friends). Paths are UTF-16; posix
// turns them into UTF-8 and uses them as given ('\\' is no separator there).
// An empty path fails with 3, a path holding a NUL with 123 (the system
// would cut it short and open another file); posix also refuses an unpaired
// surrogate with 123, which has no UTF-8 form (wine refuses it with 2). Files
// are opened with the sequential-access hint. Share modes are enforced between
// File objects of every process on posix by advisory locks: a writer that
// allows no write sharing refuses a second writer with 32 while it holds the
// file, and a refused CreateAlways leaves the file untouched.
class File {
public:
    File();
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // 0 on success, else the Windows code (2, 3, 5, 32, 80, 123, 206, ...).
    // The last error is 183 after CreateAlways or OpenAlways found the file,
    // else 0 on success.
    uint32_t Open(std::u16string_view path, Access access, uint32_t share, Disposition disposition);
    bool IsOpen() const;
    void Close();

    // Reads up to `size` bytes; `*read` gets the count (0 at the end). 0 or
    // code (5 when opened without read access, 6 when not open).
    uint32_t Read(void* buffer, uint32_t size, uint32_t* read);
    // Writes up to `size` bytes; `*written` gets the count. 0 or code.
    uint32_t Write(const void* buffer, uint32_t size, uint32_t* written);
    // Writes all bytes, looping over short writes in pieces of at most 1 GiB.
    uint32_t WriteAll(const void* buffer, uint64_t size);
    // The file's size in bytes; 0 or code.
    uint32_t Size(uint64_t* size) const;
    // The size as the open found it, where the open looked at the file
    // anyway (posix: its status, read to tell a folder from a file), else
    // as Size asks it now: a reader that only reserves room by the size
    // asks nothing twice. 0 or code.
    uint32_t SizeAtOpen(uint64_t* size) const;
    // True when the open file is a file on disk, not a device, a pipe, a
    // socket or a console (GetFileType is FILE_TYPE_DISK). Reading such a
    // file may never come to an end, and it has no size to trust.
    bool IsRegular() const;
    // Moves the file pointer to the end; 0 or code.
    uint32_t SeekToEnd();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Memory that a whole file is about to be read into: where the system has
// large pages for such memory (Linux), it is asked to use them, which spares
// most of the page faults of filling a large mail. A hint only: the memory
// and its contents are the same either way.
void PrepareReadBuffer(void* buffer, size_t size);

// DeleteFileW: 0 or code (2 or 3 when missing, 5 for a folder, 32 while an
// open file of this layer holds it without kShareDelete).
uint32_t DeleteFile(std::u16string_view path);
// Moves `replacement` onto `target` (ReplaceFileW when the target exists,
// else MoveFileExW). The target keeps what it was: on Windows its
// attributes (hidden, system, archive, ...) and what ReplaceFileW keeps, on
// posix its permission bits (and owner, where allowed); a symbolic link
// stays and the file it leads to is replaced. Both paths must
// lie on one volume: 17 when they do not. 0 or code; on failure both files
// are as they were.
uint32_t ReplaceFile(std::u16string_view target, std::u16string_view replacement);

// Writes the file at `path` whole, or leaves it as it was. `write` fills the
// open file (access read-write, no sharing) and returns 0 or a code.
// - CreateNew: fails with 80 when the file exists; a failed write removes
//   the file again.
// - CreateAlways: first opens the target as a direct write would (so that
//   a read-only file, a folder or a file another open holds fail with 5 or
//   32, and nothing is touched), then writes a new file beside it and puts
//   it in the target's place only when every byte is written (ReplaceFile
//   above). A failed write, a full disk included, removes the new file and
//   the target keeps its bytes. A target that is not a regular file (a
//   device, a pipe), or that lies on another volume than its folder's new
//   file could, is written directly.
// `write` may run twice (after a write beside the target that could not take
// its place), so it writes the same bytes each time. Returns 0 or the code of
// the first step that failed.
uint32_t WriteWholeFile(std::u16string_view path, Disposition disposition,
                        const std::function<uint32_t(File&)>& write);

// CreateDirectoryW: 0 or code (183 when it exists, 3 when the parent is missing).
uint32_t CreateDirectory(std::u16string_view path);
// True when the path names an existing file or folder.
bool PathExists(std::u16string_view path);
// The system's temporary folder, ending in the separator.
std::u16string TempFolder();
// The path separator of this build: u'\\' on Windows, u'/' on posix.
char16_t PathSeparator();
// A path of the build machine, as the build system writes it (a Unix path
// also in the cross build), in the form this build opens: win32 maps it to
// the drive that wine gives the Unix root ("Z:\\..."); posix keeps it.
std::u16string BuildPathToNative(std::string_view path);

// ------------------------------------------------------------- code pages
// The process's ANSI code page (GetACP). posix: PELLORI_ACP when set, else
// chosen from the locale as Windows would (ko 949, ja 932, zh_CN 936,
// zh_TW 950, ru 1251, else 1252).
uint32_t AnsiCodePage();

// Holds the ANSI code page on this thread while the object lives: AnsiCodePage
// answers with the page it had when the outermost scope began. The parse of a
// mail converts every header text with it, thousands of asks, and on posix
// each ask looks at the environment again; Windows fixes the code page for
// the process's life, so a scope changes nothing there.
class AnsiCodePageScope {
public:
    AnsiCodePageScope();
    ~AnsiCodePageScope();
    AnsiCodePageScope(const AnsiCodePageScope&) = delete;
    AnsiCodePageScope& operator=(const AnsiCodePageScope&) = delete;

private:
    bool m_outermost = false;
};

// Code page numbers with a name of their own.
enum : uint32_t {
    kCpAcp = 0,
    kCpUtf8 = 65001,
    kCpIso2022Jp = 50220,
};

// Flags of MultiByteToWideChar.
enum : uint32_t { kMbErrInvalidChars = 0x8 };

// MultiByteToWideChar: converts `bytes` in `codePage` (0 = ANSI) to UTF-16.
// With flags 0, invalid bytes become the code page's default character as on
// Windows ('?' for 936/949/950, U+30FB for 932, U+FFFD for 65001); a
// double-byte lead byte takes the next byte with it even when the pair is no
// character; bytes a page leaves undefined read as Windows reads them (U+00xx
// or a private-use character). With kMbErrInvalidChars invalid input fails
// with 1113. Empty input succeeds with empty output. Returns 0 on success or
// the code (87 for an unknown code page, 1004 for other flags, 1113).
uint32_t MultiByteToWide(uint32_t codePage, uint32_t flags, std::string_view bytes,
                         std::u16string* out);

// WideCharToMultiByte: converts UTF-16 to `codePage` (0 = ANSI). A
// character the code page lacks becomes '?' and sets `*usedDefault` (when
// given). There is no "best fit" in either build: Windows would write a
// likeness, and a likeness can change what a name means ('／' and '＼' would
// become '/' and '\\'), so the Windows build asks for WC_NO_BEST_FIT_CHARS.
// UTF-8 writes an unpaired surrogate as U+FFFD and never uses a default.
// Returns 0 on success or the code (87 for an unknown code page).
uint32_t WideToMultiByte(uint32_t codePage, std::u16string_view text, std::string* out,
                         bool* usedDefault = nullptr);

// True when the code page can be converted here (IsValidCodePage).
bool IsValidCodePage(uint32_t codePage);

// ------------------------------------------------------------------ registry
// Value types as REG_*.
enum : uint32_t { kRegNone = 0, kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4 };

// A read-only key under HKEY_LOCAL_MACHINE. posix reads the .reg text file
// named by PELLORI_REGISTRY (the registry editor's export format) afresh at
// every Open; no file means no keys.
class RegistryKey {
public:
    RegistryKey();
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // RegOpenKeyExW(HKLM, subKey, KEY_READ [| KEY_WOW64_64KEY]): 0, 2 (no
    // such key), 161 (a name starting with '\\'); other codes on Windows
    // (87 for an over-long name under wine).
    uint32_t Open(std::u16string_view subKey, bool wow64_64Key);
    void Close();

    // RegQueryValueExW: copies the value into `data` (may be null to ask the
    // size). `*cb` is the buffer size in, the value's size out (terminator
    // included for strings). 0, 2 (no value), 234 (buffer too small, `*cb`
    // the size needed), 6 (key not open) or 87 (data without `cb`). A text
    // stored without terminator gets one after it when there is room.
    uint32_t QueryValue(std::u16string_view name, uint32_t* type, void* data, uint32_t* cb) const;

    // Conveniences over QueryValue.
    uint32_t QueryDword(std::u16string_view name, uint32_t* value) const;
    uint32_t QueryString(std::u16string_view name, std::u16string* value) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// True on 64-bit Windows (GetNativeSystemInfo); always true on posix.
bool Is64BitWindows();

// ------------------------------------------------------------------ libraries
// A library loaded by its full path (LoadLibraryW). posix: a name "X.dll" is
// looked up as "libX.so" in the same folder.
class Library {
public:
    Library();
    ~Library();  // frees the library
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // 0 or code: 126 when it cannot be loaded, 87 for an empty or relative
    // path (a bare name would let the loader's search path choose the file).
    uint32_t Load(std::u16string_view fullPath);
    bool IsLoaded() const;
    // GetProcAddress; null (last error 127) when absent.
    void* Symbol(const char* name) const;
    void Free();

private:
    void* m_handle = nullptr;
};

// ------------------------------------------------------------------------ COM
// COM for the calling thread (apartment model); uninitialised on
// destruction. A no-op on posix.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    int32_t Result() const { return m_hr; }

private:
    int32_t m_hr = 0;
};

// How far an ISO-2022-JP conversion got, for callers that report each step.
enum class Iso2022JpStep : uint32_t {
    None,         // the conversion object could not be created
    Created,      // created; Initialize(50220, 1200, 0) failed
    Initialized,  // the sizing call failed
    Sized,        // sized (a size of 0 ends here with S_OK and no text)
    Converted,    // the text is in *out
};

// ISO-2022-JP bytes to UTF-16. Windows: the MLang conversion object
// (CMLangConvertCharset, 50220 to 1200), on a thread with COM initialised;
// posix: the same reading as the MLang object gives under wine, broken text
// included (posix/Iso2022Jp.cpp says how). Returns an HRESULT: 0 (S_OK) on
// success, negative on failure (0x80004005 for text cut off inside an
// escape or a character; CO_E_NOTINITIALIZED on Windows without COM). An
// empty text succeeds with no text. `*reached` tells the last step that
// worked.
int32_t ConvertIso2022JpToUtf16(std::string_view bytes, std::u16string* out,
                                Iso2022JpStep* reached = nullptr);

// ------------------------------------------------------------- process, time
uint32_t ProcessId();
uint32_t ThreadId();

struct LocalTime {
    uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
// GetLocalTime.
LocalTime GetLocalTime();

// Console output (WriteConsoleW; posix writes UTF-8 to stdout). When the
// output is redirected, the Windows build writes UTF-8 with WriteFile too.
// A closed output is no harm (no SIGPIPE on posix).
void WriteConsole(std::u16string_view text);
// Debugger output (OutputDebugStringW; posix writes to stderr as UTF-8).
// Neither output changes the thread's last error.
void OutputDebugString(std::u16string_view text);

// -------------------------------------------------------------- environment
// Reads an environment variable; false when it is not set.
bool GetEnvironment(const char* name, std::string* value);

}  // namespace platform
