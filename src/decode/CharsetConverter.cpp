/*
 * Wraps a conversion library loaded at run time: Load finds it in the install folder and looks up
 * three C functions, ToWideChar and ToMultiByte pass calls through the stored pointers, and Unload
 * drops the pointers and the library. The constructor loads and the destructor unloads, so a
 * caller can go straight to the conversions.
 */
#include "decode/CharsetConverter.h"

#include <climits>

#include "decode/InstallPath.h"

namespace {

constexpr uint32_t kErrorCanNotComplete = 1003;

// An entry point by name, as the function type the caller expects.
template <typename Function>
Function EntryPoint(const platform::Library& library, const char* szName) {
    // The cast cannot check the signature: Function must match the exported function's parameters
    // and calling convention, or calling it is undefined.
    return reinterpret_cast<Function>(library.Symbol(szName));
}

// Lengths beyond the entry points' int would arrive negative (and -1 means
// "zero-terminated" there): they are refused instead.
bool FitsInt(uint32_t n) {
    return n <= static_cast<uint32_t>(INT_MAX);
}

}  // namespace

CCharsetConverter::CCharsetConverter() {
    Load();
}

CCharsetConverter::~CCharsetConverter() {
    Unload();
}

uint32_t CCharsetConverter::Load() {
    if (m_hModule)
        return kErrorCanNotComplete;
    m_hModule = LoadLibraryFromInstallPath(kCharsetLibraryName);
    if (!m_hModule)
        return kErrorCanNotComplete;
    m_pfnGetCurrentCharset =
        EntryPoint<PFN_QelGetCurrentCharset>(*m_hModule, "QelGetCurrentCharset");
    m_pfnMultiByteToWideChar =
        EntryPoint<PFN_QelMultiByteToWideChar>(*m_hModule, "QelMultiByteToWideChar");
    m_pfnWideCharToMultiByte =
        EntryPoint<PFN_QelWideCharToMultiByte>(*m_hModule, "QelWideCharToMultiByte");
    // A missing entry point leaves m_hModule set, so a repeated Load fails at its first test until
    // Unload has run.
    if (!m_pfnGetCurrentCharset || !m_pfnMultiByteToWideChar || !m_pfnWideCharToMultiByte)
        return kErrorCanNotComplete;
    return 0;
}

uint32_t CCharsetConverter::Unload() {
    if (m_hModule) {
        // Cleared while the library is still loaded, so no pointer outlives the code it leads to.
        m_pfnGetCurrentCharset = nullptr;
        m_pfnMultiByteToWideChar = nullptr;
        m_pfnWideCharToMultiByte = nullptr;
        m_hModule.reset();  // frees the library
    }
    return 0;
}

int CCharsetConverter::ToWideChar(const char* szCharset, const char* pSource, uint32_t nSource,
                                  char16_t* pDest, uint32_t nDest) const {
    // Tests just the pointer this call uses, so it still converts when Load failed because one of
    // the other entry points was missing.
    if (!m_hModule || !m_pfnMultiByteToWideChar)
        return 0;
    if (!FitsInt(nSource) || !FitsInt(nDest))
        return 0;
    return m_pfnMultiByteToWideChar(szCharset, pSource, static_cast<int>(nSource), pDest,
                                    static_cast<int>(nDest));
}

int CCharsetConverter::ToMultiByte(const char* szCharset, const char16_t* pSource, uint32_t nSource,
                                   char* pDest, uint32_t nDest) const {
    if (!m_hModule || !m_pfnWideCharToMultiByte)
        return 0;
    if (!FitsInt(nSource) || !FitsInt(nDest))
        return 0;
    return m_pfnWideCharToMultiByte(szCharset, pSource, static_cast<int>(nSource), pDest,
                                    static_cast<int>(nDest));
}
