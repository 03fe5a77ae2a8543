// The attachment and part getters as a host calls them: names, media types,
// "UNKNOWN" for a part without a type, and which attachments are forwarded
// mails.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "query_Host.h"

namespace query_test {
namespace {

class QueryPartGetters : public QueryTest {};

TEST_F(QueryPartGetters, NamesAndTypesOfEveryAttachment) {
    Load("query-attachments.eml");
    struct Case {
        int32_t index;
        std::u16string name, type, subtype;
        PELLORI_BOOL message;
    };
    const Case cases[] = {
        {0, u"report.pdf", u"application", u"pdf", 0},
        {1, u"script.txt", u"text", u"plain", 0},
        {2, u"Freeli01.vbs", u"text", u"plain", 0},
        {3, u"notes.txt", u"text", u"plain", 0},
        // Neither a filename nor a description to name it after.
        {4, u"Unknown", u"application", u"octet-stream", 0},
        {5, u"broken.txt", u"text", u"plain", 0},
        // A forwarded mail is the one attachment that holds a message.
        {6, u"fwd.eml", u"message", u"rfc822", 1},
    };
    ASSERT_EQ(m_obj->GetAttachmentCount(0), 7u);
    for (const Case& c : cases) {
        const WCHAR* name = m_obj->GetAttachmentName(c.index, 0);
        EXPECT_EQ(Returned(name), c.name) << "name " << c.index << " = " << Show(name);
        // A plain name reads the same at every call.
        EXPECT_EQ(Returned(m_obj->GetAttachmentName(c.index, 0)), c.name) << c.index;
        const WCHAR* type = m_obj->GetAttachmentContentType(c.index, 0);
        EXPECT_EQ(Returned(type), c.type) << "type " << c.index << " = " << Show(type);
        const WCHAR* subtype = m_obj->GetAttachmentContentSubType(c.index, 0);
        EXPECT_EQ(Returned(subtype), c.subtype) << "subtype " << c.index << " = " << Show(subtype);
        EXPECT_EQ(m_obj->IsMessageAttachment(c.index, 0), c.message) << c.index;
    }
}

TEST_F(QueryPartGetters, AttachmentPositionsOutsideTheListFail) {
    Load("query-attachments.eml");
    for (const int32_t i : {7, 8, -1, INT32_MIN}) {
        EXPECT_EQ(m_obj->GetAttachmentName(i, 0), nullptr) << i;
        EXPECT_EQ(m_obj->GetAttachmentContentType(i, 0), nullptr) << i;
        EXPECT_EQ(m_obj->GetAttachmentContentSubType(i, 0), nullptr) << i;
        EXPECT_EQ(m_obj->IsMessageAttachment(i, 0), 0) << i;
    }
    // The nested message has no attachments of its own.
    EXPECT_EQ(m_obj->GetAttachmentCount(1), 0u);
    EXPECT_EQ(m_obj->GetAttachmentName(0, 1), nullptr);
    EXPECT_EQ(m_obj->IsMessageAttachment(0, 1), 0);
}

TEST_F(QueryPartGetters, PartTypesInWalkOrder) {
    Load("query-attachments.eml");
    ASSERT_EQ(m_obj->GetContentsCount(0), 9u);
    struct Case {
        int32_t index;
        std::u16string type, subtype;
    };
    const Case cases[] = {
        {0, u"text", u"plain"},
        // A part with no content fields at all is plain text.
        {1, u"text", u"plain"},
        {2, u"application", u"pdf"},
        {6, u"application", u"octet-stream"},
        {8, u"message", u"rfc822"},
    };
    for (const Case& c : cases) {
        const WCHAR* type = m_obj->GetContentsType(c.index, 0);
        EXPECT_EQ(Returned(type), c.type) << "part " << c.index << " = " << Show(type);
        const WCHAR* subtype = m_obj->GetContentsSubType(c.index, 0);
        EXPECT_EQ(Returned(subtype), c.subtype) << "part " << c.index << " = " << Show(subtype);
    }
    for (const int32_t i : {9, -1, INT32_MIN}) {
        EXPECT_EQ(m_obj->GetContentsType(i, 0), nullptr) << i;
        EXPECT_EQ(m_obj->GetContentsSubType(i, 0), nullptr) << i;
    }
}

// Parts are found by their number, whatever the order the index keeps them
// in: every number of a mail of many parts (containers among them, numbered
// before their own parts) answers with its own part's type, each time asked.
TEST_F(QueryPartGetters, EveryPartOfAManyPartMailAnswersToItsOwnNumber) {
    std::string mail = "Subject: many\r\nContent-Type: multipart/mixed; boundary=\"o\"\r\n\r\n";
    std::vector<std::u16string> expected;
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        if (i % 50 == 0) {
            // A container of two parts: three numbers in a row.
            mail += "--o\r\nContent-Type: multipart/alternative; boundary=\"i" + n +
                    "\"\r\n\r\n--i" + n + "\r\nContent-Type: text/t" + n + "a\r\n\r\na\r\n--i" + n +
                    "\r\nContent-Type: text/t" + n + "b\r\n\r\nb\r\n--i" + n + "--\r\n";
            for (const std::string& s : {std::string("alternative"), "t" + n + "a", "t" + n + "b"})
                expected.push_back(std::u16string(s.begin(), s.end()));
        } else {
            mail += "--o\r\nContent-Type: application/x-" + n + "\r\n\r\nx\r\n";
            const std::string s = "x-" + n;
            expected.push_back(std::u16string(s.begin(), s.end()));
        }
    }
    LoadText(mail + "--o--\r\n");
    ASSERT_EQ(m_obj->GetContentsCount(0), expected.size());
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(Returned(m_obj->GetContentsSubType(static_cast<int32_t>(i), 0)), expected[i])
                << "part " << i << ", pass " << pass;
    EXPECT_EQ(m_obj->GetContentsType(static_cast<int32_t>(expected.size()), 0), nullptr);
}

TEST_F(QueryPartGetters, TheOnePartOfASinglePartMessageIsUnknownForGood) {
    Load("query-people.eml");
    ASSERT_EQ(m_obj->GetContentsCount(0), 1u);
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(Returned(m_obj->GetContentsType(0, 0)), u"UNKNOWN") << "call " << call;
        EXPECT_EQ(Returned(m_obj->GetContentsSubType(0, 0)), u"UNKNOWN") << "call " << call;
    }
    // The nested message of a forwarded mail is single-part too.
    m_obj->Close();
    Load("query-attachments.eml");
    EXPECT_EQ(Returned(m_obj->GetContentsType(0, 1)), u"UNKNOWN");
    EXPECT_EQ(Returned(m_obj->GetContentsSubType(0, 1)), u"UNKNOWN");
    EXPECT_EQ(m_obj->GetContentsType(1, 1), nullptr);
}

}  // namespace
}  // namespace query_test
