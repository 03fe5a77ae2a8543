#include "message/indexing/PartReading.h"

#include "mime/Base64.h"
#include "mime/Body.h"
#include "mime/Entity.h"
#include "mime/Field.h"
#include "mime/Headers.h"
#include "mime/MediaType.h"
#include "mime/Message.h"
#include "mime/QuotedPrintable.h"
#include "mime/TransferEncodingType.h"

namespace {

// The SMTP end of data: a line holding a lone dot (RFC 5321, 4.1.1.4).
constexpr std::string_view kEndOfData = "\r\n.\r\n";

// The entity that owns the part's body: the part, or for the body of a
// single-part message the message (also after a notice moved that body into
// a part of its own, which took the message's content fields with it).
const mime::Entity* BodyOwner(const CMimeBodyInfo& mimeBodyInfo) {
    if (mimeBodyInfo.m_pBody != nullptr)
        if (const auto* pOwner = mime::node_cast<mime::Entity>(mimeBodyInfo.m_pBody->parent()))
            return pOwner;
    return mimeBodyInfo.m_pBodyPart;
}

// By the field the parser read the entity by, where it has the field twice;
// the token is tested as the records' flags are, by what it contains.
CPartEncoding EncodingOf(const mime::Entity* pEntity) {
    if (pEntity == nullptr)
        return CPartEncoding::Identity;
    const mime::Field* pField = pEntity->headers().chosenTransferEncoding();
    if (pField == nullptr)
        return CPartEncoding::Identity;
    const auto* pEncoding = mime::node_cast<mime::TransferEncodingType>(&pField->fieldBody());
    if (pEncoding == nullptr)
        return CPartEncoding::Identity;
    const mime::String& strToken = pEncoding->type();
    if (mime::findNoCase(strToken, "BASE64") != mime::npos)
        return CPartEncoding::Base64;
    if (mime::findNoCase(strToken, "QUOTED-PRINTABLE") != mime::npos)
        return CPartEncoding::QuotedPrintable;
    return CPartEncoding::Identity;
}

// True for a media type a reader offers as a file rather than shows as text:
// anything but text, message and multipart. A part without a Content-Type,
// or with an empty one, is read as plain text.
bool IsFileType(const mime::Entity& entity) {
    const mime::MediaType* pType = entity.headers().chosenMediaType();
    if (pType == nullptr)
        return false;
    switch (pType->typeAsEnum()) {
        case mime::MediaType::NULL_TYPE:
        case mime::MediaType::TEXT:
        case mime::MediaType::MESSAGE:
        case mime::MediaType::MULTIPART:
            return false;
        default:
            return true;
    }
}

}  // namespace

CPartReading ReadPart(const CMimeBodyInfo& mimeBodyInfo) {
    CPartReading reading;
    const mime::Entity* pOwner = BodyOwner(mimeBodyInfo);
    reading.encoding = EncodingOf(pOwner);
    reading.bMessageBody = mime::node_cast<mime::Message>(mimeBodyInfo.m_pBodyPart) != nullptr;
    if (mimeBodyInfo.m_pBody == nullptr)
        return reading;
    if (mimeBodyInfo.m_pBodyPart != nullptr &&
        mimeBodyInfo.m_pBodyPart->bound() != mime::Bound::None) {
        // Kept whole at a bound: the rest of the entity's bytes, as they are.
        reading.filing = CPartFiling::Attachment;
        reading.encoding = CPartEncoding::Identity;
    } else if (reading.bMessageBody) {
        reading.filing = CPartFiling::NormalBody;
    } else if (mimeBodyInfo.m_bAttachment != 0) {
        reading.filing = CPartFiling::Attachment;
    } else if (mimeBodyInfo.m_pBodyPart != nullptr && IsFileType(*mimeBodyInfo.m_pBodyPart)) {
        reading.filing = CPartFiling::Attachment;
        reading.bAttachmentByType = true;
    } else {
        reading.filing = CPartFiling::NormalBody;
    }
    return reading;
}

std::string_view EncodedPartText(const CMimeBodyInfo& mimeBodyInfo, const CPartReading& reading) {
    if (mimeBodyInfo.m_pBody == nullptr)
        return std::string_view();
    std::string_view strText = mimeBodyInfo.m_pBody->getString();
    if (reading.bMessageBody && reading.encoding == CPartEncoding::Base64 &&
        strText.size() >= kEndOfData.size() &&
        strText.substr(strText.size() - kEndOfData.size()) == kEndOfData)
        strText.remove_suffix(kEndOfData.size());
    return strText;
}

mime::String DecodedPartBytes(const CMimeBodyInfo& mimeBodyInfo, const CPartReading& reading) {
    const std::string_view strText = EncodedPartText(mimeBodyInfo, reading);
    switch (reading.encoding) {
        case CPartEncoding::Base64:
            return mime::Base64Decoder().decode(strText);
        case CPartEncoding::QuotedPrintable: {
            // A malformed '=' sequence passes through as it stood, as readers
            // show it; every other escape is undone. (Taking the whole text
            // as it stands on such a sequence would let one stray '=' keep
            // the part encoded from the scanner.)
            mime::QuotedPrintableDecoder decoder;
            decoder.setOutputCrLf(true);
            return decoder.decode(strText);
        }
        case CPartEncoding::Identity:
            break;
    }
    return mime::String(strText);
}
