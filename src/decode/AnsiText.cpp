#include "decode/AnsiText.h"

#include <climits>
#include <cstring>

#include "foundation/Text.h"
#include "log/DebugLog.h"
#include "platform/Platform.h"

namespace {

const char16_t kSource[] = u"CMimeMessage.cpp";

// Copies a result into a caller's buffer under the rules of the Windows
// conversions: count only when the capacity is 0, else all or nothing.
template <typename Char>
int CopyOut(const std::basic_string<Char>& result, Char* pOutput, int nCapacity) {
    // Checked before the cast below, since a larger size would not fit the int that is returned.
    if (result.size() > static_cast<size_t>(INT_MAX)) {
        platform::SetLastError(platform::kErrorInsufficientBuffer);
        return 0;
    }
    const int count = static_cast<int>(result.size());
    if (nCapacity == 0)
        return count;
    // A result of 5 characters with a capacity of 4 writes nothing and gives error 122; a capacity
    // of 5 is enough, as no terminator is added.
    if (count > nCapacity) {
        platform::SetLastError(platform::kErrorInsufficientBuffer);
        return 0;
    }
    std::memcpy(pOutput, result.data(), result.size() * sizeof(Char));
    return count;
}

}  // namespace

int Util_ConvertMultiByteToWideChar(const char* pszText, int nBytes, char16_t* pszOutput,
                                    int nCapacity) {
    if ((!pszText && nBytes != 0) || nBytes < 0 || nCapacity < 0 ||
        (!pszOutput && nCapacity != 0)) {
        platform::SetLastError(platform::kErrorInvalidParameter);
        return 0;
    }
    if (nBytes == 0) {
        // As the system's conversion: no input is a failure, not an empty result.
        platform::SetLastError(platform::kErrorInvalidParameter);
        return 0;
    }
    std::u16string result;
    const uint32_t code = platform::MultiByteToWide(
        platform::kCpAcp, 0, std::string_view(pszText, static_cast<size_t>(nBytes)), &result);
    if (code != platform::kErrorSuccess) {
        platform::SetLastError(code);
        return 0;
    }
    return CopyOut(result, pszOutput, nCapacity);
}

int Util_ConvertWideCharToMultiByte(const char16_t* pszText, int /*nLength*/, char* pszOutput,
                                    int nSize) {
    if (!pszText || nSize < 0 || (!pszOutput && nSize != 0)) {
        platform::SetLastError(platform::kErrorInvalidParameter);
        return 0;
    }
    // The terminator is converted too, so that the result is terminated.
    const std::u16string_view text(pszText, foundation::WideLength(pszText) + 1);
    std::string result;
    const uint32_t code = platform::WideToMultiByte(platform::kCpAcp, text, &result);
    if (code != platform::kErrorSuccess) {
        platform::SetLastError(code);
        return 0;
    }
    return CopyOut(result, pszOutput, nSize);
}

namespace {

// ConvertUnicode with the number of characters written.
int ConvertUnicodeCounted(char16_t* pszOutput, int nCapacity, std::string_view strText,
                          int* pnConverted) {
    *pnConverted = 0;
    // Tested before the output arguments, so empty text succeeds even with a null buffer; passed
    // on, its 0 bytes would come back as a failure.
    if (strText.empty()) {
        PELLORI_LOG(kSource, "[Info] CMimeMessage::ConvertUnicode 0 >= strText.length() ");
        return 1;
    }
    int nConverted = 0;
    if (strText.size() > static_cast<size_t>(INT_MAX) || !pszOutput || nCapacity <= 0) {
        // A count-only call would report success without converting anything.
        platform::SetLastError(platform::kErrorInvalidParameter);
    } else {
        nConverted = Util_ConvertMultiByteToWideChar(
            strText.data(), static_cast<int>(strText.size()), pszOutput, nCapacity);
    }
    if (nConverted == 0) {
        // Read before logging and set again afterwards, because the logging calls may change the
        // last error that the caller is to see.
        const uint32_t dwError = platform::GetLastError();
        PELLORI_LOG(kSource,
                    "CMimeMessage::ConvertUnicode -> 0 == Util_ConvertMultiByteToWideChar");
        PELLORI_LOG(kSource,
                    "[ERROR] CMimeMessage::ConvertUnicode -> 0 == Util_ConvertMultiByteToWideChar "
                    "[%d]",
                    static_cast<int>(dwError));
        platform::SetLastError(dwError);
        return 0;
    }
    *pnConverted = nConverted;
    return 1;
}

}  // namespace

int ConvertUnicode(char16_t* pszOutput, int nCapacity, std::string_view strText) {
    int nConverted = 0;
    return ConvertUnicodeCounted(pszOutput, nCapacity, strText, &nConverted);
}

bool ConvertUnicode(std::string_view strText, std::u16string* pstrOutput) {
    if (!pstrOutput)
        return false;
    // Every ANSI code page reads the ASCII bytes as the same characters, and
    // nearly every header text is ASCII: it is widened as it stands, without
    // the round through the system's conversion and its buffers.
    if (!strText.empty() && strText.size() < static_cast<size_t>(INT_MAX) &&
        foundation::IsAscii(strText)) {
        pstrOutput->assign(strText.begin(), strText.end());
        platform::SetLastError(platform::kErrorSuccess);
        return true;
    }
    int nConverted = 0;
    if (strText.size() >= static_cast<size_t>(INT_MAX))
        return ConvertUnicodeCounted(nullptr, 0, strText, &nConverted) != 0;
    // The ANSI code page never gives more characters than bytes.
    std::u16string buffer(strText.empty() ? 0 : strText.size() + 1, u'\0');
    if (!ConvertUnicodeCounted(buffer.data(), static_cast<int>(buffer.size()), strText,
                               &nConverted))
        return false;
    buffer.resize(static_cast<size_t>(nConverted));
    *pstrOutput = std::move(buffer);
    return true;
}
