// Mails at the parser's bounds as a host sees them: whatever a mail of tiny
// parts, short fields or deep nesting holds within the bounds is indexed
// whole, and past a bound (nesting, parts, the tree's budget) the rest of the
// entity still reaches the host as one attachment of its raw bytes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "query_Host.h"

namespace query_test {
namespace {

constexpr std::string_view kPayloadText =
    "PELLORI-HIDDEN-PAYLOAD-0123456789PELLORI-HIDDEN-PAYLOAD-0123456789"
    "PELLORI-HIDDEN-PAYLOAD-0123456789PELLORI-HIDDEN-PAYLOAD-0123456789";
constexpr std::string_view kPayloadBase64 =
    "UEVMTE9SSS1ISURERU4tUEFZTE9BRC0wMTIzNDU2Nzg5UEVMTE9SSS1ISURERU4tUEFZTE9BRC0w\r\n"
    "MTIzNDU2Nzg5UEVMTE9SSS1ISURERU4tUEFZTE9BRC0wMTIzNDU2Nzg5UEVMTE9SSS1ISURERU4t\r\n"
    "UEFZTE9BRC0wMTIzNDU2Nzg5\r\n";

std::string Attachment() {
    return "Content-Type: application/octet-stream; name=\"evil.exe\"\r\n"
           "Content-Disposition: attachment; filename=\"evil.exe\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           std::string(kPayloadBase64);
}

// An attachment behind n parts that hold nothing but a line each.
std::string BehindEmptyParts(int n) {
    std::string mail =
        "From: a@b.example\r\nSubject: hide\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n";
    for (int i = 0; i < n; ++i) mail += "--B\r\n\r\nx\r\n";
    return mail + "--B\r\n" + Attachment() + "--B--\r\n";
}

// The Content-Type of a mail behind n short fields.
std::string BehindShortFields(int n) {
    std::string mail = "From: a@b.example\r\n";
    for (int i = 0; i < n; ++i) mail += "X:\r\n";
    return mail +
           "Subject: hidden-subject\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
           "--B\r\nContent-Type: text/plain\r\n\r\nhi\r\n--B\r\n" +
           Attachment() + "--B--\r\n";
}

// An attachment n multiparts deep.
std::string NestedDeep(int n) {
    std::string mail = "From: a@b.example\r\nSubject: deep\r\nMIME-Version: 1.0\r\n";
    for (int i = 0; i < n; ++i)
        mail += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) +
                "\"\r\n\r\n--b" + std::to_string(i) + "\r\n";
    mail += Attachment();
    for (int i = n - 1; i >= 0; --i) mail += "--b" + std::to_string(i) + "--\r\n";
    return mail;
}

// n parts with a Content-Type each and a line of text.
std::string TinyTypedParts(int n) {
    std::string mail =
        "From: a@b.example\r\nSubject: tiny\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n";
    for (int i = 0; i < n; ++i) mail += "--B\r\nContent-Type: text/plain\r\n\r\nx\r\n";
    return mail + "--B\r\n" + Attachment() + "--B--\r\n";
}

class QueryBounds : public QueryTest {
protected:
    // The bytes of the message's last attachment as the host extracts them.
    std::string LastAttachment() {
        const DWORD n = m_obj->GetAttachmentCount(0);
        EXPECT_GT(n, 0u);
        if (n == 0)
            return std::string();
        const auto path = PathOf("att" + std::to_string(++m_nFiles));
        EXPECT_EQ(
            m_obj->GetAttachmentFile(static_cast<int32_t>(n - 1), HostPath(path).c_str(), DWORD{0}),
            0u);
        return ReadFile(path).value_or("<unreadable>");
    }
};

// Within the bounds every part is indexed, the attachment decoded.
TEST_F(QueryBounds, EveryPartWithinTheBoundsIsIndexed) {
    struct Case {
        const char* what;
        std::string mail;
        DWORD parts;
    };
    const Case cases[] = {
        // 120 KB; the budget ran out at about 9,100 parts before.
        {"12,000 empty parts", BehindEmptyParts(12000), 12001},
        // 360 KB; indexed to about 8,000 parts before.
        {"10,000 tiny typed parts", TinyTypedParts(10000), 10001},
        // 96 KB; the Content-Type was lost to the budget before.
        {"24,000 short fields", BehindShortFields(24000), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadText(c.mail);
        EXPECT_EQ(m_obj->GetContentsCount(0), c.parts);
        EXPECT_EQ(Returned(m_obj->GetAttachmentName(
                      static_cast<int32_t>(m_obj->GetAttachmentCount(0)) - 1, 0)),
                  u"evil.exe");
        EXPECT_EQ(LastAttachment(), kPayloadText);
        m_obj->Close();
    }
}

// Past a bound the rest of the entity is one attachment of its raw bytes:
// the attachment's own header lines and its encoded content among them.
TEST_F(QueryBounds, PastABoundTheRestIsOneRawAttachment) {
    struct Case {
        const char* what;
        std::string mail;
        std::string_view starts;
    };
    const Case cases[] = {
        // 65 levels: the entity 64 deep holds the rest.
        {"multipart nesting", NestedDeep(65),
         "Content-Type: multipart/mixed; boundary=\"b64\"\r\n"},
        // The budget runs out in the header block: the message's body is the
        // rest of the block and its body.
        {"the budget in a header block", BehindShortFields(60000), "X:\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadText(c.mail);
        EXPECT_EQ(m_obj->GetBodyCount(0), 0u);
        ASSERT_EQ(m_obj->GetAttachmentCount(0), 1u);
        EXPECT_EQ(Returned(m_obj->GetAttachmentName(0, 0)), u"Unknown");
        EXPECT_EQ(Returned(m_obj->GetAttachmentContentType(0, 0)), u"application");
        const std::string bytes = LastAttachment();
        EXPECT_TRUE(bytes.starts_with(c.starts)) << Printable(bytes.substr(0, 60));
        EXPECT_NE(bytes.find(Attachment()), std::string::npos);
        // Raw: the mail's own bytes, as they stand.
        EXPECT_NE(c.mail.find(bytes), std::string::npos);
        m_obj->Close();
    }
}

}  // namespace
}  // namespace query_test
