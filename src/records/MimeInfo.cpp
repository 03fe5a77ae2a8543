#include "records/MimeInfo.h"

#include "log/DebugLog.h"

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
