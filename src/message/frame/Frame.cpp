// The life of the message object, its content buffer, Close and the two
// small queries.
#include <exception>
#include <new>

#include "log/DebugLog.h"
#include "message/edge/InterfaceEdge.h"
#include "message/frame/CMimeMessage.h"
#include "mime/Library.h"
#include "mime/Message.h"

void LogInterfaceException(const char* szOperation) noexcept {
    try {
        try {
            throw;
        } catch (const std::bad_alloc&) {
            PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::%s Can not allocate Memory",
                        szOperation);
        } catch (const std::exception& e) {
            PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::%s Exception [%s]", szOperation,
                        e.what());
        } catch (...) {
            PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::%s Exception", szOperation);
        }
    } catch (...) {
        // The log could not take the line; the failure value still goes back.
    }
}

CMimeLibraryUse::CMimeLibraryUse() {
    mime::Initialize();
    // The line end belongs to the whole process; every assembly reads it
    // once as it begins, so setting it here never mixes line ends in a mail
    // another thread is writing.
    if (mime::TextUtil::EOL_CHARS != "\r\n")
        mime::TextUtil::EOL_CHARS = "\r\n";
}

CMimeLibraryUse::~CMimeLibraryUse() {
    mime::Finalize();
}

CMimeMessage* CMimeMessage::Create() noexcept {
    try {
        return new CMimeMessage();
    } catch (...) {
        return nullptr;
    }
}

CMimeMessage::CMimeMessage() {
    ResetFields();
}

// Close destroys the records, then the tree; the members follow (COM first,
// the MIME library's pairing last, after every node is gone).
CMimeMessage::~CMimeMessage() {
    Close();
}

void CMimeMessage::ResetFields() {
    // A tree that no record points into (one left by a failed parse) goes
    // now, so that it does not leak when the next parse replaces it. A tree
    // with records stays: only Close may take it, after the records.
    if (m_pMailMessage != nullptr && m_mapMimeInfo.empty())
        m_pMailMessage.reset();
    m_bParsed = 0;
    m_strContent.Recycle();
    m_strWarningText.clear();
    m_namedPartIndex.Clear();
    m_locationIndex.Clear();
    m_nContentLength = 0;
    m_bIso2022JpSubject = 0;
}

void CMimeMessage::DeleteMimeInfos() {
    for (auto& entry : m_mapMimeInfo) {
        if (entry.second == nullptr) {
            PELLORI_LOG(kMessageSource, "[Error] if (NULL != pMimeBodyInfo)");
            continue;
        }
        entry.second.reset();
    }
    m_mapMimeInfo.clear();
    m_arrayMimeInfo.clear();
    m_arrayMimeInfo.shrink_to_fit();
}

bool CMimeMessage::IsMailIndexInRange(DWORD dwMailIndex) const {
    return ::IsMailIndexInRange(m_arrayMimeInfo, dwMailIndex);
}

CMimeInfo* CMimeMessage::LookupMimeInfo(DWORD dwMailIndex) const {
    return ::LookupMimeInfo(m_mapMimeInfo, m_arrayMimeInfo, dwMailIndex);
}

CMimeInfo* CMimeMessage::FindMimeInfo(DWORD dwMailIndex) const {
    return ::FindMimeInfo(m_mapMimeInfo, m_arrayMimeInfo, dwMailIndex);
}

// ------------------------------------------------------------------ slots

CMimeMessage::DWORD CMimeMessage::SetBuffer(const char* pBuffer, DWORD nLength) {
    return Guarded("SetBuffer", DWORD{PELLORI_ERROR_NOT_ENOUGH_MEMORY}, [&]() -> DWORD {
        if (pBuffer == nullptr) {
            PELLORI_LOG(kMessageSource, "NULL == pBuffer");
            return PELLORI_ERROR_BAD_ARGUMENTS;
        }
        // assign either takes the whole copy or, when memory runs out,
        // leaves the content as it was.
        m_strContent.assign(pBuffer, nLength);
        return PELLORI_ERROR_SUCCESS;
    });
}

CMimeMessage::DWORD CMimeMessage::GetBuffer(const char** ppBuffer, DWORD* pnLength) {
    return Guarded("GetBuffer", DWORD{PELLORI_ERROR_INVALID_DATA}, [&]() -> DWORD {
        if (m_strContent.empty())
            return PELLORI_ERROR_INVALID_DATA;
        if (ppBuffer == nullptr || pnLength == nullptr) {
            PELLORI_LOG(kMessageSource, "NULL == ppBuffer || NULL == pnLength");
            return PELLORI_ERROR_BAD_ARGUMENTS;
        }
        *ppBuffer = m_strContent.c_str();
        *pnLength = static_cast<DWORD>(static_cast<uint32_t>(m_strContent.size()));
        return PELLORI_ERROR_SUCCESS;
    });
}

CMimeMessage::DWORD CMimeMessage::AppendBuffer(const char* pBuffer, uint64_t nLength) {
    return Guarded("AppendBuffer", DWORD{PELLORI_ERROR_NOT_ENOUGH_MEMORY}, [&]() -> DWORD {
        if (pBuffer == nullptr || nLength == 0) {
            PELLORI_LOG(kMessageSource, "NULL == pBuffer");
            return PELLORI_ERROR_BAD_ARGUMENTS;
        }
        if (nLength > m_strContent.max_size() - m_strContent.size())
            return PELLORI_ERROR_NOT_ENOUGH_MEMORY;
        m_strContent.append(pBuffer, static_cast<size_t>(nLength));
        return PELLORI_ERROR_SUCCESS;
    });
}

void CMimeMessage::Close() {
    try {
        DeleteMimeInfos();
        m_strWarningText.clear();
        m_pMailMessage.reset();
        m_arrayDetachedNode.clear();
        m_strContent.Recycle();
        // What belonged to the mail that is gone, so that nothing of it
        // reaches the next one.
        m_bParsed = 0;
        m_nContentLength = 0;
        m_bIso2022JpSubject = 0;
        m_strRawSubject.clear();
        m_libraryRoute.Release();
        m_namedPartIndex.Clear();
        m_locationIndex.Clear();
    } catch (...) {
        LogInterfaceException("Close");
    }
}

void CMimeMessage::Release() {
    Destroy(PELLORI_DESTROY_FREE);
}

void CMimeMessage::Destroy(DWORD dwFlags) {
    if ((dwFlags & PELLORI_DESTROY_FREE) != 0) {
        delete this;
    } else {
        this->~CMimeMessage();
    }
}

CMimeMessage::DWORD CMimeMessage::GetMailCount() {
    return static_cast<DWORD>(m_arrayMimeInfo.size());
}

CMimeMessage::DWORD CMimeMessage::Reserved() {
    return 0;
}
