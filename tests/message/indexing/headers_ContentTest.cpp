// Content fields of body parts into the part records, through a parse.
#include <gtest/gtest.h>

#include <string>

#include "headers_Walk.h"
#include "mime/Entity.h"
#include "mime/Field.h"
#include "mime/Headers.h"
#include "mime/TransferEncodingType.h"
#include "support/TestSupport.h"

namespace {

TEST(HeadersContent, PartRecordsOfTheContentFixture) {
    WalkedMail mail(testsupport::ReadFixture("headers-content.eml"));
    ASSERT_TRUE(mail.Parsed()) << mail.ParseResult();

    struct Row {
        int32_t nPart;
        const char16_t* szCharset;
        const char16_t* szEncoding;
        uint32_t bBase64;
        uint32_t bQuotedPrintable;
        uint32_t bAttachment;
        const char16_t* szFileName;  // null: not tested here (depends on the code page)
        const char* szRawFileName;
        const char16_t* szDescription;
        const char16_t* szContentType;
    };
    const Row rows[] = {
        // charset parameter as written, upper-cased; base64 in lower case.
        {0, u"CHARSET=\"ISO-2022-JP\"", u"BASE64", 1, 0, 0, u"", "", u"", u"text"},
        // inline without filename and description: an attachment named "Unknown".
        {1, u"", u"7BIT", 0, 0, 1, u"Unknown", "", u"", u"text"},
        // the description before the disposition names the part.
        {2, u"", u"", 0, 0, 1, u"report.txt", "", u"report.txt", u"application"},
        // the description after the disposition comes too late to name it.
        {3, u"", u"", 0, 0, 1, u"Unknown", "", u"late", u"application"},
        // the encoded-word name is kept raw beside its decoding.
        {4, u"", u"", 0, 0, 1, nullptr, "=?iso-8859-1?Q?r=E9sum=E9.txt?=", u"", u"application"},
        // an RFC 2231 name comes raw as one encoded word of its charset.
        {5, u"", u"", 0, 0, 1, nullptr, "=?iso-8859-1?B?culzdW3pLnBkZg==?=", u"", u"application"},
        {6, u"", u"QUOTED-PRINTABLE", 0, 1, 0, u"", "", u"", u"text"},
    };
    for (const Row& row : rows) {
        const CMimeBodyInfo* pPart = mail.Part(row.nPart);
        ASSERT_NE(pPart, nullptr) << "part " << row.nPart;
        SCOPED_TRACE("part " + std::to_string(row.nPart));
        EXPECT_EQ(pPart->m_strCharset, row.szCharset) << Show(pPart->m_strCharset);
        EXPECT_EQ(pPart->m_strTransferEncoding, row.szEncoding)
            << Show(pPart->m_strTransferEncoding);
        EXPECT_EQ(pPart->m_bBase64, row.bBase64);
        EXPECT_EQ(pPart->m_bQuotedPrintable, row.bQuotedPrintable);
        EXPECT_EQ(pPart->m_bAttachment, row.bAttachment);
        if (row.szFileName != nullptr) {
            EXPECT_EQ(pPart->m_strFileName, row.szFileName) << Show(pPart->m_strFileName);
        }
        EXPECT_EQ(pPart->m_strRawFileName, row.szRawFileName);
        EXPECT_EQ(pPart->m_strDescription, row.szDescription) << Show(pPart->m_strDescription);
        // A disposition does not replace the part's media type.
        EXPECT_EQ(pPart->m_strContentType, row.szContentType) << Show(pPart->m_strContentType);
    }
}

TEST(HeadersContent, ContentFieldsOfTheMessageItselfStoreNothing) {
    WalkedMail mail(
        MailOf("Content-Type: application/octet-stream; charset=utf-8\n"
               "Content-Transfer-Encoding: base64\n"
               "Content-Disposition: attachment; filename=x.exe\n"
               "Content-Description: described"));
    ASSERT_TRUE(mail.Parsed());
    const CMimeBodyInfo* pPart = mail.Part(0);
    ASSERT_NE(pPart, nullptr);
    EXPECT_EQ(pPart->m_strCharset, u"");
    EXPECT_EQ(pPart->m_strTransferEncoding, u"");
    EXPECT_EQ(pPart->m_bBase64, 0u);
    EXPECT_EQ(pPart->m_bAttachment, 0u);
    EXPECT_EQ(pPart->m_strFileName, u"");
    EXPECT_EQ(pPart->m_strRawFileName, "");
    EXPECT_EQ(pPart->m_strDescription, u"");
    ASSERT_NE(mail.Message(), nullptr);
    EXPECT_EQ(mail.Message()->m_headerValues.size(), 4u);
}

TEST(HeadersContent, TransferEncodingTokensInAnyCase) {
    struct Row {
        const char* szToken;
        const char16_t* szWant;
        uint32_t bBase64;
        uint32_t bQuotedPrintable;
    };
    const Row rows[] = {
        {"base64", u"BASE64", 1, 0},
        {"Base64", u"BASE64", 1, 0},
        {"quoted-printable", u"QUOTED-PRINTABLE", 0, 1},
        {"7bit", u"7BIT", 0, 0},
        {"8Bit", u"8BIT", 0, 0},
        {"x-uuencode", u"X-UUENCODE", 0, 0},
        {"binary (comment)", u"BINARY", 0, 0},
    };
    for (const Row& row : rows) {
        const std::string strMail = std::string(
                                        "Content-Type: multipart/mixed; boundary=z\r\n\r\n"
                                        "--z\r\nContent-Transfer-Encoding: ") +
                                    row.szToken + "\r\n\r\nx\r\n--z--\r\n";
        WalkedMail mail(strMail);
        ASSERT_TRUE(mail.Parsed()) << row.szToken;
        const CMimeBodyInfo* pPart = mail.Part(0);
        ASSERT_NE(pPart, nullptr) << row.szToken;
        EXPECT_EQ(pPart->m_strTransferEncoding, row.szWant)
            << row.szToken << ": got " << Show(pPart->m_strTransferEncoding);
        EXPECT_EQ(pPart->m_bBase64, row.bBase64) << row.szToken;
        EXPECT_EQ(pPart->m_bQuotedPrintable, row.bQuotedPrintable) << row.szToken;
    }
}

// With two Content-Transfer-Encoding fields the record follows the field the
// library reads the part by, so that the part is decoded the way it is read.
TEST(HeadersContent, DuplicateTransferEncodingFollowsTheLibrarysChoice) {
    const char* orders[] = {"base64\r\nContent-Transfer-Encoding: quoted-printable",
                            "quoted-printable\r\nContent-Transfer-Encoding: base64"};
    for (const char* szOrder : orders) {
        const std::string strMail = std::string(
                                        "Content-Type: multipart/mixed; boundary=z\r\n\r\n"
                                        "--z\r\nContent-Transfer-Encoding: ") +
                                    szOrder + "\r\n\r\nSGVsbG8=\r\n--z--\r\n";
        WalkedMail mail(strMail);
        ASSERT_TRUE(mail.Parsed());
        const CMimeBodyInfo* pPart = mail.Part(0);
        ASSERT_NE(pPart, nullptr);
        ASSERT_NE(pPart->m_pBodyPart, nullptr);
        const mime::Field* pChosen = pPart->m_pBodyPart->headers().chosenTransferEncoding();
        ASSERT_NE(pChosen, nullptr);
        const auto& chosen = static_cast<const mime::TransferEncodingType&>(pChosen->fieldBody());
        const bool bBase64 = chosen.asEnum() == mime::TransferEncodingType::BASE64;
        EXPECT_EQ(pPart->m_bBase64, bBase64 ? 1u : 0u) << szOrder;
        EXPECT_EQ(pPart->m_bQuotedPrintable, bBase64 ? 0u : 1u) << szOrder;
        EXPECT_EQ(pPart->m_strTransferEncoding, bBase64 ? u"BASE64" : u"QUOTED-PRINTABLE")
            << szOrder;
    }
}

// The same for two Content-Type fields: the charset comes from the one whose
// media type the part is read by.
TEST(HeadersContent, DuplicateContentTypeFollowsTheLibrarysChoice) {
    const std::string strMail =
        "Content-Type: multipart/mixed; boundary=z\r\n\r\n"
        "--z\r\nContent-Type: text/plain; charset=us-ascii\r\n"
        "Content-Type: text/html; charset=iso-2022-jp\r\n\r\nx\r\n--z--\r\n";
    WalkedMail mail(strMail);
    ASSERT_TRUE(mail.Parsed());
    const CMimeBodyInfo* pPart = mail.Part(0);
    ASSERT_NE(pPart, nullptr);
    ASSERT_NE(pPart->m_pBodyPart, nullptr);
    const mime::Field* pChosen = pPart->m_pBodyPart->headers().chosenContentType();
    ASSERT_NE(pChosen, nullptr);
    const bool bHtml = pChosen->fieldBody().getString().find("html") != std::string_view::npos;
    EXPECT_EQ(pPart->m_strCharset, bHtml ? u"CHARSET=ISO-2022-JP" : u"CHARSET=US-ASCII")
        << Show(pPart->m_strCharset);
    EXPECT_EQ(pPart->m_strContentSubType, bHtml ? u"html" : u"plain")
        << Show(pPart->m_strContentSubType);
}

}  // namespace
