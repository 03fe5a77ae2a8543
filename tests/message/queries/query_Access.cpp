#include "query_Access.h"

#include "foundation/Text.h"
#include "platform/Platform.h"
#include "platform/TestRegistry.h"
#include "support/TestSupport.h"

namespace query_test {

namespace {

constexpr char16_t kInstallKey[] = u"Software\\Quellsoft\\Harbex";
constexpr char16_t kInstallValue[] = u"InstallPath";

}  // namespace

ObjectPtr ParsedText(std::string_view mail) {
    ObjectPtr obj(CMimeMessage::Create());
    EXPECT_NE(obj, nullptr);
    if (obj == nullptr)
        return obj;
    EXPECT_EQ(obj->SetBuffer(mail.data(), static_cast<PELLORI_DWORD>(mail.size())), 0u);
    EXPECT_EQ(obj->ParseBuffer(), 0u);
    return obj;
}

ObjectPtr ParsedFixture(std::string_view fixture) {
    return ParsedText(testsupport::ReadFixture(fixture));
}

const PELLORI_WCHAR* HostText(const std::u16string& text) {
    static_assert(sizeof(PELLORI_WCHAR) == sizeof(char16_t));
    return reinterpret_cast<const PELLORI_WCHAR*>(text.c_str());
}

std::optional<std::u16string> Returned(const PELLORI_WCHAR* text) {
    if (text == nullptr)
        return std::nullopt;
    std::u16string wide;
    for (const PELLORI_WCHAR* c = text; *c != 0; ++c) wide.push_back(static_cast<char16_t>(*c));
    return wide;
}

std::string Show(const std::optional<std::u16string>& text) {
    return text ? "\"" + foundation::Utf16ToUtf8(*text) + "\"" : "(null)";
}

ScopedInstallPath::ScopedInstallPath(Kind kind) {
    platform::RegistryKey key;
    std::u16string previous;
    if (key.Open(kInstallKey, platform::Is64BitWindows()) == 0 &&
        key.QueryString(kInstallValue, &previous) == 0)
        m_previous = previous;
    key.Close();
    if (kind != Kind::Remove) {
        std::u16string folder = platform::BuildPathToNative(
            kind == Kind::Travic ? PELLORI_TRAVIC_DIR : PELLORI_FAKE_TRAVIC_DIR "/recorder");
        folder.push_back(platform::PathSeparator());
        EXPECT_EQ(platform::testing::SetRegistryString(kInstallKey, kInstallValue, folder), 0u);
    } else {
        EXPECT_EQ(platform::testing::DeleteRegistryValue(kInstallKey, kInstallValue), 0u);
    }
}

ScopedInstallPath::~ScopedInstallPath() {
    if (m_previous)
        platform::testing::SetRegistryString(kInstallKey, kInstallValue, *m_previous);
    else
        platform::testing::DeleteRegistryValue(kInstallKey, kInstallValue);
}

}  // namespace query_test
