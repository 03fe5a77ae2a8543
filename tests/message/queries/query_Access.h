// The query tests reach an object's records through this peer, call the
// operations through the host's table, and point the conversion library's
// install path at the build's copy (or at nothing) for the cases that need
// it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "message/frame/CMimeMessage.h"
#include "mime/Message.h"
#include "records/MimeInfo.h"

template <class Tag>
struct CMimeMessageTestPeer;

struct QueryTestTag {};

template <>
struct CMimeMessageTestPeer<QueryTestTag> {
    static CMimeInfo* Record(const CMimeMessage& obj, uint32_t dwMailIndex) {
        return obj.FindMimeInfo(dwMailIndex);
    }
    static mime::Message* Tree(const CMimeMessage& obj) { return obj.m_pMailMessage.get(); }
    static void SetParsed(CMimeMessage& obj, uint32_t bParsed) { obj.m_bParsed = bParsed; }
    static void SetIso2022JpSubject(CMimeMessage& obj, uint32_t bSet, uint32_t dwMailIndex = 0) {
        obj.m_bIso2022JpSubject = bSet;
        Record(obj, dwMailIndex)->m_bIso2022JpSubject = bSet;
    }
    // Appends a message node whose map entry holds no record, so that the
    // second step of the record lookup fails for its index.
    static uint32_t AddMessageWithoutRecord(CMimeMessage& obj, mime::Message* pMessage) {
        obj.m_arrayMimeInfo.push_back(pMessage);
        obj.m_mapMimeInfo[pMessage] = nullptr;
        return static_cast<uint32_t>(obj.m_arrayMimeInfo.size() - 1);
    }
};

using QueryAccess = CMimeMessageTestPeer<QueryTestTag>;

namespace query_test {

struct ReleaseObject {
    void operator()(CMimeMessage* obj) const { obj->Release(); }
};
using ObjectPtr = std::unique_ptr<CMimeMessage, ReleaseObject>;

// A new object with the fixture (or the text) parsed into it.
ObjectPtr ParsedFixture(std::string_view fixture);
ObjectPtr ParsedText(std::string_view mail);

// The object as the host's table sees it: every call goes through the table.
inline IMimeMessage& Table(CMimeMessage& obj) {
    return obj;
}

// Host text from UTF-16 and back; none for a null pointer.
const PELLORI_WCHAR* HostText(const std::u16string& text);
std::optional<std::u16string> Returned(const PELLORI_WCHAR* text);
// For messages: UTF-8 in quotes, or "(null)".
std::string Show(const std::optional<std::u16string>& text);

// Sets InstallPath for the life of the object and puts back what was there:
// the build's conversion library, a stand-in that answers with the
// character-set name it was given, a ':' and the bytes widened one by one
// (Recorder), or no install path at all (Remove).
class ScopedInstallPath {
public:
    enum class Kind { Travic, Recorder, Remove };
    explicit ScopedInstallPath(Kind kind);
    ~ScopedInstallPath();
    ScopedInstallPath(const ScopedInstallPath&) = delete;
    ScopedInstallPath& operator=(const ScopedInstallPath&) = delete;

private:
    std::optional<std::u16string> m_previous;
};

}  // namespace query_test
