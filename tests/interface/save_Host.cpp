/*
 * Builds the text a test expects from a save: a multipart text is cut at its delimiter lines,
 * chosen pieces are dropped from the resulting list, and new content is encoded as wrapped base64.
 * The fixture's two helpers work the other way and read names and contents back through the object
 * under test. Each extraction takes the next value of m_nFiles for its file name, so that one
 * result does not overwrite another.
 */
#include "save_Host.h"

#include <algorithm>

namespace save_test {

std::vector<std::string> SplitAtBoundary(std::string_view text, std::string_view boundary) {
    const std::string delimiter = "--" + std::string(boundary);
    std::vector<std::string> segments;
    size_t begin = 0;
    size_t searchFrom = 0;
    for (;;) {
        size_t at = text.find(delimiter, searchFrom);
        // A match counts only at the start of the text or right after a line feed; one in the
        // middle of a line is passed over.
        while (at != std::string_view::npos && at != 0 && text[at - 1] != '\n')
            at = text.find(delimiter, at + 1);
        if (at == std::string_view::npos) {
            segments.emplace_back(text.substr(begin));
            return segments;
        }
        // The line end before a delimiter belongs to the delimiter (except
        // before the first one, where it ends the preamble).
        size_t end = at;
        // Where a delimiter follows at once, `end` equals `begin`, and the length test keeps the
        // cut from reaching back into the delimiter line before it.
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
    // Highest position first, so that an erase does not shift those still to come: {2, 3} takes
    // out 3, then 2. The positions must be distinct, or a repeated one takes out the next segment
    // as well.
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
        // The casts keep bytes from 0x80 up from being sign-extended into the other bits. For "x"
        // (0x78) the group is 0x780000, which gives "eA==".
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
    // 58 bytes give 80 characters, so a line of 76 and one of 4. Empty input gives no line at all.
    for (size_t i = 0; i < text.size(); i += 76) lines += text.substr(i, 76) + "\r\n";
    return lines;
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
