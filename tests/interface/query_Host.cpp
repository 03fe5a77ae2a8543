#include "query_Host.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>

namespace query_test {

HostString Wide(std::u16string_view text) {
    HostString wide;
    for (const char16_t c : text) wide.push_back(static_cast<WCHAR>(c));
    return wide;
}

std::optional<std::u16string> Returned(const WCHAR* text) {
    if (text == nullptr)
        return std::nullopt;
    std::u16string wide;
    for (const WCHAR* c = text; *c != 0; ++c) wide.push_back(static_cast<char16_t>(*c));
    return wide;
}

std::string Show(const std::optional<std::u16string>& text) {
    if (!text)
        return "(null)";
    std::string out = "\"";
    for (size_t i = 0; i < text->size(); ++i) {
        uint32_t code = (*text)[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text->size()) {
            code = 0x10000 + ((code - 0xD800) << 10) + ((*text)[i + 1] - 0xDC00);
            ++i;
        }
        if (code < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[code >> 4];
            out += kHex[code & 15];
        } else if (code < 0x80) {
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
    return out + "\"";
}

std::string Show(const WCHAR* text) {
    return Show(Returned(text));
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
    ASSERT_TRUE(out.good()) << "cannot write " << path.string();
}

std::string ReadFixture(std::string_view name) {
    const std::filesystem::path path = std::filesystem::path(PELLORI_FIXTURES) / name;
    std::optional<std::string> bytes = ReadFile(path);
    EXPECT_TRUE(bytes.has_value()) << "cannot read fixture " << path.string();
    return bytes.value_or(std::string());
}

std::string Printable(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out.push_back(c);
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

void QueryTest::SetUp() {
    HostTest::SetUp();
    static std::atomic<int> counter{0};
    std::random_device random;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    m_folder = std::filesystem::temp_directory_path() /
               ("pellori-query-" + std::to_string(random()) + "-" + std::to_string(stamp) + "-" +
                std::to_string(counter++));
    std::filesystem::create_directories(m_folder);
}

void QueryTest::TearDown() {
    HostTest::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void QueryTest::Load(std::string_view fixture) {
    SCOPED_TRACE(std::string(fixture));
    LoadText(ReadFixture(fixture));
}

void QueryTest::LoadText(std::string_view mail) {
    ASSERT_EQ(m_obj->SetBuffer(mail.data(), static_cast<DWORD>(mail.size())), 0u);
    ASSERT_EQ(m_obj->ParseBuffer(), 0u);
    ASSERT_GT(m_obj->GetMailCount(), 0u);
}

HostString QueryTest::HostPath(const std::filesystem::path& path) {
    return Wide(path.u16string());
}

}  // namespace query_test
