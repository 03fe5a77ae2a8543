// LoadLibrary of Pellori.dll, which Windows finds in the tool's own folder.
#include "HostLibrary.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace tool {

PELLORI_CREATE_MIME_MESSAGE LoadPellori(std::string* error) {
    HMODULE module = LoadLibraryW(L"Pellori.dll");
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

void WriteOut(const std::string& text) {
    // UTF-8 bytes, also when the output is a console.
    SetConsoleOutputCP(CP_UTF8);
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace tool
