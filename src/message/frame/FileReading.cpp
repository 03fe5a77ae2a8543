#include "message/frame/FileReading.h"

#include <new>

#include "pellori/Pellori.h"

uint32_t ReadToEnd(platform::File& file, uint64_t nSize, char* pBlock, mime::String* pstrOut) {
    try {
        if (nSize > pstrOut->max_size() - pstrOut->size())
            return PELLORI_ERROR_NOT_ENOUGH_MEMORY;
        const size_t nStart = pstrOut->size();
        pstrOut->reserve(nStart + static_cast<size_t>(nSize));
        platform::PrepareReadBuffer(pstrOut->data() + nStart, static_cast<size_t>(nSize));
        uint32_t nRead = 0;
        do {
            // Only the bytes a read brought are appended, so the block is not
            // cleared before it: clearing it cost a pass over the mail.
            nRead = 0;
            const uint32_t dwRet = file.Read(pBlock, kFileReadBlock, &nRead);
            if (dwRet != 0)
                return dwRet;
            pstrOut->append(pBlock, nRead);
        } while (nRead == kFileReadBlock);
    } catch (const std::bad_alloc&) {
        return PELLORI_ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}
