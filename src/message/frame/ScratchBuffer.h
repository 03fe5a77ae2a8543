// Room for the decoded bytes of one piece of a part as it is written to a
// file, kept by the message object from part to part: a scan writes every
// part of every mail, and a buffer made and freed for each of them cost
// more than decoding a small part (and made the allocator sort its free
// lists again each time). Left uncleared: the decoder writes each byte
// before it is written out.
#pragma once

#include <cstddef>
#include <memory>

class CScratchBuffer {
public:
    // Room for at least nSize bytes, valid until the next call.
    char* Get(size_t nSize) {
        if (nSize > m_nSize) {
            m_pData.reset();
            m_nSize = 0;
            m_pData.reset(new char[nSize]);
            m_nSize = nSize;
        }
        return m_pData.get();
    }
    // Gives the room back when it grew past what small parts need (a large
    // part's buffer is not kept for the object's life).
    void Trim() {
        if (m_nSize > kKept) {
            m_pData.reset();
            m_nSize = 0;
        }
    }

private:
    static constexpr size_t kKept = 64 * 1024;
    std::unique_ptr<char[]> m_pData;
    size_t m_nSize = 0;
};
