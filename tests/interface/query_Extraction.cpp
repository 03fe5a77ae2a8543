// Attachments, text bodies and header blocks written to files as a host has
// them written for its scanner.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "query_Host.h"

namespace query_test {
namespace {

using std::string_literals::operator""s;

// Runs the extraction calls on fixture mails and on mails built here to an exact decoded size,
// then reads the written files back as bytes.
class QueryExtraction : public QueryTest {
protected:
    // The bytes the attachment is written as, or "<code N>" when it fails.
    std::string Extract(int32_t index, DWORD dwMailIndex, DWORD* pbMessage) {
        // One path per index: a second Extract of the same attachment writes over the first file,
        // which GetAttachmentFile allows and the body and header calls refuse.
        const std::filesystem::path path = PathOf("attachment-" + std::to_string(index));
        const DWORD result =
            m_obj->GetAttachmentFile(index, HostPath(path).c_str(), pbMessage, dwMailIndex);
        // A failure code and the file's content come back in the same string, so one comparison
        // covers both; code 160 reads "<code 160>".
        if (result != 0)
            return "<code " + std::to_string(result) + ">";
        return ReadFile(path).value_or("<unreadable>");
    }

    // A mail of one quoted-printable attachment whose decoded content is
    // "a..b" followed by `n - 4` letters, in lines joined by soft breaks.
    static std::string QuotedPrintableMail(size_t n, const std::string& name) {
        // n has to be at least 4: below that the unsigned n - 4 wraps round to a huge length and
        // the string constructor throws. With n = 100 the content is "a..b" and 96 letters.
        std::string content = "a..b" + std::string(n - 4, 'x');
        std::string encoded;
        // A slice of 72 characters plus its "=" stays within the 76 that quoted-printable allows a
        // line. For n = 100 that makes 72 characters, a soft break, then 28; the last slice gets
        // no break, and the pair of dots lies whole in the first one.
        for (size_t i = 0; i < content.size(); i += 72) {
            encoded += content.substr(i, 72);
            if (i + 72 < content.size())
                encoded += "=\r\n";
        }
        // The line break ahead of the closing boundary belongs to the delimiter, so the attachment
        // decodes to exactly n bytes.
        return "Subject: bound\r\nMIME-Version: 1.0\r\n"
               "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
               "--b\r\nContent-Type: text/plain\r\n\r\ntext\r\n"
               "--b\r\nContent-Type: text/plain\r\n"
               "Content-Disposition: attachment; filename=\"" +
               name + "\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" + encoded +
               "\r\n--b--\r\n";
    }
};

TEST_F(QueryExtraction, EachAttachmentIsWrittenAsTheRecipientWouldSaveIt) {
    Load("query-attachments.eml");
    struct Case {
        int32_t index;
        const char* what;
        std::string want;
        DWORD message;
    };
    const std::string qp = "a..b x...y C:..\\y %3A..%22 %22..%3A ..: joined";
    const Case cases[] = {
        {0, "base64, decoded", "%PDF-1.4 binary \x00\x01\xfe\xff end"s, 0},
        {1, "quoted-printable, decoded, one dot of each pair dropped",
         "a.b x.y C:..\\y %3A..%22 %22..%3A ..: joined", 0},
        {2, "the exempt script, decoded and not filtered", qp, 0},
        {3, "7bit, as it stands, not filtered", "plain 7bit text with a..b", 0},
        {4, "no encoding", "unnamed", 0},
        {5, "quoted-printable with a malformed sequence: it stays, the rest decoded, then filtered",
         "bad =ZZ a.b <ok>", 0},
        {6, "a forwarded mail: the nested message's text",
         "From: inner@example.com\r\nSubject: inner\r\n\r\nInner body.", 1},
    };
    for (const Case& c : cases) {
        DWORD message = 7;
        const std::string got = Extract(c.index, 0, &message);
        EXPECT_EQ(got, c.want) << "attachment " << c.index << " (" << c.what << "): got \""
                               << Printable(got) << "\", want \"" << Printable(c.want) << "\"";
        EXPECT_EQ(message, c.message) << "pbMessage of attachment " << c.index;
        // The overload without pbMessage, and a null pbMessage, write the same.
        EXPECT_EQ(Extract(c.index, 0, nullptr), c.want) << c.index;
        const std::filesystem::path path = PathOf("plain-" + std::to_string(c.index));
        ASSERT_EQ(m_obj->GetAttachmentFile(c.index, HostPath(path).c_str(), DWORD{0}), 0u);
        EXPECT_EQ(ReadFile(path), c.want) << c.index;
    }
}

TEST_F(QueryExtraction, AnAttachmentOverwritesAnExistingFile) {
    Load("query-attachments.eml");
    const std::filesystem::path path = PathOf("same");
    // The old content is longer than "unnamed", so a file that was not cut to zero length first
    // would keep a tail of it.
    WriteFile(path, "a longer file that was there before");
    ASSERT_EQ(m_obj->GetAttachmentFile(4, HostPath(path).c_str(), DWORD{0}), 0u);
    EXPECT_EQ(ReadFile(path), "unnamed");
    ASSERT_EQ(m_obj->GetAttachmentFile(4, HostPath(path).c_str(), DWORD{0}), 0u);
    EXPECT_EQ(ReadFile(path), "unnamed");
}

TEST_F(QueryExtraction, RefusedAttachmentCallsWriteNothing) {
    Load("query-attachments.eml");
    const std::filesystem::path path = PathOf("refused");
    struct Case {
        const char* call;
        DWORD got, want;
    };
    DWORD message = 7;
    const HostString host = HostPath(path);
    // The calls run while the table is built, top to bottom, before the first comparison. Those
    // that take a pbMessage share one variable, so the check for 7 after the loop covers them
    // together.
    const Case cases[] = {
        {"position at the count", m_obj->GetAttachmentFile(7, host.c_str(), &message, 0), 160},
        {"negative position", m_obj->GetAttachmentFile(-1, host.c_str(), &message, 0), 160},
        {"null path", m_obj->GetAttachmentFile(0, nullptr, &message, 0), 160},
        {"message without attachments", m_obj->GetAttachmentFile(0, host.c_str(), &message, 1),
         160},
        {"message index at the count", m_obj->GetAttachmentFile(0, host.c_str(), &message, 2), 160},
        {"overload 9, null path", m_obj->GetAttachmentFile(0, nullptr, DWORD{0}), 160},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.call;
    EXPECT_EQ(message, 7u) << "pbMessage is left alone when the call fails early";
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(QueryExtraction, AnAttachmentScheduledForRemovalIsNotWrittenAgain) {
    Load("query-attachments.eml");
    // Position 1 goes on naming the removed attachment. Were the list closed up, the next
    // attachment would be written here in place of the refusal.
    ASSERT_EQ(m_obj->DeleteAttachment(1, 0), 1u);
    const std::filesystem::path path = PathOf("removed");
    DWORD message = 7;
    EXPECT_EQ(m_obj->GetAttachmentFile(1, HostPath(path).c_str(), &message, 0),
              PELLORI_ERROR_ALREADY_REGISTERED);
    EXPECT_EQ(m_obj->GetAttachmentFile(1, HostPath(path).c_str(), DWORD{0}),
              PELLORI_ERROR_ALREADY_REGISTERED);
    EXPECT_EQ(message, 7u) << "pbMessage is left alone";
    EXPECT_FALSE(std::filesystem::exists(path));
    // The others are written as before.
    EXPECT_EQ(Extract(0, 0, &message).size(), 24u);
    EXPECT_EQ(message, 0u);
}

TEST_F(QueryExtraction, AFileThatCannotBeCreatedGivesTheSystemsCode) {
    Load("query-attachments.eml");
    // The arguments are in order and just the parent folder is missing, so the code has to come
    // from creating the file, not from the argument checks that answer 160 or 87.
    const std::filesystem::path path = PathOf("no-such-folder") / "file";
    EXPECT_EQ(m_obj->GetAttachmentFile(0, HostPath(path).c_str(), DWORD{0}),
              PELLORI_ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(m_obj->GetBodyFile(0, HostPath(path).c_str(), 0), PELLORI_ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(m_obj->GetHeaderFile(HostPath(path).c_str(), 0), PELLORI_ERROR_PATH_NOT_FOUND);
}

// Contents shorter than 51,200 bytes are filtered, longer ones are not; the
// exempt name is compared after upper-casing.
TEST_F(QueryExtraction, TheDotFilterStopsAt51200BytesAndSparesTheExemptScript) {
    struct Case {
        size_t decoded;
        const char* name;
        size_t written;
        bool filtered;
    };
    // 51199 bytes lose one dot and come out as 51198, while 51200 reach the limit and stay whole.
    // "freeli01.vbs.txt" is filtered because the full name has to match, not its beginning.
    const Case cases[] = {
        {51199, "big.txt", 51198, true},   {51200, "big.txt", 51200, false},
        {5, "tiny.txt", 4, true},          {100, "FREELI01.VBS", 100, false},
        {100, "freeli01.vbs", 100, false}, {100, "freeli01.vbs.txt", 99, true},
    };
    for (const Case& c : cases) {
        m_obj->Close();
        LoadText(QuotedPrintableMail(c.decoded, c.name));
        const std::string got = Extract(0, 0, nullptr);
        EXPECT_EQ(got.size(), c.written) << c.decoded << " bytes named " << c.name;
        // rfind from position 0 tests the beginning of the text. The x behind the dots is part of
        // the prefix, and the smallest mail, 5 bytes, has just that one.
        EXPECT_EQ(got.rfind(c.filtered ? "a.bx" : "a..bx", 0), 0u)
            << c.decoded << " bytes named " << c.name << ": " << Printable(got.substr(0, 8));
    }
}

TEST_F(QueryExtraction, ABodyIsWrittenToANewFileOnly) {
    Load("query-attachments.eml");
    const std::filesystem::path path = PathOf("body");
    ASSERT_EQ(m_obj->GetBodyFile(0, HostPath(path).c_str(), 0), 0u);
    // A quoted-printable text body is written decoded.
    EXPECT_EQ(ReadFile(path), "Hello = world");

    // An existing file is refused with the system's code and kept.
    ASSERT_EQ(m_obj->GetBodyFile(1, HostPath(path).c_str(), 0), PELLORI_ERROR_FILE_EXISTS);
    EXPECT_EQ(ReadFile(path), "Hello = world");

    const std::filesystem::path other = PathOf("other");
    EXPECT_EQ(m_obj->GetBodyFile(2, HostPath(other).c_str(), 0), 160u) << "position at the count";
    EXPECT_EQ(m_obj->GetBodyFile(-1, HostPath(other).c_str(), 0), 160u);
    EXPECT_EQ(m_obj->GetBodyFile(0, nullptr, 0), 160u);
    EXPECT_FALSE(std::filesystem::exists(other));

    // The nested message's one body.
    ASSERT_EQ(m_obj->GetBodyFile(0, HostPath(other).c_str(), 1), 0u);
    EXPECT_EQ(ReadFile(other), "Inner body.");
}

TEST_F(QueryExtraction, ABase64BodyIsWrittenDecoded) {
    Load("query-bodies.eml");
    const std::filesystem::path path = PathOf("body");
    ASSERT_EQ(m_obj->GetBodyFile(0, HostPath(path).c_str(), 0), 0u);
    // The decoded bytes are written as they are, without the code page 1252 reading that
    // GetBodyMessage applies. The literal is split because an e right after \x9f would be read as
    // a further hex digit.
    EXPECT_EQ(ReadFile(path),
              "Gr\xc3\xbc\xc3\x9f"
              "e\r\n");
    const std::filesystem::path zero = PathOf("zero");
    ASSERT_EQ(m_obj->GetBodyFile(2, HostPath(zero).c_str(), 0), 0u);
    EXPECT_EQ(ReadFile(zero), "before\0after"s) << "every byte, the zero too";
}

TEST_F(QueryExtraction, AHeaderBlockIsWrittenToANewFileOnly) {
    Load("query-attachments.eml");
    const std::filesystem::path path = PathOf("header");
    ASSERT_EQ(m_obj->GetHeaderFile(HostPath(path).c_str(), 0), 0u);
    const std::string header = ReadFile(path).value_or("");
    EXPECT_EQ(header.rfind("From: a@example.com\r\nSubject: every kind of attachment\r\n", 0), 0u)
        << Printable(header);
    EXPECT_NE(header.find("Content-Type: multipart/mixed; boundary=\"q1\""), std::string::npos)
        << Printable(header);
    EXPECT_EQ(header.find("--q1"), std::string::npos) << "no body: " << Printable(header);

    // Other content than the header, so that a second write of the same block could not pass
    // unnoticed.
    WriteFile(path, "kept");
    EXPECT_EQ(m_obj->GetHeaderFile(HostPath(path).c_str(), 0), PELLORI_ERROR_FILE_EXISTS);
    EXPECT_EQ(ReadFile(path), "kept");

    const std::filesystem::path nested = PathOf("nested");
    ASSERT_EQ(m_obj->GetHeaderFile(HostPath(nested).c_str(), 1), 0u);
    const std::string inner = ReadFile(nested).value_or("");
    EXPECT_EQ(inner.rfind("From: inner@example.com\r\nSubject: inner\r\n", 0), 0u)
        << Printable(inner);

    const std::filesystem::path other = PathOf("other");
    // The header call reports bad arguments as 87, where the attachment and body calls give 160.
    EXPECT_EQ(m_obj->GetHeaderFile(HostPath(other).c_str(), 2), 87u) << "index at the count";
    EXPECT_EQ(m_obj->GetHeaderFile(nullptr, 0), 87u);
    EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(QueryExtraction, AnEmptyHeaderBlockIsNotWritten) {
    Load("query-empty-header.eml");
    // Message 1 has to exist, or the call below would fail for its index with 87 and show nothing
    // about the empty block.
    ASSERT_EQ(m_obj->GetMailCount(), 2u);
    const std::filesystem::path path = PathOf("header");
    EXPECT_EQ(m_obj->GetHeaderFile(HostPath(path).c_str(), 1), PELLORI_ERROR_CAN_NOT_COMPLETE);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace query_test
