// The stand-in's writing entry point: each character's low byte.
extern "C" {

// One unit gives one byte, so the size is nSource itself: U+D55C becomes 5C. The name must be
// present but does not affect the result.
FAKE_TRAVIC_EXPORT int QelWideCharToMultiByte(const char* szCharset, const char16_t* pSource,
                                              int nSource, char* pDest, int nDest) {
    if (!szCharset || !pSource || nSource <= 0 || nDest < 0)
        return 0;
    if (!pDest)
        return nDest == 0 ? nSource : 0;
    if (nDest < nSource)
        return 0;
    for (int i = 0; i < nSource; ++i) pDest[i] = static_cast<char>(pSource[i] & 0xFF);
    return nSource;
}
}
