// Uuencoded files in mail, rewritten as ordinary MIME attachments before the
// walk indexes the tree, so that the scanner sees them like any other file:
//
// - blocks from a "begin" line to an "end" line inside the text of a text
//   body: the body becomes multipart/mixed, its text without the blocks the
//   first part, one application/octet-stream attachment per block after it;
// - a body whose Content-Transfer-Encoding is x-uuencode: it becomes base64,
//   and the file name of its begin line the Content-Type's name parameter.
//
// Only multipart/mixed bodies are searched part by part; the parts of other
// multipart bodies (alternative, related, ...) are left exactly as they came,
// since turning one of their text parts into a multipart would change what a
// reader shows as the mail's text.
//
// Lenient where mail needs it, careful where the mail could lose bytes:
// - a "begin" line counts only at the start of a line (the body's first line
//   too) and only in the form encoders write (mime::UuBeginLine::written: a
//   three-digit mode and a printable first character of the file name), so
//   that ordinary prose that starts with "begin" stays text;
// - any line that starts with "end" closes a block;
// - a "begin" line with no "end" after it stops the search, and the text from
//   that line on stays in the text part, so no byte of the body is dropped;
// - an x-uuencode body without a begin line keeps its bytes as they are;
// - the part bound and the tree's budget hold for converted blocks too: past
//   them, the rest of the text from the next block on is one attachment of
//   its bytes as they stand (logged with the bound's name).
#include "mime/Uuencode.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

#include "log/DebugLog.h"
#include "message/edge/InterfaceEdge.h"
#include "message/frame/CMimeMessage.h"
#include "mime/Base64.h"
#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/DispositionType.h"
#include "mime/Headers.h"
#include "mime/Library.h"
#include "mime/MediaType.h"
#include "mime/Message.h"
#include "mime/TransferEncodingType.h"

namespace {

// The usable length of a text handed in with a length of its own: never more
// than the text holds, never negative.
int32_t ClampLength(std::string_view strText, int32_t nLength) {
    if (nLength < 0)
        return 0;
    if (static_cast<uint64_t>(nLength) > strText.size())
        return static_cast<int32_t>(strText.size());
    return nLength;
}

// The position of the byte that ends the line holding nPosition: its LF, or
// a bare CR (old Mac mail; the parser reads it as a line end too); npos at
// the end of the text.
size_t LineFeedAt(std::string_view strText, size_t nPosition) {
    // Two single-byte searches (the CR only up to the LF): a search for
    // either byte at once would go byte by byte, and this runs once per line.
    if (nPosition >= strText.size())
        return std::string_view::npos;
    const size_t nLineFeed = strText.find('\n', nPosition);
    const size_t nSpan =
        (nLineFeed == std::string_view::npos ? strText.size() : nLineFeed) - nPosition;
    const size_t nCr = strText.substr(nPosition, nSpan).find('\r');
    if (nCr == std::string_view::npos)
        return nLineFeed;
    const size_t nEnd = nPosition + nCr;
    if (nEnd + 1 < strText.size() && strText[nEnd + 1] == '\n')
        return nEnd + 1;
    return nEnd;
}

// Decodes a uuencoded text where it stands (as mime::Uuencode::decode does,
// without first copying the text): false when it has no begin line.
bool DecodeBlock(std::string_view strBlock, mime::String* pstrBytes, mime::String* pstrFileName) {
    mime::UudecodeState state;
    state.init();
    pstrBytes->clear();
    pstrBytes->reserve(strBlock.size() / 4 * 3 + 64);
    state.step(strBlock, *pstrBytes);
    state.finish(*pstrBytes);
    if (!state.foundBegin())
        return false;
    *pstrFileName = std::move(state.fileName);
    return true;
}

mime::String EncodeBase64CrLf(std::string_view bytes) {
    mime::Base64Encoder encoder;
    encoder.setOutputCrLf(true);
    return encoder.encode(bytes);
}

// The body a text body becomes: its first part the text without the blocks.
std::unique_ptr<mime::Body> NewConvertedBody() {
    auto pBody = std::make_unique<mime::Body>();
    auto pText = std::make_unique<mime::BodyPart>();
    mime::MediaType& textType = pText->headers().contentType();
    textType.setType("TEXT");
    textType.setSubtype("PLAIN");
    pBody->addBodyPart(std::move(pText));
    return pBody;
}

// What a converted part costs the tree beside its nodes: its base64 text,
// once as set and once as assembled, and the text of its header block.
constexpr size_t kConvertedPartFields = 3;
constexpr size_t kConvertedHeaderBytes = 1024;

size_t Base64Length(size_t nBytes) {
    const size_t nChars = (nBytes + 2) / 3 * 4;
    return nChars + nChars / 76 * 2 + 2;
}

// The bound the conversion of one more block would pass, or none (taking
// the block's cost from the budget of the mail's tree).
mime::Bound ConversionBound(mime::Message* pMailMessage, int32_t nBlocks, size_t nDecodedBytes) {
    // The text part and the blocks are parts of one body.
    if (static_cast<size_t>(nBlocks) + 1 >= mime::kMaxBodyParts)
        return mime::Bound::Parts;
    const size_t nText = 2 * Base64Length(nDecodedBytes) + kConvertedHeaderBytes;
    if (pMailMessage != nullptr && !pMailMessage->takeBudgetForPart(kConvertedPartFields, nText))
        return mime::Bound::Budget;
    return mime::Bound::None;
}

// The rest of a text past a bound: an attachment of its bytes as they stand.
std::unique_ptr<mime::BodyPart> RawRestPart(std::string_view strRest) {
    auto pPart = std::make_unique<mime::BodyPart>();
    mime::Headers& headers = pPart->headers();
    mime::MediaType& type = headers.contentType();
    type.setType("APPLICATION");
    type.setSubtype("OCTET-STREAM");
    headers.contentDisposition().fromEnum(mime::DispositionType::ATTACHMENT);
    pPart->body().setString(mime::String(strRest));
    return pPart;
}

bool IsMultipartMixed(const mime::MediaType& type) {
    return mime::EqualsNoCase(type.subtype(), "mixed");
}

}  // namespace

void CMimeMessage::ConvertUuencodedParts(mime::Entity* pEntity) {
    // A message/rfc822 entity hands over to its nested message; a loop, so
    // that a chain of forwarded mails costs no stack.
    while (pEntity != nullptr) {
        // Kept whole at a bound: its bytes go to the host as they are.
        if (pEntity->bound() != mime::Bound::None)
            return;
        mime::Headers& headers = pEntity->headers();
        if (!headers.hasField("Content-Type")) {
            SplitInlineUuencode(pEntity);
            return;
        }
        mime::MediaType& type = headers.contentType();
        switch (type.typeAsEnum()) {
            case mime::MediaType::TEXT:
                SplitInlineUuencode(pEntity);
                return;
            case mime::MediaType::MESSAGE:
                // Whatever the parser made a nested message (rfc822, global).
                pEntity = pEntity->body().message();
                continue;
            case mime::MediaType::MULTIPART: {
                if (!IsMultipartMixed(type))
                    return;
                mime::Body& body = pEntity->body();
                const int nNumBodyParts = body.numBodyParts();
                for (int i = 0; i < nNumBodyParts; ++i) ConvertUuencodedParts(&body.bodyPartAt(i));
                return;
            }
            default:
                ConvertXUuencodeBody(pEntity);
                return;
        }
    }
}

void CMimeMessage::SplitInlineUuencode(mime::Entity* pEntity) {
    if (pEntity == nullptr)
        return;
    // Read in place: the body is not changed until its new parts replace it
    // at the end, and a copy of a large text cost as much as its decoding.
    const std::string_view strText = pEntity->body().getString();
    // Positions are 32-bit; a text body beyond that is left as it is (it
    // still reaches the scanner whole, as a text body).
    if (strText.size() > static_cast<size_t>(INT32_MAX))
        return;
    const int32_t nLength = static_cast<int32_t>(strText.size());
    if (nLength < 1)
        return;

    // The new body is made when the first block is found, so that a text
    // without blocks costs one scan and nothing else.
    std::unique_ptr<mime::Body> pNewBody;
    std::unique_ptr<mime::BodyPart> pRest;
    mime::String strCollected;
    int32_t nLast = 0;
    int32_t nBlocks = 0;

    // Every line start is looked at (the body's first byte, and each byte
    // after a line feed or a bare CR) where "begin " stands: the search goes
    // from one "begin " to the next, so a long text without blocks costs one
    // fast scan rather than a search for the end of every line.
    for (int32_t nPosition = 0; nPosition < nLength;) {
        const size_t nFound = strText.find("begin ", static_cast<size_t>(nPosition));
        if (nFound == std::string_view::npos)
            break;
        const int32_t nLineStart = static_cast<int32_t>(nFound);
        nPosition = nLineStart + 1;
        // A CR before the word is a bare one: after CR LF the LF comes first.
        const bool bLineStart =
            nFound == 0 || strText[nFound - 1] == '\n' || strText[nFound - 1] == '\r';
        if (!bLineStart || !IsUuencodeBegin(strText, nLineStart, nLength))
            continue;

        const int32_t nStart = nLineStart;
        const int32_t nEnd = FindUuencodeEnd(strText, nStart, nLength);
        // No "end" after this line: the search stops; the text from here on
        // goes to the text part below.
        if (nEnd < 1)
            break;

        mime::String strBytes;
        mime::String strFileName;
        // The begin line was checked above, so the decoder finds it; should it
        // not, the block stays text.
        if (!DecodeBlock(
                strText.substr(static_cast<size_t>(nStart), static_cast<size_t>(nEnd - nStart)),
                &strBytes, &strFileName))
            continue;
        // The part bound and the tree's budget hold for converted blocks too:
        // past them the rest of the text, from this block on, is one
        // attachment of its raw bytes.
        const mime::Bound bound = ConversionBound(m_pMailMessage.get(), nBlocks, strBytes.size());
        if (bound != mime::Bound::None) {
            PELLORI_LOG(kMessageSource,
                        "[Info] CMimeMessage::SplitInlineUuencode [%s] bound: [%d] blocks "
                        "converted, the rest kept whole as one attachment",
                        mime::BoundName(bound), static_cast<int>(nBlocks));
            strCollected.append(strText, static_cast<size_t>(nLast),
                                static_cast<size_t>(nStart - nLast));
            pRest = RawRestPart(std::string_view(strText).substr(static_cast<size_t>(nStart)));
            nLast = nLength;
            break;
        }
        // The search goes on at the line after the block, so that a begin
        // line right after the end line is a block of its own.
        nPosition = nEnd;

        if (pNewBody == nullptr)
            pNewBody = NewConvertedBody();
        // The text before the block, up to and including the line feed
        // before "begin".
        strCollected.append(strText, static_cast<size_t>(nLast),
                            static_cast<size_t>(nStart - nLast));
        AddUudecodedPart(*pNewBody, strBytes, strFileName);
        nLast = nEnd;
        ++nBlocks;
    }
    if (nBlocks == 0 && pRest == nullptr)
        return;
    if (pNewBody == nullptr)
        pNewBody = NewConvertedBody();

    if (nLast < nLength)
        strCollected.append(strText, static_cast<size_t>(nLast), mime::String::npos);
    pNewBody->bodyPartAt(0).body().setString(std::move(strCollected));
    if (pRest != nullptr)
        pNewBody->addBodyPart(std::move(pRest));

    // The entity's other fields (transfer encoding, disposition, ...) stay.
    mime::MediaType& type = pEntity->headers().contentType();
    type.setType("MULTIPART");
    type.setSubtype("MIXED");
    pEntity->body() = std::move(*pNewBody);
    // Made once the new parts are in place, so that it occurs in none of them.
    type.createBoundary(0);
}

bool CMimeMessage::IsUuencodeBegin(std::string_view strText, int32_t nPosition, int32_t nLength) {
    nLength = ClampLength(strText, nLength);
    if (nPosition < 0 || nPosition >= nLength)
        return false;
    // The form is decided within the line's first few bytes; the decoder
    // looks at no more of a line than kUuMaxLine either.
    std::string_view line =
        strText.substr(static_cast<size_t>(nPosition),
                       std::min(static_cast<size_t>(nLength - nPosition), mime::kUuMaxLine));
    line = line.substr(0, line.find_first_of("\r\n"));
    mime::UuBeginLine begin;
    return mime::readUuBeginLine(line, &begin) && begin.written;
}

int32_t CMimeMessage::FindUuencodeEnd(std::string_view strText, int32_t nPosition,
                                      int32_t nLength) {
    nLength = ClampLength(strText, nLength);
    if (nPosition < 0)
        nPosition = 0;
    const std::string_view text = strText.substr(0, static_cast<size_t>(nLength));
    size_t nLineFeed = static_cast<size_t>(nPosition);
    for (;;) {
        nLineFeed = LineFeedAt(text, nLineFeed);
        // The "end" must follow the line feed whole.
        if (nLineFeed == std::string_view::npos || nLineFeed + 3 >= text.size())
            return -1;
        if (text.compare(nLineFeed + 1, 3, "end") == 0)
            break;
        ++nLineFeed;
    }
    // "end" closes the block whatever follows it on its line.
    const size_t nNext = LineFeedAt(text, nLineFeed + 4);
    if (nNext == std::string_view::npos)
        return nLength;
    return static_cast<int32_t>(nNext + 1);
}

void CMimeMessage::AddUudecodedPart(mime::Body& body, const mime::String& strBytes,
                                    const mime::String& strFileName) {
    auto pPart = std::make_unique<mime::BodyPart>();
    mime::Headers& headers = pPart->headers();
    mime::MediaType& type = headers.contentType();
    type.setType("APPLICATION");
    type.setSubtype("OCTET-STREAM");
    type.setName(strFileName);
    mime::DispositionType& disposition = headers.contentDisposition();
    disposition.fromEnum(mime::DispositionType::ATTACHMENT);
    disposition.setFilename(strFileName);
    headers.contentTransferEncoding().fromEnum(mime::TransferEncodingType::BASE64);
    pPart->body().setString(EncodeBase64CrLf(strBytes));
    body.addBodyPart(std::move(pPart));
}

void CMimeMessage::ConvertXUuencodeBody(mime::Entity* pEntity) {
    if (pEntity == nullptr)
        return;
    mime::Headers& headers = pEntity->headers();
    if (!headers.hasField("Content-Transfer-Encoding"))
        return;
    mime::TransferEncodingType& encoding = headers.contentTransferEncoding();
    if (!mime::EqualsNoCase(encoding.type(), "x-uuencode"))
        return;

    mime::String strBytes;
    mime::String strFileName;
    // Without a begin line there is nothing to decode: the body keeps its
    // bytes rather than becoming an empty file.
    if (!DecodeBlock(pEntity->body().getString(), &strBytes, &strFileName))
        return;
    pEntity->body().setString(EncodeBase64CrLf(strBytes));
    encoding.fromEnum(mime::TransferEncodingType::BASE64);
    headers.contentType().setName(strFileName);
}
