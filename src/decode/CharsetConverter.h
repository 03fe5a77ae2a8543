// The library route: the product's character-set conversion library, loaded
// from the install folder and reached by its C entry points. A converter is
// a local object of one conversion: constructing it loads the library,
// destroying it frees it, so no library stays loaded between conversions.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Platform.h"

// The entry points as the library exports them (C functions; the wide text is
// UTF-16 in both builds).
using PFN_QelGetCurrentCharset = const char* (*)();
using PFN_QelMultiByteToWideChar = int (*)(const char* szCharset, const char* pSource, int nSource,
                                           char16_t* pDest, int nDest);
using PFN_QelWideCharToMultiByte = int (*)(const char* szCharset, const char16_t* pSource,
                                           int nSource, char* pDest, int nDest);

// The library's file name; the posix loader reads it as libTravic.so.
inline constexpr char16_t kCharsetLibraryName[] = u"Travic.dll";

class CCharsetConverter {
public:
    // Loads the library; a failure leaves the converter empty, and every
    // conversion then gives 0.
    CCharsetConverter();
    virtual ~CCharsetConverter();
    CCharsetConverter(const CCharsetConverter&) = delete;
    CCharsetConverter& operator=(const CCharsetConverter&) = delete;

    // 0, or 1003 (ERROR_CAN_NOT_COMPLETE) when a library is already held, it
    // cannot be loaded, or an entry point is missing (the library then stays
    // loaded until Unload).
    uint32_t Load();
    // Frees the library and clears the entry points; always 0.
    uint32_t Unload();

    // The library's conversions: the number of characters (bytes) written,
    // or needed when there is no destination and its capacity is 0; 0 on
    // failure, and when the library or the entry point is missing.
    int ToWideChar(const char* szCharset, const char* pSource, uint32_t nSource, char16_t* pDest,
                   uint32_t nDest) const;
    int ToMultiByte(const char* szCharset, const char16_t* pSource, uint32_t nSource, char* pDest,
                    uint32_t nDest) const;

private:
    std::unique_ptr<platform::Library> m_hModule;  // null when not loaded
    PFN_QelGetCurrentCharset m_pfnGetCurrentCharset = nullptr;
    PFN_QelMultiByteToWideChar m_pfnMultiByteToWideChar = nullptr;
    PFN_QelWideCharToMultiByte m_pfnWideCharToMultiByte = nullptr;
};
