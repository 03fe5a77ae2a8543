#include "message/frame/FileReading.h"

#include <algorithm>
#include <new>

#include "pellori/Pellori.h"

uint32_t ReadToEnd(platform::File& file, uint64_t nSize, char* pBlock, mime::String* pstrOut) {
    const size_t nStart = pstrOut->size();
    size_t nFilled = nStart;
    try {
        if (nSize > pstrOut->max_size() - nStart)
            return PELLORI_ERROR_NOT_ENOUGH_MEMORY;
        // The bytes the size promises are read straight into their place,
        // a block at a time: setting them to zero first costs less than
        // copying every block out of a buffer. The last piece shorter than a
        // block, and whatever the file grew by, come through the block.
        // The hint goes first: the zeros are what first touches the memory.
        pstrOut->reserve(nStart + static_cast<size_t>(nSize));
        platform::PrepareReadBuffer(pstrOut->data() + nStart, static_cast<size_t>(nSize));
        pstrOut->resize(nStart + static_cast<size_t>(nSize));
        uint32_t nRead = 0;
        do {
            nRead = 0;
            if (pstrOut->size() - nFilled >= kFileReadBlock) {
                const uint32_t dwRet = file.Read(pstrOut->data() + nFilled, kFileReadBlock, &nRead);
                if (dwRet != 0) {
                    pstrOut->resize(nFilled);
                    return dwRet;
                }
                nFilled += nRead;
                continue;
            }
            // Only the bytes a read brought are appended, so the block is not
            // cleared before it.
            const uint32_t dwRet = file.Read(pBlock, kFileReadBlock, &nRead);
            if (dwRet != 0) {
                pstrOut->resize(nFilled);
                return dwRet;
            }
            pstrOut->resize(nFilled);
            pstrOut->append(pBlock, nRead);
            nFilled += nRead;
        } while (nRead == kFileReadBlock);
        pstrOut->resize(nFilled);
    } catch (const std::bad_alloc&) {
        pstrOut->resize(std::min(pstrOut->size(), nFilled));
        return PELLORI_ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}
