// The subject and notice tests reach the object's tree and records through
// this peer: a mail parsed from text, the tree assembled as SaveAs writes it,
// and that text parsed again in a new object, so that each edit is checked
// on the mail a reader gets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "message/edge/InterfaceEdge.h"
#include "message/frame/CMimeMessage.h"
#include "mime/Message.h"
#include "platform/TestRegistry.h"
#include "records/MimeInfo.h"

template <class Tag>
struct CMimeMessageTestPeer;

struct NoticeTestTag {};

template <>
struct CMimeMessageTestPeer<NoticeTestTag> {
    static mime::Message* Tree(const CMimeMessage& obj) { return obj.m_pMailMessage.get(); }
    static mime::Message* MessageAt(const CMimeMessage& obj, uint32_t dwMailIndex) {
        return dwMailIndex < obj.m_arrayMimeInfo.size() ? obj.m_arrayMimeInfo[dwMailIndex]
                                                        : nullptr;
    }
    static CMimeInfo* Record(const CMimeMessage& obj, uint32_t dwMailIndex) {
        return obj.FindMimeInfo(dwMailIndex);
    }
    static const mime::String& WarningText(const CMimeMessage& obj) { return obj.m_strWarningText; }
    static bool ChangeSubject(CMimeMessage& obj, mime::Message* pMessage,
                              const std::u16string& strSubject) {
        return obj.ChangeSubject(pMessage, strSubject);
    }
    static bool AddTextBodyPart(CMimeMessage& obj, mime::Message* pMessage,
                                CMimeBodyInfo* pBodyInfo, const mime::String& strText,
                                const mime::String& strSubtype) {
        return obj.AddTextBodyPart(pMessage, pBodyInfo, strText, strSubtype);
    }
    static bool ClearWarningBodyPart(CMimeMessage& obj, mime::Message* pMessage,
                                     const mime::String& strSubtype) {
        return obj.ClearWarningBodyPart(pMessage, strSubtype);
    }
};

using NoticeAccess = CMimeMessageTestPeer<NoticeTestTag>;

namespace notice_test {

struct ReleaseObject {
    void operator()(CMimeMessage* obj) const { obj->Release(); }
};
using ObjectPtr = std::unique_ptr<CMimeMessage, ReleaseObject>;

// A new object with the mail parsed; the test fails when the parse does.
inline ObjectPtr Parsed(std::string_view mail) {
    ObjectPtr obj(CMimeMessage::Create());
    EXPECT_NE(obj, nullptr);
    if (obj == nullptr)
        return obj;
    EXPECT_EQ(obj->SetBuffer(mail.data(), static_cast<PELLORI_DWORD>(mail.size())), 0u);
    EXPECT_EQ(obj->ParseBuffer(), 0u);
    return obj;
}

// The tree assembled, as SaveAs writes it.
inline std::string Assembled(CMimeMessage& obj) {
    mime::Message* pTree = NoticeAccess::Tree(obj);
    if (pTree == nullptr)
        return std::string();
    pTree->assemble();
    return std::string(pTree->getString());
}

// The object's text as the host reads it; "(null)" for none.
inline std::u16string Text(const PELLORI_WCHAR* szText) {
    if (szText == nullptr)
        return u"(null)";
    return FromHostText(szText);
}

inline std::string Show(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[12];
            std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out;
}

// Skips the test unless the ANSI code page is 1252 (posix sets it; Windows
// runs with the one the process started with).
#define NOTICE_REQUIRE_ACP_1252()                            \
    do {                                                     \
        if (!platform::testing::SetAnsiCodePage(1252))       \
            GTEST_SKIP() << "needs the ANSI code page 1252"; \
    } while (0)

}  // namespace notice_test
