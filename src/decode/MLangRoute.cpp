#include "decode/MLangRoute.h"

#include "foundation/Text.h"
#include "log/DebugLog.h"
#include "platform/Platform.h"

namespace {
const char16_t kSource[] = u"CMimeMessage.cpp";
}

bool ConvertISO2022JPByMLang(std::string_view strBytes, std::u16string* pstrText) {
    if (!pstrText)
        return false;
    std::u16string strText;
    platform::Iso2022JpStep reached = platform::Iso2022JpStep::None;
    const int32_t hr = platform::ConvertIso2022JpToUtf16(strBytes, &strText, &reached);
    // The steps that worked, as the conversion object reports them.
    if (reached >= platform::Iso2022JpStep::Initialized)
        PELLORI_LOG(kSource, "pMLangConvCharset->Initialize");
    if (reached >= platform::Iso2022JpStep::Sized)
        PELLORI_LOG(kSource, "pMLangConvCharset->DoConversionToUnicode");
    if (hr < 0) {
        // Only the converting call's failure is logged; the earlier steps
        // fail quietly (the word then simply has no text).
        if (reached == platform::Iso2022JpStep::Sized) {
            const std::string strMessage = foundation::Format(
                "pMLangConvCharset->DoConversionToUnicode() ret 0x%x", static_cast<unsigned>(hr));
            PELLORI_LOG(kSource, "%s", strMessage.substr(0, 1023).c_str());
        }
        return false;
    }
    if (reached != platform::Iso2022JpStep::Converted || strText.empty())
        return false;
    PELLORI_LOG(kSource, "ISO-2022-jp [%s]", foundation::Utf16ToUtf8(strText).c_str());
    *pstrText = std::move(strText);
    return true;
}
