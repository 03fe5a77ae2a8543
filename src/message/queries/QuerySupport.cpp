#include "message/queries/QuerySupport.h"

#include <algorithm>
#include <memory>
#include <new>

#include "foundation/Text.h"
#include "message/indexing/HeaderFields.h"
#include "mime/Base64.h"
#include "mime/QuotedPrintable.h"
#include "platform/Platform.h"

std::u16string HeaderNameUpper(std::u16string_view strName) {
    return foundation::AsciiUpper(strName);
}

namespace {

// True when the recorded name, read as the walk reads names (the ANSI code
// page, ASCII letters folded), is the upper-cased name the host asked for.
// An ASCII name reads as itself in every code page and is compared as it
// stands; a name that does not convert, or converts to nothing, is no name.
bool RecordedNameIs(std::string_view strRecorded, std::u16string_view strUpper) {
    if (foundation::IsAscii(strRecorded)) {
        if (strRecorded.size() != strUpper.size())
            return false;
        for (size_t i = 0; i < strRecorded.size(); ++i)
            if (static_cast<unsigned char>(strRecorded[i]) != strUpper[i])
                return false;
        return true;
    }
    std::u16string strName;
    const CConversion conversion = ConvertHeaderText(strRecorded, &strName);
    if (conversion == CConversion::NoMemory)
        throw std::bad_alloc();
    if (conversion != CConversion::Converted || strName.empty())
        return false;
    FoldHeaderName(strName);
    return strName == strUpper;
}

}  // namespace

const std::u16string* FindHeaderValue(const CMimeInfo& mimeInfo, std::u16string_view strField) {
    // The first occurrence wins, so a repeated field yields the one the
    // header block shows first; fields of the message's parts follow its own.
    const std::u16string strUpper = HeaderNameUpper(strField);
    const CHeaderValues& values = mimeInfo.m_headerValues;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!RecordedNameIs(values.Name(i), strUpper))
            continue;
        std::unique_ptr<std::u16string>& pText = values.TextSlot(i);
        if (!pText) {
            // A value that does not convert reads as empty text.
            auto pConverted = std::make_unique<std::u16string>();
            if (ConvertRawValue(values.Value(i), pConverted.get()) == CConversion::NoMemory)
                throw std::bad_alloc();
            pText = std::move(pConverted);
        }
        return pText.get();
    }
    return nullptr;
}

bool ContainsIso2022Jp(std::u16string_view strText) {
    return foundation::AsciiUpper(strText).find(u"ISO-2022-JP") != std::u16string::npos;
}

bool HoldsNestedMessage(const CMimeBodyInfo& mimeBodyInfo, const mime::Message* pMailMessage) {
    return mimeBodyInfo.m_pMessage != nullptr && mimeBodyInfo.m_pMessage != pMailMessage;
}

namespace {

// True when the three bytes at `nPosition` lie inside the text and are `what`.
bool HasAt(std::string_view strText, size_t nPosition, std::string_view what) {
    return nPosition <= strText.size() && strText.size() - nPosition >= what.size() &&
           strText.compare(nPosition, what.size(), what) == 0;
}

}  // namespace

mime::String FilterDots(std::string_view strContent) {
    const size_t n = strContent.size();
    if (n <= 1)
        return mime::String(strContent);
    mime::String strFiltered;
    strFiltered.reserve(n);
    // Neighbours are read in the original text, never in the filtered one,
    // so each pair is judged by what the sender wrote.
    for (size_t j = 0; j + 1 < n; ++j) {
        if (strContent[j] != '.' || strContent[j + 1] != '.') {
            strFiltered.push_back(strContent[j]);
            continue;
        }
        const bool bColonBefore = j >= 1 && strContent[j - 1] == ':';
        const bool bColonAfter = j + 2 < n && strContent[j + 2] == ':';
        const bool bEscapedColonQuote =
            j >= 3 && HasAt(strContent, j - 3, "%3A") && HasAt(strContent, j + 2, "%22");
        const bool bEscapedQuoteColon =
            j >= 3 && HasAt(strContent, j - 3, "%22") && HasAt(strContent, j + 2, "%3A");
        if (bColonBefore || bColonAfter || bEscapedColonQuote || bEscapedQuoteColon)
            strFiltered.push_back('.');
    }
    strFiltered.push_back(strContent[n - 1]);
    return strFiltered;
}

namespace {

platform::Disposition Creation(bool bCreateNew) {
    return bCreateNew ? platform::Disposition::CreateNew : platform::Disposition::CreateAlways;
}

}  // namespace

// A write that fails, a full disk included, leaves no partial file for the
// scanner to take for the part, and an existing file keeps its bytes.
uint32_t WritePartFile(std::u16string_view strPath, bool bCreateNew, std::string_view strContent) {
    return platform::WriteWholeFile(strPath, Creation(bCreateNew), [&](platform::File& file) {
        return file.WriteAll(strContent.data(), strContent.size());
    });
}

uint32_t WriteBase64PartFile(std::u16string_view strPath, bool bCreateNew,
                             std::string_view strBase64, CScratchBuffer& buffer) {
    // Pieces of 256 KiB of text: their output stays in the cache beside
    // them, and the write of one piece costs little beside its decoding.
    // The buffer is no larger than the part needs: most parts are small, and
    // clearing 192 KiB for each of them cost more than decoding them.
    constexpr size_t kPiece = 256 * 1024;
    char* const pBuffer =
        buffer.Get(mime::Base64DecodeState::maxStepOutput(std::min(kPiece, strBase64.size())));
    return platform::WriteWholeFile(strPath, Creation(bCreateNew), [&](platform::File& file) {
        mime::Base64DecodeState state;
        state.init();
        for (size_t nAt = 0; nAt < strBase64.size(); nAt += kPiece) {
            const size_t nBytes = state.step(strBase64.substr(nAt, kPiece), pBuffer);
            if (const uint32_t dwWrite = file.WriteAll(pBuffer, nBytes); dwWrite != 0)
                return dwWrite;
        }
        // Each byte is written as soon as it is complete; finish only drops a
        // lone trailing sextet.
        state.finish();
        return uint32_t{0};
    });
}

uint32_t WriteQuotedPrintablePartFile(std::u16string_view strPath, bool bCreateNew,
                                      std::string_view strText, CScratchBuffer& buffer) {
    constexpr size_t kPiece = 256 * 1024;
    return platform::WriteWholeFile(strPath, Creation(bCreateNew), [&](platform::File& file) {
        mime::QuotedPrintableDecodeState state;
        state.init(true);
        for (size_t nAt = 0; nAt < strText.size(); nAt += kPiece) {
            const std::string_view strPiece = strText.substr(nAt, kPiece);
            char* const pBuffer = buffer.Get(state.maxStepOutput(strPiece.size()));
            const size_t nBytes = state.step(strPiece, pBuffer);
            if (const uint32_t dwWrite = file.WriteAll(pBuffer, nBytes); dwWrite != 0)
                return dwWrite;
        }
        char* const pBuffer = buffer.Get(state.maxFinishOutput());
        const size_t nLast = state.finish(pBuffer);
        return file.WriteAll(pBuffer, nLast);
    });
}
