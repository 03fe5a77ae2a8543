#include "records/MimeInfo.h"

#include "log/DebugLog.h"

void CHeaderValues::Add(std::string_view strName, std::string_view strValue) {
    const size_t nStart = m_strBytes.size();
    try {
        m_strBytes.append(strName);
        m_strBytes.append(strValue);
        m_arrayEntry.push_back(Entry{nStart, strName.size(), strValue.size()});
    } catch (...) {
        m_strBytes.resize(nStart);
        throw;
    }
}

CMimeInfo::~CMimeInfo() {
    DeleteBodyParts();
}

void CMimeInfo::DeleteBodyParts() {
    for (auto& entry : m_mapBodyPart) {
        if (entry.second == nullptr) {
            PELLORI_LOG(u"MimeInfo.cpp", "[Error] if (NULL != pMimeBodyInfo)");
            continue;
        }
        entry.second.reset();
    }
    m_mapBodyPart.clear();
    m_arrayAttachmentBody.clear();
    m_arrayNormalBody.clear();
    m_arrayPartByIndex.clear();
    m_bPartsIndexed = false;
}
