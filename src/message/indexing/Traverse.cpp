// The walk that indexes a parsed mail, depth first in document order:
// TraverseMessage records a message, TraverseBody records the parts of a body
// and files each leaf part, TraverseBodyPart records a part's media type and
// descends into its body.
//
// What the queries rely on:
// - dwMailIndex numbers the messages in pre-order: 0 is the outer message, a
//   nested message gets the next number when the walk reaches its
//   message/rfc822 part, before the parts that follow that part;
// - part indices count, per message, every part of every multipart body in
//   walk order, containers before their own parts;
// - a part's index path is the list of positions from its message's body
//   down to the part;
// - only leaf parts are filed, each exactly once, by its reading
//   (PartReading.h): a leaf with a Content-Disposition field, or with a media
//   type other than text, message and multipart, is an attachment; every
//   other leaf is a text body, before a forwarded mail in the body and after
//   it alike; a single-part message's body is always its one text body;
// - a part's m_pMessage is set only when its body holds a nested message,
//   and every nested message the parser made is indexed.
//
// A multipart body that the parser could not split into parts (no usable
// boundary) is walked as a leaf, so that its bytes are still filed and reach
// the scanner; an entity kept whole at a bound is one attachment of its raw
// bytes (below).
#include <memory>
#include <new>
#include <utility>

#include "decode/AnsiText.h"
#include "log/DebugLog.h"
#include "message/edge/InterfaceEdge.h"
#include "message/frame/CMimeMessage.h"
#include "message/indexing/HeaderFields.h"
#include "message/indexing/PartReading.h"
#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/Field.h"
#include "mime/Headers.h"
#include "mime/MediaType.h"
#include "mime/Message.h"

namespace {

void LogNoMimeInfo() {
    PELLORI_LOG(kMessageSource, "NULL == pMimeInfo");
    PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::TraverseHeaders NULL == pMimeInfo");
}

void LogNoBodyInformation() {
    PELLORI_LOG(kMessageSource, "[Info] No Body Infomation 0 == cBody.getString().length()");
}

void LogLookupFailed() {
    PELLORI_LOG(kMessageSource,
                "CMimeMessage::TraverseBody -> 0 == m_mapBodyPart.Lookup((BodyPart*)&part, "
                "pFindQelBodyPart)");
    PELLORI_LOG(kMessageSource,
                "[ERROR] CMimeMessage::TraverseBody -> 0 == m_mapBodyPart.Lookup((BodyPart*)&part, "
                "pFindQelBodyPart)");
}

void LogNoFoundRecord() {
    PELLORI_LOG(kMessageSource, "CMimeMessage::TraverseBody -> NULL == pFindQelBodyPart");
    PELLORI_LOG(kMessageSource, "[ERROR] CMimeMessage::TraverseBody -> NULL == pFindQelBodyPart");
}

// A new part record, or none (logged) when memory ran out.
std::unique_ptr<CMimeBodyInfo> NewBodyInfo() {
    std::unique_ptr<CMimeBodyInfo> pMimeBodyInfo(new (std::nothrow) CMimeBodyInfo);
    if (pMimeBodyInfo == nullptr) {
        const int nError = static_cast<int>(platform::GetLastError());
        PELLORI_LOG(kMessageSource,
                    "CMimeMessage::TraverseBody -> pQelBodyPart = new CMimeBodyInfo;");
        PELLORI_LOG(kMessageSource,
                    "[ERROR] CMimeMessage::TraverseBody -> pQelBodyPart = new CMimeBodyInfo [%d]",
                    nError);
    }
    return pMimeBodyInfo;
}

// The media type of an entity's Content-Type field, or none when it has no
// such field (hasField first: contentType() would add one).
mime::MediaType* FindContentType(mime::Entity& entity) {
    mime::Headers& headers = entity.headers();
    if (!headers.hasField("Content-Type"))
        return nullptr;
    return &headers.contentType();
}

// Converts a media type or subtype for the record; the record keeps its
// value when the text cannot be converted.
void StoreTypeText(std::string_view strText, std::u16string* pstrOut, const char* szOperation) {
    try {
        std::u16string strWide;
        if (ConvertUnicode(strText, &strWide))
            *pstrOut = std::move(strWide);
    } catch (const std::bad_alloc&) {
        PELLORI_LOG(kMessageSource, "NULL == pszTmp");
        PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::%s Can not allocate Memory",
                    szOperation);
    }
}

// ------------------------------------------------ entities kept whole
// An entity the parser kept whole at a bound (nesting, parts, the tree's
// budget) holds the rest of its bytes unsplit in its body: it is one
// attachment of those raw bytes (its reading says so, PartReading.h), named
// and typed as a file, so that nothing past a bound is hidden from the
// scanner (which unpacks mail-like files). The first of them in each
// message are logged with the bound's name.
constexpr uint32_t kKeptWholeLogLines = 32;

bool FileKeptWhole(CMimeInfo* pMimeInfo, CMimeBodyInfo* pMimeBodyInfo) {
    const mime::Entity* pEntity = pMimeBodyInfo->m_pBodyPart;
    if (pEntity == nullptr || pEntity->bound() == mime::Bound::None)
        return false;
    pMimeBodyInfo->m_bAttachment = 1;
    pMimeBodyInfo->m_bBase64 = 0;
    pMimeBodyInfo->m_bQuotedPrintable = 0;
    pMimeBodyInfo->m_strTransferEncoding.clear();
    pMimeBodyInfo->m_strContentType = u"application";
    pMimeBodyInfo->m_strContentSubType = u"octet-stream";
    if (pMimeBodyInfo->m_strFileName.empty())
        pMimeBodyInfo->m_strFileName = u"Unknown";
    pMimeInfo->m_arrayAttachmentBody.push_back(pMimeBodyInfo);
    if (++pMimeInfo->m_nKeptWhole <= kKeptWholeLogLines)
        PELLORI_LOG(kMessageSource,
                    "[Info] CMimeMessage::TraverseBody [%s] bound: part [%d] kept whole, "
                    "attachment [%d] of its raw bytes",
                    mime::BoundName(pEntity->bound()),
                    static_cast<int>(pMimeBodyInfo->m_nPartIndex),
                    static_cast<int>(pMimeInfo->m_arrayAttachmentBody.size() - 1));
    return true;
}

}  // namespace

void CMimeMessage::TraverseMessage(mime::Message* pMessage) {
    if (pMessage == nullptr)
        return;
    std::unique_ptr<CMimeInfo> pNewMimeInfo(new (std::nothrow) CMimeInfo);
    if (pNewMimeInfo == nullptr) {
        PELLORI_LOG(kMessageSource, "NULL == pMimeInfo");
        PELLORI_LOG(kMessageSource, "[Error] CMimeMessage::TraverseMessage NULL == pMimeInfo");
        return;
    }
    CMimeInfo* pMimeInfo = pNewMimeInfo.get();
    // The position in the array is the message's dwMailIndex.
    m_arrayMimeInfo.push_back(pMessage);
    m_mapMimeInfo[pMessage] = std::move(pNewMimeInfo);

    pMimeInfo->m_pRootHeaders = &pMessage->headers();
    TraverseHeaders(pMimeInfo, pMimeInfo->m_pRootHeaders, nullptr);
    TraverseBody(pMimeInfo, &pMessage->body());

    // Each of the two ends with the value of the last text body that has one.
    for (const CMimeBodyInfo* pMimeBodyInfo : pMimeInfo->m_arrayNormalBody) {
        if (pMimeBodyInfo == nullptr) {
            PELLORI_LOG(kMessageSource, "[Error] if (NULL != pMimeBodyInfo)");
            continue;
        }
        if (!pMimeBodyInfo->m_strCharset.empty())
            pMimeInfo->m_strCharset = pMimeBodyInfo->m_strCharset;
        if (!pMimeBodyInfo->m_strTransferEncoding.empty())
            pMimeInfo->m_strTransferEncoding = pMimeBodyInfo->m_strTransferEncoding;
    }
}

void CMimeMessage::TraverseBody(CMimeInfo* pMimeInfo, mime::Body* pBody) {
    if (pMimeInfo == nullptr) {
        LogNoMimeInfo();
        return;
    }
    if (pBody == nullptr)
        return;
    if (pBody->getString().empty())
        LogNoBodyInformation();
    mime::Entity* pEntity = mime::node_cast<mime::Entity>(pBody->parent());
    if (pEntity == nullptr) {
        PELLORI_LOG(kMessageSource,
                    "[ERROR] CMimeMessage::TraverseBody -> Node* node = aBody.parent();");
        return;
    }
    CBodyPartMap& mapBodyPart = pMimeInfo->m_mapBodyPart;
    const mime::MediaType* pType = FindContentType(*pEntity);
    const int nNumBodyParts = pBody->numBodyParts();

    if (pType != nullptr && pType->typeAsEnum() == mime::MediaType::MULTIPART &&
        nNumBodyParts > 0) {
        for (int i = 0; i < nNumBodyParts; ++i) {
            std::unique_ptr<CMimeBodyInfo> pNewBodyInfo = NewBodyInfo();
            if (pNewBodyInfo == nullptr)
                return;
            // The parts of a recorded part continue its path.
            const auto itEntity = mapBodyPart.find(pEntity);
            if (itEntity != mapBodyPart.end()) {
                if (itEntity->second == nullptr) {
                    PELLORI_LOG(kMessageSource,
                                "[ERROR] CMimeMessage::TraverseBody -> NULL == pFindQelBodyPart");
                    return;
                }
                // Room for the part's own position too: one allocation.
                const std::vector<int32_t>& parentPath = itEntity->second->m_listIndexPath;
                pNewBodyInfo->m_listIndexPath.reserve(parentPath.size() + 1);
                pNewBodyInfo->m_listIndexPath.assign(parentPath.begin(), parentPath.end());
            }
            mime::BodyPart& part = pBody->bodyPartAt(i);
            // Set for a forwarded mail only, wherever the part stands: the
            // queries report it as a message attachment by this pointer.
            pNewBodyInfo->m_pMessage = part.body().message();
            pNewBodyInfo->m_listIndexPath.push_back(i);
            pNewBodyInfo->m_pBodyPart = &part;
            pNewBodyInfo->m_nPartIndex = static_cast<int32_t>(pMimeInfo->m_nPartCounter);
            CMimeBodyInfo* pMimeBodyInfo = pNewBodyInfo.get();
            mapBodyPart[&part] = std::move(pNewBodyInfo);
            ++pMimeInfo->m_nPartCounter;
            TraverseBodyPart(pMimeInfo, pMimeBodyInfo, &part);
        }
        return;
    }

    // A leaf.
    if (nNumBodyParts != 0) {
        PELLORI_LOG(kMessageSource, "CMimeMessage::TraverseBody -> 0 != nNumBodyParts");
        PELLORI_LOG(kMessageSource, "[ERROR] CMimeMessage::TraverseBody -> 0 != nNumBodyParts");
        return;
    }
    if (!mapBodyPart.empty()) {
        // A part recorded above: its fields decide where it is filed.
        const auto itEntity = mapBodyPart.find(pEntity);
        if (itEntity == mapBodyPart.end()) {
            LogLookupFailed();
            return;
        }
        CMimeBodyInfo* pMimeBodyInfo = itEntity->second.get();
        if (pMimeBodyInfo == nullptr) {
            LogNoFoundRecord();
            return;
        }
        TraverseHeaders(pMimeInfo, &pEntity->headers(), pMimeBodyInfo);
        pMimeBodyInfo->m_pBody = pBody;
        FileLeaf(pMimeInfo, pMimeBodyInfo);
    } else {
        // The message's own body is a single part; its header block was
        // walked with the message, so the record's content fields stay empty.
        if (pBody->getString().empty())
            LogNoBodyInformation();
        std::unique_ptr<CMimeBodyInfo> pNewBodyInfo = NewBodyInfo();
        if (pNewBodyInfo == nullptr)
            return;
        pNewBodyInfo->m_listIndexPath.assign(1, 0);
        pNewBodyInfo->m_pBodyPart = pEntity;
        pNewBodyInfo->m_nPartIndex = static_cast<int32_t>(pMimeInfo->m_nPartCounter);
        pNewBodyInfo->m_pBody = pBody;
        CMimeBodyInfo* pMimeBodyInfo = pNewBodyInfo.get();
        mapBodyPart[pEntity] = std::move(pNewBodyInfo);
        FileLeaf(pMimeInfo, pMimeBodyInfo);
    }

    // A forwarded mail: indexed as a message of its own, after the part that
    // holds it was filed. The parser decides what holds one (message/rfc822,
    // message/global, a digest part without Content-Type), so that every
    // message the tree has is in the index and every m_pMessage names one.
    mime::Message* pNested = pBody->message();
    if (pNested == nullptr)
        return;
    const auto itEntity = mapBodyPart.find(pEntity);
    if (itEntity == mapBodyPart.end()) {
        LogLookupFailed();
        return;
    }
    if (itEntity->second == nullptr) {
        LogNoFoundRecord();
        return;
    }
    pMimeInfo->m_bNestedMessage = 1;
    TraverseMessage(pNested);
}

void CMimeMessage::FileLeaf(CMimeInfo* pMimeInfo, CMimeBodyInfo* pMimeBodyInfo) {
    if (FileKeptWhole(pMimeInfo, pMimeBodyInfo))
        return;
    const CPartReading reading = ReadPart(*pMimeBodyInfo);
    if (reading.filing == CPartFiling::Attachment && pMimeBodyInfo->m_strRawFileName.empty()) {
        // A file without a disposition, or with one that gave no file name,
        // is named as readers name it: by its Content-Type's name parameter.
        // A disposition's own fallback (its description, "Unknown") stands
        // when the Content-Type has no name either.
        const mime::MediaType* pType = pMimeBodyInfo->m_pBodyPart->headers().chosenMediaType();
        const mime::String strName = pType == nullptr ? mime::String() : pType->name();
        if (!strName.empty() || reading.bAttachmentByType)
            NameAttachment(kFieldPartOther, pMimeBodyInfo, strName, false);
    }
    switch (reading.filing) {
        case CPartFiling::Attachment:
            pMimeInfo->m_arrayAttachmentBody.push_back(pMimeBodyInfo);
            break;
        case CPartFiling::NormalBody:
            pMimeInfo->m_arrayNormalBody.push_back(pMimeBodyInfo);
            break;
        case CPartFiling::Nowhere:
            break;
    }
}

void CMimeMessage::TraverseBodyPart(CMimeInfo* pMimeInfo, CMimeBodyInfo* pMimeBodyInfo,
                                    mime::BodyPart* pBodyPart) {
    if (pMimeInfo == nullptr) {
        LogNoMimeInfo();
        return;
    }
    if (pBodyPart == nullptr)
        return;
    if (pMimeBodyInfo != nullptr) {
        std::string_view strType = "text";
        std::string_view strSubType = "plain";
        if (const mime::MediaType* pType = FindContentType(*pBodyPart)) {
            strType = pType->type();
            strSubType = pType->subtype();
        }
        StoreTypeText(strType, &pMimeBodyInfo->m_strContentType, "TraverseBodyPart");
        StoreTypeText(strSubType, &pMimeBodyInfo->m_strContentSubType, "TraverseParameter");
    }
    TraverseBody(pMimeInfo, &pBodyPart->body());
}
