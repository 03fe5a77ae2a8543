// Prints the index of a parsed mail for the walk tests.
#include "traverse_Access.h"

#include <algorithm>
#include <vector>

#include "foundation/Text.h"

namespace traverse_test {

namespace {

std::string Path(const std::vector<int32_t>& path) {
    std::string text = "[";
    for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(path[i]);
    }
    return text + "]";
}

std::string Filing(const CMimeInfo& record, const CMimeBodyInfo* part) {
    const auto& attachments = record.m_arrayAttachmentBody;
    const auto& bodies = record.m_arrayNormalBody;
    std::string text;
    if (auto it = std::find(attachments.begin(), attachments.end(), part); it != attachments.end())
        text += "A" + std::to_string(it - attachments.begin());
    if (auto it = std::find(bodies.begin(), bodies.end(), part); it != bodies.end())
        text += "N" + std::to_string(it - bodies.begin());
    return text.empty() ? "-" : text;
}

std::string MessageName(const CMimeMessage& obj, const mime::Message* message) {
    if (message == nullptr)
        return "-";
    const CMimeInfoArray& messages = TraverseAccess::Messages(obj);
    if (message == TraverseAccess::Tree(obj))
        return "outer";
    auto it = std::find(messages.begin(), messages.end(), message);
    if (it == messages.end())
        return "?";
    return std::to_string(it - messages.begin());
}

}  // namespace

std::string DumpIndex(const CMimeMessage& obj) {
    std::string text;
    const CMimeInfoArray& messages = TraverseAccess::Messages(obj);
    for (uint32_t i = 0; i < messages.size(); ++i) {
        text += "mail " + std::to_string(i) + "\n";
        const CMimeInfo* record = TraverseAccess::Record(obj, i);
        if (record == nullptr) {
            text += "  no record\n";
            continue;
        }
        std::vector<const CMimeBodyInfo*> parts;
        for (const auto& entry : record->m_mapBodyPart) parts.push_back(entry.second.get());
        std::sort(parts.begin(), parts.end(), [](const CMimeBodyInfo* a, const CMimeBodyInfo* b) {
            return a->m_nPartIndex < b->m_nPartIndex;
        });
        for (const CMimeBodyInfo* part : parts) {
            text += "  " + std::to_string(part->m_nPartIndex) + " " + Path(part->m_listIndexPath) +
                    " " + foundation::Utf16ToUtf8(part->m_strContentType) + "/" +
                    foundation::Utf16ToUtf8(part->m_strContentSubType) + " " +
                    Filing(*record, part) + " msg=" + MessageName(obj, part->m_pMessage) + "\n";
        }
    }
    return text;
}

}  // namespace traverse_test
