// A mail walked for the header tests, with its records and the object's
// subject state in reach.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "message/CMimeMessage.h"
#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/Headers.h"
#include "mime/MediaType.h"
#include "mime/Message.h"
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

// A mail parsed and walked for the header tests. Message(i) is the record of
// the i-th message in walk order, Part(p, m) the part of message m whose part
// index is p.
//
// The tree is parsed here and walked as the body walk does it: the message's
// own header block without a part record, the header block of each leaf part
// of a multipart body with that part's record, a nested message after its
// part with a record of its own.
class WalkedMail {
public:
    explicit WalkedMail(std::string_view strMail) : m_pMessage(CMimeMessage::Create()) {
        EXPECT_NE(m_pMessage, nullptr);
        if (!m_pMessage)
            return;
        m_pTree = std::make_unique<mime::Message>(mime::String(strMail));
        m_pTree->parse();
        WalkMessage(*m_pTree);
    }

    bool Parsed() const { return m_pMessage && !m_records.empty(); }
    PELLORI_DWORD ParseResult() const { return m_records.empty() ? 1 : 0; }

    const CMimeInfo* Message(uint32_t dwMailIndex = 0) const {
        return dwMailIndex < m_records.size() ? m_records[dwMailIndex].get() : nullptr;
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

private:
    void WalkMessage(mime::Message& message) {
        m_records.push_back(std::make_unique<CMimeInfo>());
        CMimeInfo* pMimeInfo = m_records.back().get();
        pMimeInfo->m_pRootHeaders = &message.headers();
        HeadersAccess::TraverseHeaders(*m_pMessage, pMimeInfo, &message.headers(), nullptr);
        if (!IsMultipart(message)) {
            auto pSingle = std::make_unique<CMimeBodyInfo>();
            pSingle->m_nPartIndex = 0;
            pSingle->m_pBodyPart = &message;
            pMimeInfo->m_mapBodyPart[&message] = std::move(pSingle);
            return;
        }
        WalkParts(pMimeInfo, message.body());
    }

    void WalkParts(CMimeInfo* pMimeInfo, mime::Body& body) {
        for (int i = 0; i < body.numBodyParts(); ++i) {
            mime::BodyPart& part = body.bodyPartAt(i);
            auto pOwned = std::make_unique<CMimeBodyInfo>();
            CMimeBodyInfo* pPart = pOwned.get();
            pPart->m_pBodyPart = &part;
            pPart->m_nPartIndex = static_cast<int32_t>(pMimeInfo->m_nPartCounter++);
            pMimeInfo->m_mapBodyPart[&part] = std::move(pOwned);
            const mime::String strType =
                part.headers().hasContentType() ? part.headers().contentType().type() : "text";
            pPart->m_strContentType = std::u16string(strType.begin(), strType.end());
            if (IsMultipart(part)) {
                WalkParts(pMimeInfo, part.body());
                continue;
            }
            HeadersAccess::TraverseHeaders(*m_pMessage, pMimeInfo, &part.headers(), pPart);
            if (mime::Message* pNested = part.body().message()) {
                pMimeInfo->m_bNestedMessage = 1;
                WalkMessage(*pNested);
            }
        }
    }

    static bool IsMultipart(mime::Entity& entity) {
        return entity.headers().hasContentType() &&
               entity.headers().contentType().typeAsEnum() == mime::MediaType::MULTIPART;
    }

    MessagePtr m_pMessage;
    std::unique_ptr<mime::Message> m_pTree;
    std::vector<std::unique_ptr<CMimeInfo>> m_records;  // destroyed before the tree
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
