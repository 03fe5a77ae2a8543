/*
 * Gives the mail tests their host side: texts turned into the host's units and back to UTF-8,
 * files handled as plain bytes, and a fixture that drives one object. SetUp makes the object and a
 * folder, which the other fixture methods depend on. A mail enters through SetBuffer and
 * ParseBuffer, leaves through SaveAs into a numbered file of that folder, and can be parsed again
 * in a second object for comparison.
 */
#include "Host.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>

namespace host_test {

// Copies unit by unit, so a surrogate pair stays two units.
HostString Wide(std::u16string_view text) {
    HostString wide;
    for (const char16_t c : text) wide.push_back(static_cast<WCHAR>(c));
    return wide;
}

// For example U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string Utf8(const WCHAR* text) {
    if (text == nullptr)
        return "(null)";
    std::string out;
    for (const WCHAR* p = text; *p != 0; ++p) {
        uint32_t code = static_cast<char16_t>(*p);
        // Reading p[1] stays inside the text, as at worst it is the closing 0. D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = U+1F600.
        if (code >= 0xD800 && code <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char16_t>(p[1]) - 0xDC00);
            ++p;
        }
        AppendUtf8(out, code);
    }
    return out;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, so that an error while flushing counts too.
    out.close();
    ASSERT_TRUE(out.good()) << "cannot write " << path.string();
}

std::string ReadFixture(std::string_view name) {
    const std::filesystem::path path = std::filesystem::path(PELLORI_FIXTURES) / name;
    std::optional<std::string> bytes = ReadFile(path);
    // A missing fixture fails the test but returns an empty string, because ASSERT cannot be used
    // in a function that returns a value.
    EXPECT_TRUE(bytes.has_value()) << "cannot read fixture " << path.string();
    return bytes.value_or(std::string());
}

void MailTest::SetUp() {
    HostTest::SetUp();
    // Together with the random number and the clock, keeps folders apart between tests and between
    // processes running at once.
    static std::atomic<int> counter{0};
    std::random_device random;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    m_folder = std::filesystem::temp_directory_path() /
               (m_strPrefix + std::to_string(random()) + "-" + std::to_string(stamp) + "-" +
                std::to_string(counter++));
    std::filesystem::create_directories(m_folder);
}

void MailTest::TearDown() {
    HostTest::TearDown();
    // A folder that cannot be removed does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void MailTest::Load(std::string_view fixture) {
    // Adds the fixture's name to failures reported from LoadText.
    SCOPED_TRACE(std::string(fixture));
    m_strMail = ReadFixture(fixture);
    LoadText(m_strMail);
}

void MailTest::LoadText(std::string_view mail) {
    ASSERT_EQ(m_obj->SetBuffer(mail.data(), static_cast<DWORD>(mail.size())), 0u);
    ASSERT_EQ(m_obj->ParseBuffer(), 0u);
    ASSERT_GT(m_obj->GetMailCount(), 0u);
}

DWORD MailTest::SaveAs(std::string* pBytes) {
    const std::filesystem::path path = PathOf("saved-" + std::to_string(m_nFiles++) + ".eml");
    const DWORD dwResult = m_obj->SaveAs(HostPath(path).c_str());
    // The marker tells a file that was never written from an empty one.
    if (pBytes != nullptr)
        *pBytes = ReadFile(path).value_or("<no file>");
    return dwResult;
}

std::string MailTest::Saved() {
    std::string bytes;
    EXPECT_EQ(SaveAs(&bytes), 0u);
    return bytes;
}

ObjectPtr MailTest::Parse(std::string_view mail) {
    ObjectPtr obj(HostLibrary().create());
    EXPECT_NE(obj, nullptr);
    // Only a failed create returns null. After a failed parse the failure is recorded and the
    // object is still returned.
    if (obj == nullptr)
        return obj;
    EXPECT_EQ(obj->SetBuffer(mail.data(), static_cast<DWORD>(mail.size())), 0u);
    EXPECT_EQ(obj->ParseBuffer(), 0u) << mail;
    return obj;
}

}  // namespace host_test
