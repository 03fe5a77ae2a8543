// Header text is read in the ANSI code page, whatever character set an
// encoded word names. The same mails under code page 1252 and under 949 (the
// second ctest entry of this executable sets it).
#include <gtest/gtest.h>

#include <string>

#include "headers_Walk.h"
#include "support/TestSupport.h"

namespace {

// The ks_c_5601-1987 bytes C8 AB B1 E6 B5 BF of the fixture's display name,
// subject and file name: Korean in 949, Latin letters in 1252.
constexpr char16_t kKoreanIn949[] = u"\ud64d\uae38\ub3d9";
constexpr char16_t kKoreanIn1252[] = u"\u00c8\u00ab\u00b1\u00e6\u00b5\u00bf";

void ExpectKoreanFixture(const char16_t* szName) {
    WalkedMail mail(testsupport::ReadFixture("headers-korean.eml"));
    ASSERT_TRUE(mail.Parsed()) << mail.ParseResult();
    const CMimeInfo* pMimeInfo = mail.Message();
    ASSERT_NE(pMimeInfo, nullptr);
    EXPECT_EQ(pMimeInfo->m_strSubject, szName) << Show(pMimeInfo->m_strSubject);
    ASSERT_EQ(pMimeInfo->m_arrayFromName.size(), 1u);
    EXPECT_EQ(pMimeInfo->m_arrayFromName[0], szName) << Show(pMimeInfo->m_arrayFromName[0]);
    EXPECT_EQ(pMimeInfo->m_arrayFromAddress[0], u"hong@example.kr");
    const CMimeBodyInfo* pAttachment = mail.Part(1);
    ASSERT_NE(pAttachment, nullptr);
    EXPECT_EQ(pAttachment->m_strFileName, std::u16string(szName) + u".txt")
        << Show(pAttachment->m_strFileName);
    EXPECT_EQ(pAttachment->m_strRawFileName, "=?ks_c_5601-1987?B?yKux5rW/LnR4dA==?=");
}

TEST(HeadersAcp1252, KoreanWordsReadAsLatinBytes) {
    HEADERS_REQUIRE_ACP(1252u);
    ExpectKoreanFixture(kKoreanIn1252);
}

TEST(HeadersAcp949, KoreanWordsReadAsKorean) {
    HEADERS_REQUIRE_ACP(949u);
    ExpectKoreanFixture(kKoreanIn949);
}

TEST(HeadersAcp1252, Utf8AndLatinWordsReadInTheAnsiCodePage) {
    HEADERS_REQUIRE_ACP(1252u);
    struct Row {
        const char* szHeaders;
        const char16_t* szSubject;
        const char16_t* szFromName;
    };
    const Row rows[] = {
        // UTF-8 bytes of "e acute" read in 1252.
        {"Subject: =?utf-8?B?w6lt?=\nFrom: =?UTF-8?B?w6lt?= <a@example.com>", u"\u00c3\u00a9m",
         u"\u00c3\u00a9m"},
        {"Subject: =?iso-8859-1?Q?Caf=E9?=\nFrom: =?iso-8859-1?Q?Caf=E9?= <a@example.com>",
         u"Caf\u00e9", u"Caf\u00e9"},
        {"Subject: =?iso-8859-1?B?Q2Fm6Q==?=\nFrom: Caf\xe9 <a@example.com>", u"Caf\u00e9",
         u"Caf\u00e9"},
    };
    for (const Row& row : rows) {
        WalkedMail mail(MailOf(row.szHeaders));
        ASSERT_TRUE(mail.Parsed()) << row.szHeaders;
        const CMimeInfo* pMimeInfo = mail.Message();
        ASSERT_NE(pMimeInfo, nullptr);
        EXPECT_EQ(pMimeInfo->m_strSubject, row.szSubject)
            << row.szHeaders << "\n got " << Show(pMimeInfo->m_strSubject);
        ASSERT_EQ(pMimeInfo->m_arrayFromName.size(), 1u) << row.szHeaders;
        EXPECT_EQ(pMimeInfo->m_arrayFromName[0], row.szFromName)
            << row.szHeaders << "\n got " << Show(pMimeInfo->m_arrayFromName[0]);
    }
}

TEST(HeadersAcp1252, EncodedAndRfc2231FileNamesDecodeToTheirBytes) {
    HEADERS_REQUIRE_ACP(1252u);
    WalkedMail mail(testsupport::ReadFixture("headers-content.eml"));
    ASSERT_TRUE(mail.Parsed()) << mail.ParseResult();
    const CMimeBodyInfo* pEncoded = mail.Part(4);
    const CMimeBodyInfo* pRfc2231 = mail.Part(5);
    ASSERT_NE(pEncoded, nullptr);
    ASSERT_NE(pRfc2231, nullptr);
    EXPECT_EQ(pEncoded->m_strFileName, u"r\u00e9sum\u00e9.txt") << Show(pEncoded->m_strFileName);
    EXPECT_EQ(pRfc2231->m_strFileName, u"r\u00e9sum\u00e9.pdf") << Show(pRfc2231->m_strFileName);
}

TEST(HeadersAcp949, Utf8WordsReadInTheAnsiCodePage) {
    HEADERS_REQUIRE_ACP(949u);
    // UTF-8 "e acute" and "m": the two bytes C3 A9 make one Korean syllable in 949.
    WalkedMail mail(MailOf("Subject: =?utf-8?B?w6lt?=\nFrom: =?UTF-8?B?w6lt?= <a@example.com>"));
    ASSERT_TRUE(mail.Parsed());
    const CMimeInfo* pMimeInfo = mail.Message();
    ASSERT_NE(pMimeInfo, nullptr);
    EXPECT_EQ(pMimeInfo->m_strSubject, u"\ucc55m") << Show(pMimeInfo->m_strSubject);
    ASSERT_EQ(pMimeInfo->m_arrayFromName.size(), 1u);
    EXPECT_EQ(pMimeInfo->m_arrayFromName[0], u"\ucc55m") << Show(pMimeInfo->m_arrayFromName[0]);
}

// The description that names a part is turned back into ANSI text and read
// again: Korean text survives the round trip in 949.
TEST(HeadersAcp949, DescriptionNamesThePartInTheAnsiCodePage) {
    HEADERS_REQUIRE_ACP(949u);
    const std::string strMail =
        "Content-Type: multipart/mixed; boundary=z\r\n\r\n"
        "--z\r\nContent-Description: \xc8\xab\xb1\xe6\xb5\xbf\r\n"
        "Content-Disposition: attachment\r\n\r\nx\r\n--z--\r\n";
    WalkedMail mail(strMail);
    ASSERT_TRUE(mail.Parsed());
    const CMimeBodyInfo* pPart = mail.Part(0);
    ASSERT_NE(pPart, nullptr);
    EXPECT_EQ(pPart->m_strDescription, kKoreanIn949) << Show(pPart->m_strDescription);
    EXPECT_EQ(pPart->m_strFileName, kKoreanIn949) << Show(pPart->m_strFileName);
    EXPECT_EQ(pPart->m_bAttachment, 1u);
}

}  // namespace
