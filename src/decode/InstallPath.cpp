#include "decode/InstallPath.h"

#include <vector>

namespace {

constexpr uint32_t kErrorBufferOverflow = 111;
constexpr uint32_t kErrorBadPathname = 161;

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/' || c == platform::PathSeparator();
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// A full path in the form of either build: "C:\...", "\\server\..." or "/...".
// Anything else would be resolved against the current folder.
bool IsFullPath(std::u16string_view path) {
    if (path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == u':' && IsSeparator(path[2]))
        return true;
    return !path.empty() && IsSeparator(path[0]);
}

}  // namespace

bool Is64BitWindows() {
    return platform::Is64BitWindows();
}

uint32_t GetInstallPath(std::u16string* pstrInstallPath) {
    if (!pstrInstallPath)
        return platform::kErrorInvalidParameter;
    platform::RegistryKey key;
    uint32_t dwResult = key.Open(kInstallPathKey, Is64BitWindows());
    if (dwResult != platform::kErrorSuccess)
        return dwResult;

    // A buffer of the system's path length; its size is passed in bytes.
    std::vector<char16_t> buffer(kMaxPathLength, u'\0');
    uint32_t dwType = platform::kRegNone;
    uint32_t cbData = static_cast<uint32_t>(buffer.size() * sizeof(char16_t));
    dwResult = key.QueryValue(kInstallPathValue, &dwType, buffer.data(), &cbData);
    key.Close();
    if (dwResult != platform::kErrorSuccess)
        return dwResult;
    if (dwType != platform::kRegSz && dwType != platform::kRegExpandSz)
        return platform::kErrorInvalidData;

    // The text ends at its terminator, or at the end of the data when the
    // value was stored without one.
    std::u16string strPath(buffer.data(), cbData / sizeof(char16_t));
    const size_t nul = strPath.find(u'\0');
    if (nul != std::u16string::npos)
        strPath.resize(nul);
    if (strPath.empty())
        return platform::kErrorInvalidData;
    if (!IsFullPath(strPath))
        return kErrorBadPathname;
    if (!IsSeparator(strPath.back())) {
        // The separator must fit with the terminator.
        if (strPath.size() + 1 >= kMaxPathLength)
            return kErrorBufferOverflow;
        strPath += platform::PathSeparator();
    }
    *pstrInstallPath = std::move(strPath);
    return platform::kErrorSuccess;
}

std::unique_ptr<platform::Library> LoadLibraryFromInstallPath(const char16_t* szFileName) {
    const std::u16string_view strFileName = szFileName ? szFileName : u"";
    // A bare file name: a folder part could lead out of the install folder.
    bool bHasFolder = false;
    for (char16_t c : strFileName) bHasFolder = bHasFolder || IsSeparator(c);
    if (strFileName.empty() || bHasFolder) {
        platform::SetLastError(platform::kErrorInvalidParameter);
        return nullptr;
    }
    std::u16string strPath;
    const uint32_t dwResult = GetInstallPath(&strPath);
    if (dwResult != platform::kErrorSuccess) {
        platform::SetLastError(dwResult);
        return nullptr;
    }
    strPath += strFileName;
    if (strPath.size() >= kMaxPathLength) {
        platform::SetLastError(platform::kErrorInsufficientBuffer);
        return nullptr;
    }
    auto library = std::make_unique<platform::Library>();
    const uint32_t dwLoad = library->Load(strPath);
    if (dwLoad != platform::kErrorSuccess) {
        platform::SetLastError(dwLoad);
        return nullptr;
    }
    return library;
}
