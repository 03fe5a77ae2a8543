/*
 * Turns a mail index into a message's record in two steps: the array gives the node at that
 * position, then the map gives that node's record. FindMimeInfo stops after a failed range check,
 * so a bad index logs one line, not two. The map keeps ownership of the records returned.
 */
#include "records/MimeIndex.h"

#include "log/DebugLog.h"

// The lookup runs on behalf of the message object, so its lines carry the
// message object's source name, like every other line of its operations.
static constexpr char16_t kSource[] = u"CMimeMessage.cpp";

bool IsMailIndexInRange(const CMimeInfoArray& arrayMimeInfo, uint32_t dwMailIndex) {
    const int32_t nIndex = static_cast<int32_t>(dwMailIndex);
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= arrayMimeInfo.size()) {
        PELLORI_LOG(kSource, "m_arrayMimeInfo.GetSize() <= (int)dwMailIndex");
        return false;
    }
    return true;
}

CMimeInfo* LookupMimeInfo(const CMimeInfoMap& mapMimeInfo, const CMimeInfoArray& arrayMimeInfo,
                          uint32_t dwMailIndex) {
    const int32_t nIndex = static_cast<int32_t>(dwMailIndex);
    CMimeInfo* pMimeInfo = nullptr;
    // Tests the range again, so that an unchecked index ends in the log line below and not in a
    // read past the array.
    if (nIndex >= 0 && static_cast<size_t>(nIndex) < arrayMimeInfo.size())
        pMimeInfo = FindMimeInfoOf(mapMimeInfo, arrayMimeInfo[static_cast<size_t>(nIndex)]);
    if (pMimeInfo == nullptr)
        PELLORI_LOG(kSource, "FALSE == m_mapMimeInfo.Lookup(pMessage, pMimeInfo)");
    return pMimeInfo;
}

CMimeInfo* FindMimeInfo(const CMimeInfoMap& mapMimeInfo, const CMimeInfoArray& arrayMimeInfo,
                        uint32_t dwMailIndex) {
    if (!IsMailIndexInRange(arrayMimeInfo, dwMailIndex))
        return nullptr;
    return LookupMimeInfo(mapMimeInfo, arrayMimeInfo, dwMailIndex);
}

CMimeInfo* FindMimeInfoOf(const CMimeInfoMap& mapMimeInfo, const mime::Message* pMessage) {
    const auto found = mapMimeInfo.find(pMessage);
    // An entry may hold no record, so null can also come from a node that was found.
    return found == mapMimeInfo.end() ? nullptr : found->second.get();
}
