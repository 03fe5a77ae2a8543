#include "message/edits/NoticeParts.h"

#include <algorithm>
#include <utility>

#include "message/indexing/PartReading.h"
#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/Field.h"
#include "mime/Headers.h"
#include "mime/MediaType.h"
#include "mime/Message.h"
#include "mime/Parameter.h"
#include "mime/QuotedPrintable.h"
#include "mime/TransferEncodingType.h"

namespace {

bool IsContentField(std::string_view strName) {
    static constexpr std::string_view kPrefix = "Content-";
    return strName.size() > kPrefix.size() &&
           mime::Strncasecmp(strName, kPrefix, kPrefix.size()) == 0;
}

// True when the body's parts are read together as one content (one of the
// alternatives, a root with its resources, a signed or an encrypted content):
// a part added to them would be taken for one of them, hide the mail, or go
// unseen.
bool HoldsOneContent(const mime::MediaType& type) {
    for (const std::string_view strSubtype : {"alternative", "related", "signed", "encrypted"})
        if (mime::EqualsNoCase(type.subtype(), strSubtype))
            return true;
    return false;
}

// A body that was split at a boundary (or has parts): a multipart container.
bool IsSplit(const mime::Body& body) {
    return body.numBodyParts() > 0 || !body.boundary().empty();
}

bool NeedsMixedContainer(const mime::Message& message) {
    if (!IsSplit(message.body()))
        return true;
    const mime::MediaType* pType = message.headers().chosenMediaType();
    return pType == nullptr || HoldsOneContent(*pType);
}

// Makes the message multipart/mixed with one part that holds its content: the
// content fields (only the chosen one of a repeated Content-Type or
// Content-Transfer-Encoding, so that the part reads as the scanner read it)
// and the body, whose parts and nested message keep their nodes.
void WrapInMixed(mime::Message& message, CMimeInfo* pMimeInfo) {
    mime::Headers& headers = message.headers();
    mime::Body& body = message.body();
    auto pFirst = std::make_unique<mime::BodyPart>();

    const mime::Field* pChosenType = headers.chosenContentType();
    const mime::Field* pChosenEncoding = headers.chosenTransferEncoding();
    int nInsertAt = -1;
    for (int i = 0; i < headers.numFields();) {
        const mime::Field* pField = &headers.fieldAt(i);
        const mime::String strName = pField->fieldName();
        if (!IsContentField(strName)) {
            ++i;
            continue;
        }
        const bool bDuplicate =
            (mime::EqualsNoCase(strName, "Content-Type") && pField != pChosenType) ||
            (mime::EqualsNoCase(strName, "Content-Transfer-Encoding") &&
             pField != pChosenEncoding);
        // A line without a name reads as part of the header block only while
        // a field follows it: the ones right before a field taken out go with
        // it, so that none is left before another one, where the block would
        // end and the fields after it would read as body text. As the first
        // line of the part's header it would make the part read as having no
        // header at all, so there it goes: a reader shows no such line.
        int nFirst = i;
        while (nFirst > 0 && headers.fieldAt(nFirst - 1).fieldName().empty()) --nFirst;
        if (nInsertAt < 0)
            nInsertAt = nFirst;
        for (; i >= nFirst; --i) {
            std::unique_ptr<mime::Field> pTaken = headers.removeFieldAt(nFirst);
            const bool bLeading = pTaken->fieldName().empty() && pFirst->headers().numFields() == 0;
            if (!bDuplicate && !bLeading)
                pFirst->headers().addField(std::move(pTaken));
        }
        i = nFirst;
    }

    if (IsSplit(body) || body.message() != nullptr) {
        pFirst->body() = std::move(body);
        // What stood around the old parts goes with them.
        body.setPreamble(std::string_view());
        body.setEpilogue(std::string_view());
    } else {
        pFirst->body().setString(mime::String(body.getString()));
    }
    if (pMimeInfo != nullptr) {
        for (auto& entry : pMimeInfo->m_mapBodyPart) {
            CMimeBodyInfo* pInfo = entry.second.get();
            if (pInfo == nullptr)
                continue;
            // The one body of a single-part message follows its bytes.
            if (pInfo->m_pBody == &body)
                pInfo->m_pBody = &pFirst->body();
            // Every part of the message now stands inside the first part.
            if (!pInfo->m_listIndexPath.empty())
                pInfo->m_listIndexPath.insert(pInfo->m_listIndexPath.begin(), 0);
        }
    }

    int nAt = nInsertAt < 0 ? headers.numFields() : nInsertAt;
    if (!headers.hasField("MIME-Version"))
        headers.insertFieldAt(nAt++, std::make_unique<mime::Field>("MIME-Version", "1.0"));
    headers.insertFieldAt(nAt, std::make_unique<mime::Field>("Content-Type", "multipart/mixed"));
    body.addBodyPart(std::move(pFirst));
}

}  // namespace

std::unique_ptr<mime::BodyPart> NewNoticePart(std::string_view strText,
                                              std::string_view strSubtype) {
    mime::String strEncoded = mime::QuotedPrintableEncoder().encode(strText);
    if (strEncoded.compare(0, 3, "=3D") == 0)
        strEncoded.erase(0, 3);
    // The text may come from the mail itself, with delimiter lines of any
    // boundary its header names (a second Content-Type's too), which the next
    // parse would split at. A line never begins with "-" as written.
    for (size_t i = 0; i < strEncoded.size(); ++i)
        if (strEncoded[i] == '-' && (i == 0 || strEncoded[i - 1] == '\n'))
            strEncoded.replace(i, 1, "=2D");

    auto pPart = std::make_unique<mime::BodyPart>();
    mime::Headers& headers = pPart->headers();
    mime::MediaType& type = headers.contentType();
    type.setType("text");
    type.setSubtype(strSubtype);
    // A parameter without a name, which writes nothing.
    type.addParameter(std::make_unique<mime::Parameter>());
    headers.contentTransferEncoding().fromEnum(mime::TransferEncodingType::QUOTED_PRINTABLE);
    pPart->body().setString(std::move(strEncoded));
    return pPart;
}

void AppendNoticePart(mime::Message& message, CMimeInfo* pMimeInfo,
                      std::unique_ptr<mime::BodyPart> pPart) {
    if (pPart == nullptr)
        return;
    bool bRenewBoundary = false;
    if (NeedsMixedContainer(message)) {
        WrapInMixed(message, pMimeInfo);
        bRenewBoundary = true;
    }
    mime::Body& body = message.body();
    const mime::BodyPart& added = *pPart;
    body.addBodyPart(std::move(pPart));
    mime::MediaType& type = message.headers().contentType();
    // The text of a notice may hold a line that reads as a delimiter of the
    // body it joins (AddBodyMessage copies the mail's own text): the body is
    // then written with a boundary that occurs in none of its parts.
    if (bRenewBoundary || mime::MediaType::boundaryOccursIn(added, body.boundary()) ||
        mime::MediaType::boundaryOccursIn(added, type.boundary()))
        type.createBoundary(message.multipartDepth());
}

int RemoveTextParts(mime::Message& message, CMimeInfo* pMimeInfo, std::string_view strSubtype) {
    mime::Body& body = message.body();
    int nRemoved = 0;
    for (int i = 0; i < body.numBodyParts();) {
        const mime::BodyPart& part = body.bodyPartAt(i);
        const mime::MediaType* pType = part.headers().chosenMediaType();
        const bool bMatch = pType != nullptr && pType->typeAsEnum() == mime::MediaType::TEXT &&
                            mime::EqualsNoCase(pType->subtype(), strSubtype);
        if (!bMatch) {
            ++i;
            continue;
        }
        std::unique_ptr<mime::BodyPart> pTaken = body.removeBodyPartAt(i);
        ++nRemoved;
        if (pMimeInfo == nullptr)
            continue;
        // The parts after it move up by one.
        for (auto& entry : pMimeInfo->m_mapBodyPart) {
            CMimeBodyInfo* pInfo = entry.second.get();
            if (pInfo != nullptr && !pInfo->m_listIndexPath.empty() &&
                pInfo->m_listIndexPath.front() > i)
                --pInfo->m_listIndexPath.front();
        }
        if (pMimeInfo->m_mapBodyPart.count(pTaken.get()) != 0)
            pMimeInfo->m_arrayDetachedPart.push_back(
                std::shared_ptr<mime::Entity>(std::move(pTaken)));
    }
    return nRemoved;
}

bool IsTakenOut(const CMimeInfo& mimeInfo, const CMimeBodyInfo& mimeBodyInfo) {
    return std::any_of(mimeInfo.m_arrayDetachedPart.begin(), mimeInfo.m_arrayDetachedPart.end(),
                       [&](const std::shared_ptr<mime::Entity>& pPart) {
                           return pPart.get() == mimeBodyInfo.m_pBodyPart;
                       });
}

mime::String DecodedBodyBytes(const CMimeBodyInfo& mimeBodyInfo) {
    return DecodedPartBytes(mimeBodyInfo, ReadPart(mimeBodyInfo));
}
