// A whole file read into memory: the mail Open reads, and the file whose
// contents replace an attachment. One loop, so that both read a file alike.
#pragma once

#include <cstdint>

#include "mime/MimeString.h"
#include "platform/Platform.h"

// The block of one read.
inline constexpr uint32_t kFileReadBlock = 4096;

// Reads `file` from where it stands to its end: blocks of kFileReadBlock
// bytes through `pBlock` (that size) until a read brings less than a block,
// each appended to `pstrOut`, which is first reserved to `nSize` more bytes
// so that appending never reallocates. 0, 8
// (ERROR_NOT_ENOUGH_MEMORY) when the bytes cannot be held, or the platform's
// code of the read that failed; what came before a failure stays appended.
uint32_t ReadToEnd(platform::File& file, uint64_t nSize, char* pBlock, mime::String* pstrOut);
