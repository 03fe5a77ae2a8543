// The message index of a parsed mail and the one way every operation that
// takes a dwMailIndex finds the message's record.
//
// m_arrayMimeInfo holds the message nodes in walk order (index 0 is the
// outer message); m_mapMimeInfo maps each of them to its record and owns the
// records. dwMailIndex arrives from the host as an unsigned 32-bit value and
// is compared as a signed int, so a value of 2^31 or more is negative and
// names no message.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "records/MimeInfo.h"

using CMimeInfoMap = std::unordered_map<const mime::Message*, std::unique_ptr<CMimeInfo>>;
using CMimeInfoArray = std::vector<mime::Message*>;

// First step: true when dwMailIndex is a position of arrayMimeInfo. Logs
// "m_arrayMimeInfo.GetSize() <= (int)dwMailIndex" otherwise.
bool IsMailIndexInRange(const CMimeInfoArray& arrayMimeInfo, uint32_t dwMailIndex);

// Second step: the record of the message at dwMailIndex, or none (logging
// "FALSE == m_mapMimeInfo.Lookup(pMessage, pMimeInfo)") when the message is
// not in the map or maps to no record. dwMailIndex must be in range.
CMimeInfo* LookupMimeInfo(const CMimeInfoMap& mapMimeInfo, const CMimeInfoArray& arrayMimeInfo,
                          uint32_t dwMailIndex);

// Both steps: the record of the message at dwMailIndex, or none.
CMimeInfo* FindMimeInfo(const CMimeInfoMap& mapMimeInfo, const CMimeInfoArray& arrayMimeInfo,
                        uint32_t dwMailIndex);

// The record of a message node, or none.
CMimeInfo* FindMimeInfoOf(const CMimeInfoMap& mapMimeInfo, const mime::Message* pMessage);
