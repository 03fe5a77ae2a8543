// Text bodies as wide text, as a host reads them to scan for links: decoded
// from their transfer encoding, read in the character set they name (else
// the ANSI code page), and kept.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "query_Host.h"

namespace query_test {
namespace {

class QueryBodyText : public QueryTest {};

TEST_F(QueryBodyText, EachBodyDecodedAndReadInItsCharset) {
    struct Case {
        const char* fixture;
        DWORD mail;
        int32_t body;
        const char* what;
        std::optional<std::u16string> want;
    };
    const Case cases[] = {
        {"query-bodies.eml", 0, 0, "base64 UTF-8, read as UTF-8", u"Gr\u00fc\u00dfe\r\n"},
        {"query-bodies.eml", 0, 1, "quoted-printable Latin-1", u"caf\u00e9 = ok"},
        {"query-bodies.eml", 0, 2, "a zero byte is U+FFFD, the rest kept",
         u"before\ufffdafter"},
        {"query-bodies.eml", 0, 3, "base64 that decodes to nothing", std::nullopt},
        {"query-attachments.eml", 0, 0, "the part's own encoding", u"Hello = world"},
        {"query-attachments.eml", 0, 1, "no content fields", u"No content fields at all."},
        {"query-attachments.eml", 1, 0, "the nested message's body", u"Inner body."},
        {"query-single-base64.eml", 0, 0, "the outer message's encoding, end of data cut",
         u"Hello from a single part.\r\n"},
        {"query-people.eml", 0, 0, "no encoding anywhere", u"Body line.\r\n"},
        // The outer message names no encoding; the attachment's base64 is
        // not the text part's.
        {"query-part-without-encoding.eml", 0, 0, "a part without an encoding of its own",
         u"Visit http://example.com/now"},
    };
    for (const Case& c : cases) {
        m_obj->Close();
        Load(c.fixture);
        const WCHAR* got = m_obj->GetBodyMessage(c.body, c.mail);
        EXPECT_EQ(Returned(got), c.want) << c.fixture << " message " << c.mail << " body " << c.body
                                         << " (" << c.what << "): " << Show(got);
        // A second call reads the same: from the record when it was kept,
        // decoded again when it came out empty.
        EXPECT_EQ(Returned(m_obj->GetBodyMessage(c.body, c.mail)), c.want) << c.fixture;
    }
}

TEST_F(QueryBodyText, TheTextIsKeptAndItsPointerStays) {
    Load("query-bodies.eml");
    const WCHAR* first = m_obj->GetBodyMessage(1, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_obj->GetBodyMessage(1, 0), first);
    // Reading the other bodies changes nothing for this one.
    for (int32_t i = 0; i < 4; ++i) m_obj->GetBodyMessage(i, 0);
    EXPECT_EQ(m_obj->GetBodyMessage(1, 0), first);
    EXPECT_EQ(Returned(first), u"caf\u00e9 = ok");

    const WCHAR* body0 = m_obj->GetFirstBodyMessage(0);
    ASSERT_NE(body0, nullptr);
    EXPECT_EQ(m_obj->GetBodyMessage(0, 0), body0);
}

TEST_F(QueryBodyText, PositionsOutsideTheBodiesGiveNull) {
    Load("query-bodies.eml");
    ASSERT_EQ(m_obj->GetBodyCount(0), 4u);
    for (const int32_t i : {4, 5, -1, INT32_MIN})
        EXPECT_EQ(m_obj->GetBodyMessage(i, 0), nullptr) << i;
}

TEST_F(QueryBodyText, AMessageOfAttachmentsOnlyHasNoFirstBody) {
    LoadText(
        "Subject: attachments only\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"a\"\r\n\r\n"
        "--a\r\nContent-Type: text/plain\r\nContent-Disposition: attachment\r\n\r\none\r\n"
        "--a\r\nContent-Type: text/plain\r\nContent-Disposition: inline\r\n\r\ntwo\r\n"
        "--a--\r\n");
    EXPECT_EQ(m_obj->GetBodyCount(0), 0u);
    EXPECT_EQ(m_obj->GetAttachmentCount(0), 2u);
    EXPECT_EQ(m_obj->GetFirstBodyMessage(0), nullptr);
    EXPECT_EQ(m_obj->GetBodyMessage(0, 0), nullptr);
}

}  // namespace
}  // namespace query_test
