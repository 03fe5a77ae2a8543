// LoadLibrary of Pellori.dll by its full path in the tool's own folder: never
// through the search path, which a planted DLL in the current folder could
// win. And the Windows side of the tool's file and console services.
#include "HostLibrary.h"

#include <windows.h>
// After windows.h, which they build on.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ToolText.h"

namespace tool {

namespace {

std::wstring Wide(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

std::u16string Narrow16(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

std::wstring OwnFolder() {
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0 || n >= path.size())
        return L".";
    path.resize(n);
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// The private registry root of this run, and its path under HKEY_CURRENT_USER.
std::wstring g_privateRoot;

void DeleteIfEmpty(const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != 0)
        return;
    DWORD subkeys = 1;
    DWORD values = 1;
    const LONG status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr,
                                         nullptr, &values, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (status == 0 && subkeys == 0 && values == 0)
        RegDeleteKeyW(HKEY_CURRENT_USER, path);
}

void DropPrivateRegistry() {
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    if (g_privateRoot.empty())
        return;
    RegDeleteTreeW(HKEY_CURRENT_USER, g_privateRoot.c_str());
    // The keys above go too while they hold nothing (another run of the
    // tool may be using them).
    DeleteIfEmpty(L"Software\\Pellori\\Tool");
    DeleteIfEmpty(L"Software\\Pellori");
}

LONG SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

LONG SetNumber(HKEY key, const wchar_t* name, DWORD number) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                          sizeof number);
}

// Copies every value of HKEY_LOCAL_MACHINE\<path> (the 64-bit view, as the
// library reads it) into `target`.
void CopyValues(const wchar_t* path, HKEY target) {
    HKEY source = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_64KEY, &source) != 0)
        return;
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        DWORD nameLength = 16384;
        DWORD type = 0;
        DWORD size = 0;
        if (RegEnumValueW(source, i, name, &nameLength, nullptr, &type, nullptr, &size) != 0)
            break;
        std::string data(size, '\0');
        nameLength = 16384;
        if (RegEnumValueW(source, i, name, &nameLength, nullptr, &type,
                          reinterpret_cast<BYTE*>(data.data()), &size) == 0)
            RegSetValueExW(target, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), size);
    }
    RegCloseKey(source);
}

}  // namespace

PELLORI_CREATE_MIME_MESSAGE LoadPellori(std::string* error) {
    const std::wstring path = OwnFolder() + L"\\Pellori.dll";
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        *error = "LoadLibrary error " + std::to_string(GetLastError());
        return nullptr;
    }
    FARPROC symbol = GetProcAddress(module, PELLORI_CREATE_MIME_MESSAGE_NAME);
    if (symbol == nullptr) {
        *error = "GetProcAddress error " + std::to_string(GetLastError());
        return nullptr;
    }
    // The library stays loaded for the life of the tool.
    return reinterpret_cast<PELLORI_CREATE_MIME_MESSAGE>(reinterpret_cast<void (*)()>(symbol));
}

// The library reads two keys of HKEY_LOCAL_MACHINE: the debug log settings
// and the product's install folder. For this process only, the tool lets it
// read them from a private volatile key of HKEY_CURRENT_USER instead
// (RegOverridePredefKey), holding a copy of both keys as they stand with the
// install folder set to the tool's own. Other processes, and the machine's
// settings, are untouched; the key goes when the tool ends.
bool UseOwnConversionLibrary(const std::u16string& logFolder, std::string* error) {
    g_privateRoot = L"Software\\Pellori\\Tool\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(GetTickCount64());
    HKEY root = nullptr;
    LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, g_privateRoot.c_str(), 0, nullptr,
                                  REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &root, nullptr);
    if (status != 0) {
        g_privateRoot.clear();
        *error = "registry error " + std::to_string(status);
        return false;
    }
    std::atexit(DropPrivateRegistry);
    const wchar_t* const kLog = L"Software\\Quellsoft\\Marl";
    const wchar_t* const kProduct = L"Software\\Quellsoft\\Harbex";
    HKEY log = nullptr;
    HKEY product = nullptr;
    status = RegCreateKeyExW(root, kLog, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                             &log, nullptr);
    if (status == 0)
        status = RegCreateKeyExW(root, kProduct, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &product, nullptr);
    if (status == 0) {
        CopyValues(kLog, log);
        CopyValues(kProduct, product);
        status = SetText(product, L"InstallPath", OwnFolder() + L"\\");
    }
    if (status == 0 && !logFolder.empty()) {
        status = SetNumber(log, L"DebugLog", 1);
        if (status == 0)
            status = SetNumber(log, L"DebugLogType", 1);
        if (status == 0)
            status = SetText(log, L"DebugLogPath", Wide(logFolder));
    }
    if (status == 0)
        status = RegOverridePredefKey(HKEY_LOCAL_MACHINE, root);
    if (log != nullptr)
        RegCloseKey(log);
    if (product != nullptr)
        RegCloseKey(product);
    RegCloseKey(root);
    if (status != 0) {
        *error = "registry error " + std::to_string(status);
        return false;
    }
    return true;
}

std::vector<std::u16string> WideArguments(int, char**) {
    std::vector<std::u16string> words;
    int count = 0;
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (list == nullptr)
        return words;
    for (int i = 0; i < count; ++i) {
        std::u16string word;
        for (const wchar_t* c = list[i]; *c != 0; ++c) word.push_back(static_cast<char16_t>(*c));
        words.push_back(word);
    }
    LocalFree(list);
    return words;
}

PathKind KindOf(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::Missing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return PathKind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return PathKind::Other;
    return PathKind::File;
}

uint32_t ReadWholeFile(const std::u16string& path, std::string* bytes) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    char buffer[65536];
    DWORD got = 0;
    uint32_t result = 0;
    while (true) {
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            result = GetLastError();
            break;
        }
        if (got == 0)
            break;
        bytes->append(buffer, got);
    }
    CloseHandle(file);
    return result;
}

bool ReadStandardInput(std::string* bytes) {
    _setmode(_fileno(stdin), _O_BINARY);  // the mail's bytes as they are, CR LF kept
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) bytes->append(buffer, got);
    return std::ferror(stdin) == 0;
}

int64_t FileSize(const std::u16string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool ListFolder(const std::u16string& folder, std::vector<std::u16string>* names) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((Wide(folder) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names->push_back(Narrow16(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names->begin(), names->end());
    return true;
}

std::u16string JoinPath(const std::u16string& folder, const std::u16string& name) {
    if (folder.empty() || folder.back() == u'\\' || folder.back() == u'/')
        return folder + name;
    return folder + u"\\" + name;
}

std::u16string BaseName(const std::u16string& path) {
    std::u16string trimmed = path;
    while (trimmed.size() > 1 && (trimmed.back() == u'\\' || trimmed.back() == u'/'))
        trimmed.pop_back();
    const size_t slash = trimmed.find_last_of(u"\\/:");
    return slash == std::u16string::npos ? trimmed : trimmed.substr(slash + 1);
}

uint32_t WriteNewFile(const std::u16string& path, const std::string& bytes) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    size_t done = 0;
    uint32_t result = 0;
    while (done < bytes.size() && result == 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0)
            result = GetLastError() != 0 ? GetLastError() : ERROR_DISK_FULL;
        done += wrote;
    }
    if (!CloseHandle(file) && result == 0)
        result = GetLastError();
    if (result != 0)
        DeleteFileW(Wide(path).c_str());
    return result;
}

uint32_t MakeFolder(const std::u16string& path) {
    if (CreateDirectoryW(Wide(path).c_str(), nullptr))
        return 0;
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : error;
}

std::u16string MakeTemporaryFolder() {
    wchar_t base[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, base);
    if (n == 0 || n > MAX_PATH)
        return u"";
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring path = std::wstring(base) + L"pellori-tool." +
                                  std::to_wstring(GetCurrentProcessId()) + L"." +
                                  std::to_wstring(GetTickCount64() + attempt);
        if (CreateDirectoryW(path.c_str(), nullptr))
            return Narrow16(path);
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return u"";
}

void RemoveFile(const std::u16string& path) {
    DeleteFileW(Wide(path).c_str());
}

void RemoveTree(const std::u16string& path) {
    std::vector<std::u16string> names;
    if (KindOf(path) == PathKind::Folder && ListFolder(path, &names)) {
        for (const std::u16string& name : names) RemoveTree(JoinPath(path, name));
        RemoveDirectoryW(Wide(path).c_str());
    } else {
        DeleteFileW(Wide(path).c_str());
    }
}

bool SameFile(const std::u16string& a, const std::u16string& b) {
    BY_HANDLE_FILE_INFORMATION info[2];
    const std::u16string* paths[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        HANDLE file = CreateFileW(Wide(*paths[i]).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        const BOOL ok = GetFileInformationByHandle(file, &info[i]);
        CloseHandle(file);
        if (!ok)
            return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
           info[0].nFileIndexLow == info[1].nFileIndexLow;
}

namespace {

// UTF-8 bytes, also when the output is a console; binary mode, so that "\n"
// stays one byte and the output is the same bytes in both builds.
void WriteBytes(FILE* stream, const std::string& text) {
    static bool prepared = false;
    if (!prepared) {
        SetConsoleOutputCP(CP_UTF8);
        std::fflush(stdout);
        std::fflush(stderr);
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
        prepared = true;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

void WriteOut(const std::string& text) {
    WriteBytes(stdout, text);
}

void WriteError(const std::string& text) {
    WriteBytes(stderr, text);
}

bool ErrorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void Sleep(unsigned milliseconds) {
    ::Sleep(milliseconds);
}

}  // namespace tool
