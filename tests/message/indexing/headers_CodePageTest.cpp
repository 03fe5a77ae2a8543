// Header and body text read in the character set it names, the same under
// every ANSI code page: this file runs in entries of its own under code
// pages 1252, 949 and 932. Where no usable character set is named, the ANSI
// code page still reads the bytes.
//
// The expected text of each row is the characters as the charset's published
// table gives them; the bytes were written from those tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headers_Walk.h"
#include "support/TestSupport.h"

namespace {

std::string Base64(std::string_view strBytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string strOut;
    for (size_t i = 0; i < strBytes.size(); i += 3) {
        uint32_t n = static_cast<unsigned char>(strBytes[i]) << 16;
        if (i + 1 < strBytes.size())
            n |= static_cast<unsigned char>(strBytes[i + 1]) << 8;
        if (i + 2 < strBytes.size())
            n |= static_cast<unsigned char>(strBytes[i + 2]);
        strOut += kAlphabet[(n >> 18) & 63];
        strOut += kAlphabet[(n >> 12) & 63];
        strOut += i + 1 < strBytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        strOut += i + 2 < strBytes.size() ? kAlphabet[n & 63] : '=';
    }
    return strOut;
}

std::string PercentEncoded(std::string_view strBytes) {
    std::string strOut;
    for (char c : strBytes) {
        char szHex[4];
        std::snprintf(szHex, sizeof(szHex), "%%%02X", static_cast<unsigned char>(c));
        strOut += szHex;
    }
    return strOut;
}

struct CharsetRow {
    const char* szCharset;
    std::string strBytes;
    std::u16string strWant;
};

// Each row in every field: the subject and the From display name as encoded
// words, the Content-Description and the file name as encoded words, the
// file name in RFC 2231 form, and a base64 text body labelled with the
// charset.
std::string MailOfRow(const CharsetRow& row) {
    const std::string strWord =
        std::string("=?") + row.szCharset + "?B?" + Base64(row.strBytes) + "?=";
    return "Subject: " + strWord + "\r\nFrom: " + strWord +
           " <a@example.com>\r\n"
           "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=z\r\n\r\n"
           "--z\r\nContent-Type: text/plain; charset=\"" +
           row.szCharset + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           Base64(row.strBytes) +
           "\r\n--z\r\nContent-Type: application/octet-stream\r\n"
           "Content-Description: " +
           strWord + "\r\nContent-Disposition: attachment; filename=\"" + strWord +
           "\"\r\n\r\nx\r\n"
           "--z\r\nContent-Type: application/octet-stream\r\n"
           "Content-Disposition: attachment; filename*=" +
           row.szCharset + "''" + PercentEncoded(row.strBytes) + "\r\n\r\ny\r\n--z--\r\n";
}

void ExpectRow(const CharsetRow& row, bool bBody) {
    const std::string strMail = MailOfRow(row);
    WalkedMail mail(strMail);
    ASSERT_TRUE(mail.Parsed()) << row.szCharset;
    const CMimeInfo* pMimeInfo = mail.Message();
    ASSERT_NE(pMimeInfo, nullptr) << row.szCharset;
    const std::string strWant = Show(row.strWant);
    EXPECT_EQ(Show(pMimeInfo->m_strSubject), strWant) << row.szCharset << ": subject";
    ASSERT_EQ(pMimeInfo->m_arrayFromName.size(), 1u) << row.szCharset;
    EXPECT_EQ(Show(pMimeInfo->m_arrayFromName[0]), strWant) << row.szCharset << ": From name";
    const CMimeBodyInfo* pWord = mail.Part(1);
    const CMimeBodyInfo* pRfc2231 = mail.Part(2);
    ASSERT_NE(pWord, nullptr) << row.szCharset;
    ASSERT_NE(pRfc2231, nullptr) << row.szCharset;
    EXPECT_EQ(Show(pWord->m_strDescription), strWant) << row.szCharset << ": description";
    EXPECT_EQ(Show(pWord->m_strFileName), strWant) << row.szCharset << ": encoded-word name";
    EXPECT_EQ(Show(pRfc2231->m_strFileName), strWant) << row.szCharset << ": RFC 2231 name";
    if (bBody) {
        EXPECT_EQ(Show(mail.BodyMessage(0)), strWant) << row.szCharset << ": body text";
    }
}

void ExpectCharsetTable() {
    const std::vector<CharsetRow> rows = {
        {"UTF-8", "Gr\xC3\xBC\xC3\x9F" "e \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE4\xB8\xAD\xE6\x96\x87",
         u"Gr\u00FC\u00DFe \u041F\u0440\u0438\u0432\u0435\u0442 \u4E2D\u6587"},
        // RFC 2152's example, then a shifted run of three characters.
        {"UTF-7", "Hi Mom -+Jjo--! +ZeVnLIqe-", u"Hi Mom -\u263A-! \u65E5\u672C\u8A9E"},
        // A byte order mark decides the order; the zero bytes of the Latin
        // letters do not end the text.
        {"UTF-16", std::string("\xFE\xFF\x03\xA9\x00-\x00o\x00k", 10), u"\u03A9-ok"},
        {"utf-16le", std::string("\xA9\x03-\x00o\x00k\x00", 8), u"\u03A9-ok"},
        // iso-8859-1 reads as windows-1252, as mail readers read it: 0x80 is the euro.
        {"ISO-8859-1", "caf\xE9 \x80", u"caf\u00E9 \u20AC"},
        {"latin1", "caf\xE9", u"caf\u00E9"},
        {"us-ascii", "\x93ok\x94", u"\u201Cok\u201D"},
        {"iso-8859-2", "\xA3\xF3" "d\xBC", u"\u0141\u00F3d\u017A"},
        {"ISO-8859-5", "\xBF\xE0\xD8\xD2\xD5\xE2", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"ISO-8859-7", "\xC5\xEB\xEB\xDC\xE4\xE1", u"\u0395\u03BB\u03BB\u03AC\u03B4\u03B1"},
        {"ISO-8859-15", "\xA4uro", u"\u20ACuro"},
        {"windows-1250", "\x8Ata je", u"\u0160ta je"},
        {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"windows-1252", "\x93quote\x94", u"\u201Cquote\u201D"},
        {"KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"KOI8-U", "\xF5\xCB\xD2\xC1\xA7\xCE\xC1", u"\u0423\u043A\u0440\u0430\u0457\u043D\u0430"},
        // gb2312 reads as GBK: 0x88D2 is a GBK character outside GB 2312.
        {"GB2312", "\xD6\xD0\xCE\xC4\x88\xD2", u"\u4E2D\u6587\u5803"},
        {"GBK", "\xD6\xD0\xCE\xC4\x88\xD2", u"\u4E2D\u6587\u5803"},
        {"GB18030", "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"},
        {"Big5", "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587"},
        {"Shift_JIS", "\x93\xFA\x96\x7B\x8C\xEA", u"\u65E5\u672C\u8A9E"},
        {"EUC-JP", "\xC6\xFC\xCB\xDC\xB8\xEC", u"\u65E5\u672C\u8A9E"},
        {"ISO-2022-JP", "\x1B$BF|K\\8l\x1B(B", u"\u65E5\u672C\u8A9E"},
        // euc-kr reads as 949: 0x8141 is a 949 character outside EUC-KR.
        {"EUC-KR", "\xC7\xD1\xB1\xB9\x81\x41", u"\uD55C\uAD6D\uAC02"},
        {"ks_c_5601-1987", "\xC8\xAB\xB1\xE6\xB5\xBF", u"\uD64D\uAE38\uB3D9"},
    };
    for (const CharsetRow& row : rows) ExpectRow(row, true);
    if (platform::IsValidCodePage(54936)) {
        // Four bytes of GB18030 (U+3400), where the platform has the page;
        // where it lacks it (wine), GB18030 reads as GBK.
        ExpectRow({"gb18030", "\x81\x39\xEE\x39", u"\u3400"}, true);
    }
}

TEST(HeadersAcp1252, EveryFieldReadsTheCharsetItNames) {
    HEADERS_REQUIRE_ACP(1252u);
    ExpectCharsetTable();
}

TEST(HeadersAcp949, EveryFieldReadsTheCharsetItNames) {
    HEADERS_REQUIRE_ACP(949u);
    ExpectCharsetTable();
}

TEST(HeadersAcp932, EveryFieldReadsTheCharsetItNames) {
    HEADERS_REQUIRE_ACP(932u);
    ExpectCharsetTable();
}

// An unknown charset falls back to the ANSI code page: the same bytes read
// differently under each page (C8 AB is Latin letters in 1252, one Hangul
// syllable in 949, two half-width katakana in 932).
std::u16string AnsiReadingOfC8AB() {
    switch (platform::AnsiCodePage()) {
        case 949:
            return u"\uD64D";
        case 932:
            return u"\uFF88\uFF6B";
        default:
            return u"\u00C8\u00AB";
    }
}

void ExpectUnknownCharsetInAnsi() {
    ExpectRow({"x-unknown", "\xC8\xAB", AnsiReadingOfC8AB()}, true);
}

TEST(HeadersAcp1252, AnUnknownCharsetReadsInTheAnsiCodePage) {
    HEADERS_REQUIRE_ACP(1252u);
    ExpectUnknownCharsetInAnsi();
}

TEST(HeadersAcp949, AnUnknownCharsetReadsInTheAnsiCodePage) {
    HEADERS_REQUIRE_ACP(949u);
    ExpectUnknownCharsetInAnsi();
}

TEST(HeadersAcp932, AnUnknownCharsetReadsInTheAnsiCodePage) {
    HEADERS_REQUIRE_ACP(932u);
    ExpectUnknownCharsetInAnsi();
}

// Raw 8-bit header bytes: UTF-8 when they are UTF-8, else the ANSI code
// page; broken words and words split inside a character; zero bytes.
void ExpectHeaderReadings() {
    struct Row {
        const char* szHeaders;
        std::u16string strSubject;
        std::u16string strFromName;
    };
    const std::vector<Row> rows = {
        {"Subject: Caf\xC3\xA9\nFrom: J\xC3\xBCrgen <a@example.com>", u"Caf\u00E9",
         u"J\u00FCrgen"},
        {"Subject: Caf\xE9\nFrom: J\xFCrgen <a@example.com>",
         platform::AnsiCodePage() == 1252 ? u"Caf\u00E9" : u"", u""},
        // One character split across two words of one charset.
        {"Subject: =?utf-8?B?w6k=?= =?utf-8?B?qQ==?=x\nFrom: =?utf-8?Q?=C3?= =?utf-8?Q?=A9?= "
         "<a@example.com>",
         u"\u00E9\uFFFDx", u"\u00E9"},
        // Two charsets side by side, each read in its own.
        {"Subject: =?iso-8859-5?B?vw==?= =?koi8-r?B?8A==?=\nFrom: a@example.com",
         u"\u041F\u041F", u""},
        // A broken base64 word (no "?=") is still read in its charset.
        {"Subject: =?utf-8?B?w6ljb2xl\nFrom: =?utf-8?B?w6ljb2xl <a@example.com>", u"\u00E9cole",
         u"\u00E9cole"},
        // "?B?" in plain text or inside a Q word is text.
        {"Subject: Which plan, A?B? Vote here\nFrom: a@example.com",
         u"Which plan, A?B? Vote here", u""},
        {"Subject: What?B?Really\nFrom: a@example.com", u"What?B?Really", u""},
        {"Subject: =?utf-8?Q?x?B?y?=\nFrom: a@example.com", u"x?B?y", u""},
        // A zero byte is U+FFFD and ends nothing.
        {"Subject: =?utf-8?Q?a=00b?=\nFrom: =?utf-8?B?YQBi?= <a@example.com>", u"a\uFFFDb",
         u"a\uFFFDb"},
    };
    for (const Row& row : rows) {
        WalkedMail mail(MailOf(row.szHeaders));
        ASSERT_TRUE(mail.Parsed()) << row.szHeaders;
        const CMimeInfo* pMimeInfo = mail.Message();
        ASSERT_NE(pMimeInfo, nullptr);
        if (!row.strSubject.empty()) {
            EXPECT_EQ(Show(pMimeInfo->m_strSubject), Show(row.strSubject)) << row.szHeaders;
        }
        if (!row.strFromName.empty()) {
            ASSERT_EQ(pMimeInfo->m_arrayFromName.size(), 1u) << row.szHeaders;
            EXPECT_EQ(Show(pMimeInfo->m_arrayFromName[0]), Show(row.strFromName))
                << row.szHeaders;
        }
    }
}

TEST(HeadersAcp1252, RawBytesSplitWordsAndZeros) {
    HEADERS_REQUIRE_ACP(1252u);
    ExpectHeaderReadings();
}

TEST(HeadersAcp949, RawBytesSplitWordsAndZeros) {
    HEADERS_REQUIRE_ACP(949u);
    ExpectHeaderReadings();
}

// A zero byte in a name, raw, in an encoded word or as RFC 2231 %00: the
// host's extension check must still see ".exe".
TEST(HeadersAcp1252, AZeroInANameKeepsWhatFollows) {
    HEADERS_REQUIRE_ACP(1252u);
    using namespace std::string_literals;
    const std::string strMail =
        "Content-Type: multipart/mixed; boundary=z\r\n\r\n"
        "--z\r\nContent-Disposition: attachment; filename=\"safe.txt\0.exe\"\r\n\r\nx\r\n"
        "--z\r\nContent-Disposition: attachment; filename=\"=?utf-8?Q?safe.txt=00.exe?=\"\r\n"
        "\r\nx\r\n"
        "--z\r\nContent-Disposition: attachment; filename*=utf-8''safe.txt%00.exe\r\n\r\nx\r\n"
        "--z--\r\n"s;
    WalkedMail mail(strMail);
    ASSERT_TRUE(mail.Parsed());
    for (int32_t i = 0; i < 3; ++i) {
        const CMimeBodyInfo* pPart = mail.Part(i);
        ASSERT_NE(pPart, nullptr) << i;
        EXPECT_EQ(Show(pPart->m_strFileName), Show(u"safe.txt\uFFFD.exe")) << "part " << i;
    }
}

// A broken word (no "?=") in the fields that can hold one: still read in the
// charset it names, as readers show it.
TEST(HeadersAcp1252, ABrokenWordReadsInItsCharsetInEveryField) {
    HEADERS_REQUIRE_ACP(1252u);
    const std::string strMail =
        "Subject: =?utf-8?B?w6ljb2xl\r\nFrom: =?utf-8?B?w6ljb2xl <a@example.com>\r\n"
        "Content-Type: multipart/mixed; boundary=z\r\n\r\n"
        "--z\r\nContent-Description: =?utf-8?B?w6ljb2xl\r\n"
        "Content-Disposition: attachment; filename=\"=?utf-8?B?w6ljb2xl\"\r\n\r\nx\r\n"
        "--z--\r\n";
    WalkedMail mail(strMail);
    ASSERT_TRUE(mail.Parsed());
    const CMimeInfo* pMimeInfo = mail.Message();
    ASSERT_NE(pMimeInfo, nullptr);
    const std::string strWant = Show(u"\u00E9cole");
    EXPECT_EQ(Show(pMimeInfo->m_strSubject), strWant);
    ASSERT_EQ(pMimeInfo->m_arrayFromName.size(), 1u);
    EXPECT_EQ(Show(pMimeInfo->m_arrayFromName[0]), strWant);
    const CMimeBodyInfo* pPart = mail.Part(0);
    ASSERT_NE(pPart, nullptr);
    EXPECT_EQ(Show(pPart->m_strDescription), strWant);
    EXPECT_EQ(Show(pPart->m_strFileName), strWant);
}

// A description names a part without a file name with its own wide text:
// characters outside the ANSI code page survive.
TEST(HeadersAcp1252, DescriptionNamesThePartInItsCharset) {
    HEADERS_REQUIRE_ACP(1252u);
    const std::string strMail =
        "Content-Type: multipart/mixed; boundary=z\r\n\r\n"
        "--z\r\nContent-Description: =?ks_c_5601-1987?B?yKux5rW/?=\r\n"
        "Content-Disposition: attachment\r\n\r\nx\r\n--z--\r\n";
    WalkedMail mail(strMail);
    ASSERT_TRUE(mail.Parsed());
    const CMimeBodyInfo* pPart = mail.Part(0);
    ASSERT_NE(pPart, nullptr);
    EXPECT_EQ(Show(pPart->m_strDescription), Show(u"\uD64D\uAE38\uB3D9"));
    EXPECT_EQ(Show(pPart->m_strFileName), Show(u"\uD64D\uAE38\uB3D9"));
    EXPECT_EQ(pPart->m_bAttachment, 1u);
}

}  // namespace
