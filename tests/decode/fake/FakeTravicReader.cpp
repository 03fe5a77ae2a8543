// A stand-in for the conversion library, for the tests of its callers. It
// shows what it was called with: its wide result is the character-set name,
// a ':' and the source bytes widened one by one, so a test sees which name
// reached the library.
#include <cstring>
#include <string>

extern "C" {

FAKE_TRAVIC_EXPORT const char* QelGetCurrentCharset() {
    return "FAKE";
}

FAKE_TRAVIC_EXPORT int QelMultiByteToWideChar(const char* szCharset, const char* pSource,
                                              int nSource, char16_t* pDest, int nDest) {
    if (!szCharset || !pSource || nSource <= 0 || nDest < 0)
        return 0;
    std::u16string result;
    for (const char* p = szCharset; *p; ++p) result.push_back(static_cast<unsigned char>(*p));
    result.push_back(u':');
    for (int i = 0; i < nSource; ++i) result.push_back(static_cast<unsigned char>(pSource[i]));
    const int count = static_cast<int>(result.size());
    if (!pDest)
        return nDest == 0 ? count : 0;
    if (nDest < count)
        return 0;
    std::memcpy(pDest, result.data(), result.size() * sizeof(char16_t));
    return count;
}
}
