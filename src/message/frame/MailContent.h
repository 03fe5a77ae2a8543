// The raw mail a message object holds (m_strContent), shared with the tree
// built over it, so that a mail is held once and not copied into the tree.
//
// The tree reads the bytes it was built over until it goes; a change of the
// content while a tree shares it (SetBuffer or AppendBuffer before Close)
// therefore gives the object bytes of its own first, and the tree keeps what
// it was built over. Every change either takes effect whole or, when memory
// runs out, leaves the content as it was.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

#include "mime/MimeString.h"

class CMailContent {
public:
    bool empty() const { return size() == 0; }
    size_t size() const { return m_pBytes ? m_pBytes->size() : 0; }
    size_t max_size() const { return str().max_size(); }
    const char* data() const { return str().data(); }
    const char* c_str() const { return str().c_str(); }
    const mime::String& str() const { return m_pBytes ? *m_pBytes : Empty(); }

    void clear() { m_pBytes.reset(); }
    // Empty, keeping the storage for the next mail when nothing else (no
    // tree) holds it and it is small: a host that scans mail after mail
    // then reads each into the same bytes, and the allocator is not made to
    // sort its free lists again for every mail. A large mail's storage goes.
    void Recycle() {
        if (m_pBytes && m_pBytes.use_count() == 1 && m_pBytes->capacity() <= kKeptCapacity)
            m_pBytes->clear();
        else
            m_pBytes.reset();
    }
    static constexpr size_t kKeptCapacity = 256 * 1024;
    void assign(std::string_view bytes) {
        if (Shared()) {
            m_pBytes = std::make_shared<mime::String>(bytes);
            return;
        }
        Own().assign(bytes);
    }
    void assign(const char* pBytes, size_t nLength) { assign(std::string_view(pBytes, nLength)); }
    void append(const char* pBytes, size_t nLength) {
        if (Shared()) {
            auto pCopy = std::make_shared<mime::String>();
            pCopy->reserve(m_pBytes->size() + nLength);
            pCopy->append(*m_pBytes).append(pBytes, nLength);
            m_pBytes = std::move(pCopy);
            return;
        }
        Own().append(pBytes, nLength);
    }
    CMailContent& operator=(mime::String&& strBytes) {
        m_pBytes = std::make_shared<mime::String>(std::move(strBytes));
        return *this;
    }

    // The bytes to change in place: the object's own (copied first when a
    // tree shares them).
    mime::String& Own() {
        if (!m_pBytes)
            m_pBytes = std::make_shared<mime::String>();
        else if (Shared())
            m_pBytes = std::make_shared<mime::String>(*m_pBytes);
        return *m_pBytes;
    }
    // The bytes for a tree to be built over, shared rather than copied.
    std::shared_ptr<const mime::String> Share() {
        if (!m_pBytes)
            m_pBytes = std::make_shared<mime::String>();
        return m_pBytes;
    }

private:
    bool Shared() const { return m_pBytes && m_pBytes.use_count() > 1; }
    static const mime::String& Empty() {
        static const mime::String strEmpty;
        return strEmpty;
    }

    std::shared_ptr<mime::String> m_pBytes;  // none: empty
};
