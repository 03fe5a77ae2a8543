#include "save_Host.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>

namespace save_test {

HostString Wide(std::u16string_view text) {
    HostString wide;
    for (const char16_t c : text) wide.push_back(static_cast<WCHAR>(c));
    return wide;
}

std::string Utf8(const WCHAR* text) {
    if (text == nullptr)
        return "(null)";
    std::string out;
    for (const WCHAR* p = text; *p != 0; ++p) {
        uint32_t code = static_cast<char16_t>(*p);
        if (code >= 0xD800 && code <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char16_t>(p[1]) - 0xDC00);
            ++p;
        }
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
    out.close();
    ASSERT_TRUE(out.good()) << "cannot write " << path.string();
}

std::string ReadFixture(std::string_view name) {
    const std::filesystem::path path = std::filesystem::path(PELLORI_FIXTURES) / name;
    std::optional<std::string> bytes = ReadFile(path);
    EXPECT_TRUE(bytes.has_value()) << "cannot read fixture " << path.string();
    return bytes.value_or(std::string());
}

std::vector<std::string> SplitAtBoundary(std::string_view text, std::string_view boundary) {
    const std::string delimiter = "--" + std::string(boundary);
    std::vector<std::string> segments;
    size_t begin = 0;
    size_t searchFrom = 0;
    for (;;) {
        size_t at = text.find(delimiter, searchFrom);
        while (at != std::string_view::npos && at != 0 && text[at - 1] != '\n')
            at = text.find(delimiter, at + 1);
        if (at == std::string_view::npos) {
            segments.emplace_back(text.substr(begin));
            return segments;
        }
        // The line end before a delimiter belongs to the delimiter (except
        // before the first one, where it ends the preamble).
        size_t end = at;
        if (!segments.empty() && end >= begin + 2 && text.substr(end - 2, 2) == "\r\n")
            end -= 2;
        segments.emplace_back(text.substr(begin, end - begin));
        // What follows the close delimiter, its line end included, is the
        // last segment: a rebuilt body must end as the parsed one did.
        if (text.substr(at + delimiter.size(), 2) == "--") {
            segments.emplace_back(text.substr(at + delimiter.size() + 2));
            return segments;
        }
        const size_t lineEnd = text.find("\r\n", at);
        begin = lineEnd == std::string_view::npos ? text.size() : lineEnd + 2;
        searchFrom = begin;
    }
}

std::vector<std::string> Without(std::vector<std::string> segments, std::vector<size_t> positions) {
    std::sort(positions.rbegin(), positions.rend());
    for (const size_t position : positions) {
        EXPECT_LT(position, segments.size());
        if (position < segments.size())
            segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(position));
    }
    return segments;
}

std::string Base64Lines(std::string_view bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 2]);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    std::string lines;
    for (size_t i = 0; i < text.size(); i += 76) lines += text.substr(i, 76) + "\r\n";
    return lines;
}

void SaveTest::SetUp() {
    HostTest::SetUp();
    static std::atomic<int> counter{0};
    std::random_device random;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    m_folder = std::filesystem::temp_directory_path() /
               ("pellori-save-" + std::to_string(random()) + "-" + std::to_string(stamp) + "-" +
                std::to_string(counter++));
    std::filesystem::create_directories(m_folder);
}

void SaveTest::TearDown() {
    HostTest::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void SaveTest::Load(std::string_view fixture) {
    SCOPED_TRACE(std::string(fixture));
    LoadText(ReadFixture(fixture));
}

void SaveTest::LoadText(std::string_view mail) {
    ASSERT_EQ(m_obj->SetBuffer(mail.data(), static_cast<DWORD>(mail.size())), 0u);
    ASSERT_EQ(m_obj->ParseBuffer(), 0u);
    ASSERT_GT(m_obj->GetMailCount(), 0u);
}

DWORD SaveTest::SaveAs(std::string* pBytes) {
    const std::filesystem::path path = PathOf("saved-" + std::to_string(m_nFiles++) + ".eml");
    const DWORD dwResult = m_obj->SaveAs(HostPath(path).c_str());
    if (pBytes != nullptr)
        *pBytes = ReadFile(path).value_or("<no file>");
    return dwResult;
}

std::string SaveTest::Saved() {
    std::string bytes;
    EXPECT_EQ(SaveAs(&bytes), 0u);
    return bytes;
}

ObjectPtr SaveTest::Parse(std::string_view mail) {
    ObjectPtr obj(HostLibrary().create());
    EXPECT_NE(obj, nullptr);
    if (obj == nullptr)
        return obj;
    EXPECT_EQ(obj->SetBuffer(mail.data(), static_cast<DWORD>(mail.size())), 0u);
    EXPECT_EQ(obj->ParseBuffer(), 0u) << mail;
    return obj;
}

std::vector<std::string> SaveTest::AttachmentNames(IMimeMessage* obj, DWORD dwMailIndex) {
    std::vector<std::string> names;
    const DWORD nCount = obj->GetAttachmentCount(dwMailIndex);
    for (DWORD i = 0; i < nCount; ++i)
        names.push_back(Utf8(obj->GetAttachmentName(static_cast<int32_t>(i), dwMailIndex)));
    return names;
}

std::optional<std::string> SaveTest::Extract(IMimeMessage* obj, int32_t nIndex, DWORD dwMailIndex,
                                             DWORD* pResult) {
    const std::filesystem::path path = PathOf("part-" + std::to_string(m_nFiles++) + ".bin");
    const DWORD dwResult = obj->GetAttachmentFile(nIndex, HostPath(path).c_str(), dwMailIndex);
    if (pResult != nullptr)
        *pResult = dwResult;
    if (dwResult != 0)
        return std::nullopt;
    return ReadFile(path);
}

}  // namespace save_test
