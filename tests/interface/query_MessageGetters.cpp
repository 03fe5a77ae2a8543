// The message-level getters as a host calls them: every read-only operation
// that takes a message index, out of range in every state, and the values of
// parsed fixture mails.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "query_Host.h"

namespace query_test {
namespace {

// One read-only operation called for a message index, its result reduced to
// "it failed": 0 for a count, a date or a flag, null for a text, the result
// code of its Part for a file.
struct IndexCall {
    const char* name;
    // The path is where the file calls would write; the other entries ignore it. True means that
    // the call failed in its own way, so one loop can run the whole table.
    std::function<bool(IMimeMessage*, DWORD, const HostString&)> failed;
};

// The table outlives this function, so the entries that use text or field capture them by value; a
// reference would dangle once the vector is returned. List calls ask for position 0, the first a
// list could have, which leaves the message index as the reason for a failure.
std::vector<IndexCall> IndexCalls() {
    auto text = [](const WCHAR* p) { return p == nullptr; };
    // A field that both messages of query-attachments.eml have, so a null for an index past them
    // comes from the index and not from a missing name.
    const HostString field = Wide(u"Subject");
    return {
        {"GetAttachmentCount",
         [](IMimeMessage* o, DWORD m, auto&) { return o->GetAttachmentCount(m) == 0; }},
        {"GetAttachmentName(0)",
         [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetAttachmentName(0, m)); }},
        {"GetAttachmentFile(0, path, &b)",
         [](IMimeMessage* o, DWORD m, const HostString& p) {
             // Two conditions in one: the call has to report the bad index and leave the caller's
             // variable at 7. Writing a 0 there would count as not failing properly.
             DWORD b = 7;
             return o->GetAttachmentFile(0, p.c_str(), &b, m) == PELLORI_ERROR_BAD_ARGUMENTS &&
                    b == 7;
         }},
        {"GetAttachmentFile(0, path)",
         [](IMimeMessage* o, DWORD m, const HostString& p) {
             // Here the third argument is the message index itself; this overload has no pbMessage
             // to check.
             return o->GetAttachmentFile(0, p.c_str(), m) == PELLORI_ERROR_BAD_ARGUMENTS;
         }},
        {"GetAttachmentContentType(0)",
         [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetAttachmentContentType(0, m)); }},
        {"GetAttachmentContentSubType(0)",
         [=](IMimeMessage* o, DWORD m, auto&) {
             return text(o->GetAttachmentContentSubType(0, m));
         }},
        {"GetContentsCount",
         [](IMimeMessage* o, DWORD m, auto&) { return o->GetContentsCount(m) == 0; }},
        {"GetContentsType(0)",
         [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetContentsType(0, m)); }},
        {"GetContentsSubType(0)",
         [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetContentsSubType(0, m)); }},
        {"GetReceiverCount",
         [](IMimeMessage* o, DWORD m, auto&) { return o->GetReceiverCount(m) == 0; }},
        {"GetReceiverAddress(0)",
         [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetReceiverAddress(0, m)); }},
        {"GetReceiverName(0)",
         [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetReceiverName(0, m)); }},
        {"GetFromCount", [](IMimeMessage* o, DWORD m, auto&) { return o->GetFromCount(m) == 0; }},
        {"GetFromAddress(0)",
         [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetFromAddress(0, m)); }},
        {"GetFromName(0)",
         [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetFromName(0, m)); }},
        {"GetSenderAddress",
         [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetSenderAddress(m)); }},
        {"GetSenderName",
         [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetSenderName(m)); }},
        {"GetSubject", [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetSubject(m)); }},
        {"GetDate", [](IMimeMessage* o, DWORD m, auto&) { return o->GetDate(m) == 0; }},
        {"GetDateString",
         [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetDateString(m)); }},
        {"GetCharset", [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetCharset(m)); }},
        {"GetTransferEncoding",
         [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetTransferEncoding(m)); }},
        {"GetBodyCount", [](IMimeMessage* o, DWORD m, auto&) { return o->GetBodyCount(m) == 0; }},
        {"GetBodyMessage(0)",
         [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetBodyMessage(0, m)); }},
        {"GetFirstBodyMessage",
         [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetFirstBodyMessage(m)); }},
        {"GetBodyFile(0, path)",
         [](IMimeMessage* o, DWORD m, const HostString& p) {
             // Position 0 and the path are in order, so the code answers for the message index.
             // GetBodyFile shares it with GetAttachmentFile.
             return o->GetBodyFile(0, p.c_str(), m) == PELLORI_ERROR_BAD_ARGUMENTS;
         }},
        {"GetHeaderValue(Subject)",
         [=](IMimeMessage* o, DWORD m, auto&) {
             return text(o->GetHeaderValue(field.c_str(), m));
         }},
        {"GetHeaderFile(path)",
         [](IMimeMessage* o, DWORD m, const HostString& p) {
             // The header call has a code of its own for a bad index,
             // PELLORI_ERROR_INVALID_PARAMETER, unlike the attachment and body calls above. A host
             // that tells the codes apart depends on the difference.
             return o->GetHeaderFile(p.c_str(), m) == PELLORI_ERROR_INVALID_PARAMETER;
         }},
        {"GetReplyToCount",
         [](IMimeMessage* o, DWORD m, auto&) { return o->GetReplyToCount(m) == 0; }},
        {"GetReplyToName(0)",
         [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetReplyToName(0, m)); }},
        {"GetReplyToAddress(0)",
         [=](IMimeMessage* o, DWORD m, auto&) { return text(o->GetReplyToAddress(0, m)); }},
        {"IsMessageAttachment(0)",
         [](IMimeMessage* o, DWORD m, auto&) { return o->IsMessageAttachment(0, m) == 0; }},
    };
}

class QueryMessageGetters : public QueryTest {
protected:
    // Every call fails for the message index, and no file is written.
    void ExpectEveryCallFails(const char* state, DWORD dwMailIndex) {
        // One path serves the whole table. It is looked at after each call, so the first report of
        // a file names the call that created it; the calls after it would report the same file
        // again.
        const std::filesystem::path path = PathOf("out.bin");
        for (const IndexCall& call : IndexCalls()) {
            EXPECT_TRUE(call.failed(m_obj, dwMailIndex, HostPath(path)))
                << state << ": " << call.name << " for message " << dwMailIndex << " did not fail";
            EXPECT_FALSE(std::filesystem::exists(path)) << state << ": " << call.name;
        }
    }
};

TEST_F(QueryMessageGetters, EveryCallFailsOnANewObject) {
    // Index 0 is the lowest there is, and with nothing loaded it already lies at the mail count.
    ExpectEveryCallFails("new object", 0);
}

TEST_F(QueryMessageGetters, EveryCallFailsAfterClose) {
    Load("query-attachments.eml");
    // Index 0 was good until this call. A record kept past Close would let the getters answer from
    // the old mail, and the loop would name those that do.
    m_obj->Close();
    ExpectEveryCallFails("after Close", 0);
}

TEST_F(QueryMessageGetters, EveryCallFailsAtTheMailCountAndForNegativeIndexes) {
    Load("query-attachments.eml");
    ASSERT_EQ(m_obj->GetMailCount(), 2u);
    // The two messages have the indexes 0 and 1, so 2 is the first one past the end; a comparison
    // with <= instead of < would let it through.
    ExpectEveryCallFails("at GetMailCount", 2);
    // The index is compared as a signed int: these name no message.
    ExpectEveryCallFails("index -1", 0xFFFFFFFFu);
    // As a signed int this is -2147483648, the lowest value. Like -1 it is less than the count 2,
    // so a check of the upper bound alone would accept both.
    ExpectEveryCallFails("index 2^31", 0x80000000u);
}

// A position in a list of a message that exists: negative or at the count
// gives null, whether the list is empty or not.
TEST_F(QueryMessageGetters, PositionsOutsideAListGiveNull) {
    Load("query-people.eml");
    struct Case {
        const char* call;
        std::function<const WCHAR*(int32_t)> get;
        // Has to agree with the fixture: the loop takes count - 1 as the last good position and
        // count as the first bad one. For the four receivers these are 3 and 4.
        int32_t count;
    };
    const Case cases[] = {
        {"GetReceiverAddress", [&](int32_t i) { return m_obj->GetReceiverAddress(i, 0); }, 4},
        {"GetReceiverName", [&](int32_t i) { return m_obj->GetReceiverName(i, 0); }, 4},
        {"GetFromAddress", [&](int32_t i) { return m_obj->GetFromAddress(i, 0); }, 2},
        {"GetFromName", [&](int32_t i) { return m_obj->GetFromName(i, 0); }, 2},
        {"GetReplyToAddress", [&](int32_t i) { return m_obj->GetReplyToAddress(i, 0); }, 1},
        {"GetReplyToName", [&](int32_t i) { return m_obj->GetReplyToName(i, 0); }, 1},
    };
    for (const Case& c : cases) {
        // Without this check the nulls below would prove little, since a getter that returned null
        // for every position would pass them.
        EXPECT_NE(c.get(c.count - 1), nullptr) << c.call << "(" << c.count - 1 << ")";
        // The two negative positions test the lower bound, the other two the upper one. INT32_MIN
        // also shows up an implementation that negates the position or subtracts from it.
        for (const int32_t i : {c.count, c.count + 1, -1, INT32_MIN})
            EXPECT_EQ(c.get(i), nullptr) << c.call << "(" << i << ") = " << Show(c.get(i));
    }
}

// Both texts are optional so that null and empty stay apart: std::nullopt stands for a call that
// failed, u"" for a message that exists but has nothing to say. got is a copy made while the table
// is built.
struct TextCase {
    const char* call;
    std::optional<std::u16string> got;
    std::optional<std::u16string> want;
};

void ExpectTexts(const std::vector<TextCase>& cases) {
    // EXPECT_EQ goes on after a mismatch, so one run reports the whole table of differences.
    for (const TextCase& c : cases)
        EXPECT_EQ(c.got, c.want) << c.call << " = " << Show(c.got) << ", want " << Show(c.want);
}

TEST_F(QueryMessageGetters, AddressesInFieldAndMailboxOrder) {
    Load("query-people.eml");
    EXPECT_EQ(m_obj->GetFromCount(0), 2u);
    // To's two mailboxes, Cc's one and Bcc's one make a single list of 4, so a receiver's position
    // does not tell a host which field it came from.
    EXPECT_EQ(m_obj->GetReceiverCount(0), 4u);
    EXPECT_EQ(m_obj->GetReplyToCount(0), 1u);
    IMimeMessage* o = m_obj;
    // Names and addresses are parallel lists: position i of one belongs to position i of the
    // other. A mailbox without a display name therefore keeps its place with an empty name, or the
    // later names would slip to the wrong address.
    ExpectTexts({
        {"GetFromName(0)", Returned(o->GetFromName(0, 0)), u"Alice Example"},
        {"GetFromAddress(0)", Returned(o->GetFromAddress(0, 0)), u"alice@example.com"},
        {"GetFromName(1)", Returned(o->GetFromName(1, 0)), u""},
        {"GetFromAddress(1)", Returned(o->GetFromAddress(1, 0)), u"bob@example.com"},
        // To's two mailboxes, then Cc's, then Bcc's, though Subject and Cc
        // stand between them; a mailbox without display name has an empty one.
        {"GetReceiverName(0)", Returned(o->GetReceiverName(0, 0)), u"First Person"},
        {"GetReceiverAddress(0)", Returned(o->GetReceiverAddress(0, 0)), u"first@example.com"},
        {"GetReceiverName(1)", Returned(o->GetReceiverName(1, 0)), u""},
        {"GetReceiverAddress(1)", Returned(o->GetReceiverAddress(1, 0)), u"second@example.com"},
        {"GetReceiverName(2)", Returned(o->GetReceiverName(2, 0)), u"Third"},
        {"GetReceiverAddress(2)", Returned(o->GetReceiverAddress(2, 0)), u"third@example.net"},
        {"GetReceiverName(3)", Returned(o->GetReceiverName(3, 0)), u""},
        {"GetReceiverAddress(3)", Returned(o->GetReceiverAddress(3, 0)), u"hidden@example.net"},
        {"GetReplyToName(0)", Returned(o->GetReplyToName(0, 0)), u"Replies"},
        {"GetReplyToAddress(0)", Returned(o->GetReplyToAddress(0, 0)), u"reply@example.org"},
        // No Sender field: empty texts, not failures.
        {"GetSenderName", Returned(o->GetSenderName(0)), u""},
        {"GetSenderAddress", Returned(o->GetSenderAddress(0)), u""},
        {"GetSubject", Returned(o->GetSubject(0)), u"Quarterly report"},
        {"GetDateString", Returned(o->GetDateString(0)), u"2011-3-5 9:7:2"},
        // The one body of a single-part message has no content fields of its
        // own, so the message reports none either.
        {"GetCharset", Returned(o->GetCharset(0)), u""},
        {"GetTransferEncoding", Returned(o->GetTransferEncoding(0)), u""},
    });
    // The same moment as the date text above, as seconds since 1970 in UTC: 1299283200 is the
    // start of 5 March 2011, and the remaining 32822 are 9 * 3600 + 7 * 60 + 2. The text has no
    // leading zeros, hence "9:7:2".
    EXPECT_EQ(m_obj->GetDate(0), 1299316022);
    EXPECT_EQ(m_obj->GetAttachmentCount(0), 0u);
    EXPECT_EQ(m_obj->GetBodyCount(0), 1u);
    // The single body is also the message's one content entry, so a mail without multipart
    // structure still counts 1 here.
    EXPECT_EQ(m_obj->GetContentsCount(0), 1u);
}

TEST_F(QueryMessageGetters, AMessageWithASenderAndNoFromOrReceivers) {
    Load("query-sender-only.eml");
    IMimeMessage* o = m_obj;
    EXPECT_EQ(o->GetReceiverCount(0), 0u);
    // The Sender mailbox is not used to fill the From list: that stays empty although the sender's
    // name and address are there.
    EXPECT_EQ(o->GetFromCount(0), 0u);
    EXPECT_EQ(o->GetReplyToCount(0), 0u);
    // 0 is also what a bad message index gives, so the date alone cannot tell the two apart.
    // GetDateString can: empty text for this message, null for an index that names none.
    EXPECT_EQ(o->GetDate(0), 0);
    ExpectTexts({
        {"GetSenderName", Returned(o->GetSenderName(0)), u"Office"},
        {"GetSenderAddress", Returned(o->GetSenderAddress(0)), u"office@example.com"},
        {"GetReceiverAddress(0)", Returned(o->GetReceiverAddress(0, 0)), std::nullopt},
        {"GetReceiverName(0)", Returned(o->GetReceiverName(0, 0)), std::nullopt},
        {"GetFromAddress(0)", Returned(o->GetFromAddress(0, 0)), std::nullopt},
        {"GetFromName(0)", Returned(o->GetFromName(0, 0)), std::nullopt},
        {"GetReplyToAddress(0)", Returned(o->GetReplyToAddress(0, 0)), std::nullopt},
        {"GetDateString", Returned(o->GetDateString(0)), u""},
    });
}

TEST_F(QueryMessageGetters, HeaderValuesMatchTheNameInAnyCaseAndKeepTheFirstField) {
    Load("query-people.eml");
    const HostString lower = Wide(u"x-custom"), upper = Wide(u"X-CUSTOM"),
                     mixed = Wide(u"X-Custom");
    const WCHAR* first = m_obj->GetHeaderValue(lower.c_str(), 0);
    // Stops the test on null. Otherwise the pointer comparisons below could pass with null on both
    // sides.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Returned(first), u"first value") << Show(first);
    // The record's own text: the same pointer for every spelling and call.
    EXPECT_EQ(m_obj->GetHeaderValue(upper.c_str(), 0), first);
    EXPECT_EQ(m_obj->GetHeaderValue(mixed.c_str(), 0), first);
    const HostString subject = Wide(u"subject"), SUBJECT = Wide(u"SUBJECT");
    // Two nulls would be equal too; the next line rules that out by reading the text.
    EXPECT_EQ(m_obj->GetHeaderValue(subject.c_str(), 0), m_obj->GetHeaderValue(SUBJECT.c_str(), 0));
    EXPECT_EQ(Returned(m_obj->GetHeaderValue(subject.c_str(), 0)), u"Quarterly report");

    // Three names that match no field: one that is absent, one that is empty and, below, no name
    // at all. Each gives null and not an empty text, so a host can tell a missing field from an
    // empty one.
    const HostString missing = Wide(u"X-Never-Written"), empty = Wide(u"");
    EXPECT_EQ(m_obj->GetHeaderValue(missing.c_str(), 0), nullptr);
    EXPECT_EQ(m_obj->GetHeaderValue(empty.c_str(), 0), nullptr);
    EXPECT_EQ(m_obj->GetHeaderValue(nullptr, 0), nullptr);
}

TEST_F(QueryMessageGetters, HeaderValuesOfAMultipartMessageGoOnWithItsParts) {
    Load("query-attachments.eml");
    // The outer message has no Content-Transfer-Encoding of its own: the
    // first part that has one answers for it.
    const HostString encoding = Wide(u"content-transfer-encoding");
    // The value comes back in the case the mail wrote it in; GetTransferEncoding gives the same
    // token upper-cased.
    EXPECT_EQ(Returned(m_obj->GetHeaderValue(encoding.c_str(), 0)), u"quoted-printable")
        << Show(m_obj->GetHeaderValue(encoding.c_str(), 0));
    // The nested message has its own list.
    const HostString subject = Wide(u"Subject");
    // The outer message has a Subject of its own, "every kind of attachment", so "inner" shows
    // that the lookup for message 1 does not fall back on message 0.
    EXPECT_EQ(Returned(m_obj->GetHeaderValue(subject.c_str(), 1)), u"inner");
    EXPECT_EQ(Returned(m_obj->GetSubject(1)), u"inner");
}

TEST_F(QueryMessageGetters, CharsetAndEncodingOfTheTextBodies) {
    Load("query-attachments.eml");
    IMimeMessage* o = m_obj;
    // The charset text keeps its "CHARSET=" in front, so a host has to cut that off before it
    // looks the name up. Message 1 exists but its body names neither value, which gives empty
    // texts; null is left for an index that names no message.
    ExpectTexts({
        // The charset parameter's whole text, upper-cased, of the text body
        // that has one; the encoding token likewise.
        {"GetCharset(0)", Returned(o->GetCharset(0)), u"CHARSET=ISO-8859-1"},
        {"GetTransferEncoding(0)", Returned(o->GetTransferEncoding(0)), u"QUOTED-PRINTABLE"},
        {"GetCharset(1)", Returned(o->GetCharset(1)), u""},
        {"GetTransferEncoding(1)", Returned(o->GetTransferEncoding(1)), u""},
    });
}

}  // namespace
}  // namespace query_test
