// LoadLibrary of Pellori.dll by its full path in the tool's own folder: never
// through the search path, which a planted DLL in the current folder could win.
#include "HostLibrary.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

namespace tool {

namespace {

std::wstring OwnFolder() {
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0 || n >= path.size())
        return L".";
    path.resize(n);
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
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

bool ReadWholeFile(const std::u16string& path, std::string* bytes) {
    std::wstring wide(path.begin(), path.end());
    FILE* file = _wfopen(wide.c_str(), L"rb");
    if (file == nullptr)
        return false;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, got);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

void WriteOut(const std::string& text) {
    // UTF-8 bytes, also when the output is a console.
    SetConsoleOutputCP(CP_UTF8);
    // Binary mode: the text-mode stream would write CR LF for each "\n", and
    // the dump must be the same bytes in both builds.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace tool
