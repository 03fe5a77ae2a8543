// A mail indexed for the header tests, with its records and the object's
// subject state in reach.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "message/edge/InterfaceEdge.h"
#include "message/frame/CMimeMessage.h"
#include "platform/Platform.h"
#include "records/MimeInfo.h"

template <class Tag>
struct CMimeMessageTestPeer;

struct HeadersTestTag {};

template <>
struct CMimeMessageTestPeer<HeadersTestTag> {
    static void TraverseHeaders(CMimeMessage& message, CMimeInfo* pMimeInfo,
                                mime::Headers* pHeaders, CMimeBodyInfo* pMimeBodyInfo) {
        message.TraverseHeaders(pMimeInfo, pHeaders, pMimeBodyInfo);
    }
    static uint32_t Iso2022JpSubject(const CMimeMessage& message) {
        return message.m_bIso2022JpSubject;
    }
    static CMimeInfo* Record(const CMimeMessage& message, uint32_t dwMailIndex) {
        return message.FindMimeInfo(dwMailIndex);
    }
};

using HeadersAccess = CMimeMessageTestPeer<HeadersTestTag>;

struct ReleaseMessage {
    void operator()(CMimeMessage* pMessage) const { pMessage->Release(); }
};
using MessagePtr = std::unique_ptr<CMimeMessage, ReleaseMessage>;

// A mail parsed and indexed by the message object (ParseBuffer). Message(i)
// is the record of the i-th message in walk order, Part(p, m) the part of
// message m whose part index is p.
class WalkedMail {
public:
    explicit WalkedMail(std::string_view strMail) : m_pMessage(CMimeMessage::Create()) {
        EXPECT_NE(m_pMessage, nullptr);
        if (!m_pMessage)
            return;
        m_dwSetBuffer =
            m_pMessage->SetBuffer(strMail.data(), static_cast<PELLORI_DWORD>(strMail.size()));
        m_dwParse = m_pMessage->ParseBuffer();
    }

    bool Parsed() const { return m_pMessage && m_dwSetBuffer == 0 && m_dwParse == 0; }
    PELLORI_DWORD ParseResult() const { return m_dwParse; }

    const CMimeInfo* Message(uint32_t dwMailIndex = 0) const {
        if (!m_pMessage || dwMailIndex >= m_pMessage->GetMailCount())
            return nullptr;
        return HeadersAccess::Record(*m_pMessage, dwMailIndex);
    }
    const CMimeBodyInfo* Part(int32_t nPartIndex, uint32_t dwMailIndex = 0) const {
        const CMimeInfo* pMimeInfo = Message(dwMailIndex);
        if (pMimeInfo == nullptr)
            return nullptr;
        for (const auto& entry : pMimeInfo->m_mapBodyPart) {
            if (entry.second && entry.second->m_nPartIndex == nPartIndex)
                return entry.second.get();
        }
        return nullptr;
    }
    uint32_t Iso2022JpSubject() const { return HeadersAccess::Iso2022JpSubject(*m_pMessage); }
    // GetBodyMessage of the outer message's text body `nIndex`; empty when
    // it gives none.
    std::u16string BodyMessage(int32_t nIndex) const {
        const PELLORI_WCHAR* szText = m_pMessage ? m_pMessage->GetBodyMessage(nIndex, 0) : nullptr;
        return szText == nullptr ? std::u16string() : FromHostText(szText);
    }

private:
    MessagePtr m_pMessage;
    PELLORI_DWORD m_dwSetBuffer = 0;
    PELLORI_DWORD m_dwParse = 0;
};

// A mail of header lines (LF or CR LF) and a short body.
inline std::string MailOf(std::string_view strHeaderLines) {
    std::string strMail;
    for (char c : strHeaderLines) {
        if (c == '\n' && (strMail.empty() || strMail.back() != '\r'))
            strMail.push_back('\r');
        strMail.push_back(c);
    }
    if (strMail.size() < 2 || strMail.compare(strMail.size() - 2, 2, "\r\n") != 0)
        strMail += "\r\n";
    return strMail + "\r\nbody\r\n";
}

// Skips the current test unless the ANSI code page is nCodePage. In the
// entry that sets the code page for these tests (PELLORI_ACP, and LC_ALL
// under wine), a different code page is a failure, not a skip.
#define HEADERS_REQUIRE_ACP(nCodePage)                                                   \
    do {                                                                                 \
        const uint32_t nAcp = platform::AnsiCodePage();                                  \
        if (nAcp != (nCodePage)) {                                                       \
            std::string strWanted;                                                       \
            if (platform::GetEnvironment("PELLORI_ACP", &strWanted) &&                   \
                strWanted == std::to_string(nCodePage)) {                                \
                FAIL() << "ANSI code page " << nAcp << ", wanted " << (nCodePage);       \
            }                                                                            \
            GTEST_SKIP() << "needs ANSI code page " << (nCodePage) << ", have " << nAcp; \
        }                                                                                \
    } while (0)

// Wide text for failure messages.
inline std::string Show(const std::u16string& strText) {
    std::string strOut;
    for (char16_t c : strText) {
        if (c >= 0x20 && c < 0x7F) {
            strOut.push_back(static_cast<char>(c));
        } else {
            char szHex[12];
            std::snprintf(szHex, sizeof(szHex), "\\u%04X", static_cast<unsigned>(c));
            strOut += szHex;
        }
    }
    return strOut;
}
