// What the query operations write to the debug log on their failure paths,
// and what they leave unlogged: each case calls one operation through the
// table and lists every line it must write.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../../records/LogCapture.h"
#include "mime/BodyPart.h"
#include "platform/Platform.h"
#include "query_Access.h"
#include "support/TestSupport.h"

namespace {

using query_test::HostText;
using query_test::ObjectPtr;
using query_test::ParsedFixture;
using query_test::Table;

constexpr char kSource[] = "CMimeMessage.cpp";
constexpr char kIndexLine[] = "m_arrayMimeInfo.GetSize() <= (int)dwMailIndex";
constexpr char kLookupLine[] = "FALSE == m_mapMimeInfo.Lookup(pMessage, pMimeInfo)";

struct LogCase {
    const char* fixture;  // none for a new object
    const char* call;
    // Runs the call; returns its result as a number (a text: 0 for null).
    std::function<uint64_t(CMimeMessage&, const std::u16string& path)> run;
    uint64_t want;
    std::vector<std::string> lines;  // every line it writes, in any order
};

uint64_t IsText(const PELLORI_WCHAR* text) {
    return text != nullptr ? 1 : 0;
}

const std::u16string kContentType = u"content-type";
const std::u16string kNoSuchField = u"X-Never-Written";

std::vector<LogCase> LogCases() {
    using O = CMimeMessage;
    using S = const std::u16string;
    return {
        // The record lookup, before anything of the operation's own.
        {nullptr,
         "GetReceiverCount(0) on a new object",
         [](O& o, S&) { return Table(o).GetReceiverCount(0); },
         0,
         {kIndexLine}},
        {nullptr,
         "GetHeaderValue(null, 0) on a new object",
         [](O& o, S&) { return IsText(Table(o).GetHeaderValue(nullptr, 0)); },
         0,
         {kIndexLine}},
        {nullptr,
         "GetAttachmentFile(0, path, 0) on a new object",
         [](O& o, S& p) { return Table(o).GetAttachmentFile(0, HostText(p), 0u); },
         160,
         {kIndexLine}},
        {nullptr,
         "GetHeaderFile(path, 0) on a new object",
         [](O& o, S& p) { return Table(o).GetHeaderFile(HostText(p), 0); },
         87,
         {kIndexLine}},
        // Lists.
        {"query-sender-only.eml",
         "GetReceiverAddress(0, 0) without receivers",
         [](O& o, S&) { return IsText(Table(o).GetReceiverAddress(0, 0)); },
         0,
         {"[Error] CMimeMessage::GetReceiverAddress"}},
        {"query-sender-only.eml",
         "GetReceiverName(-1, 0)",
         [](O& o, S&) { return IsText(Table(o).GetReceiverName(-1, 0)); },
         0,
         {"[Error] CMimeMessage::GetReceiverName dwRet"}},
        {"query-sender-only.eml",
         "GetFromAddress(0, 0) without From",
         [](O& o, S&) { return IsText(Table(o).GetFromAddress(0, 0)); },
         0,
         {}},
        {"query-people.eml",
         "GetFromName(2, 0) beyond a list of two",
         [](O& o, S&) { return IsText(Table(o).GetFromName(2, 0)); },
         0,
         {}},
        {"query-people.eml",
         "GetReplyToAddress(0, 0)",
         [](O& o, S&) { return IsText(Table(o).GetReplyToAddress(0, 0)); },
         1,
         {}},
        // Header values.
        {"query-people.eml",
         "GetHeaderValue(null, 0)",
         [](O& o, S&) { return IsText(Table(o).GetHeaderValue(nullptr, 0)); },
         0,
         {"NULL == szValue"}},
        {"query-people.eml",
         "GetHeaderValue(never written, 0)",
         [](O& o, S&) { return IsText(Table(o).GetHeaderValue(HostText(kNoSuchField), 0)); },
         0,
         {}},
        {"query-people.eml",
         "GetHeaderValue(content-type, 0) before the parse finished",
         [](O& o, S&) {
             QueryAccess::SetParsed(o, 0);
             return IsText(Table(o).GetHeaderValue(HostText(kContentType), 0));
         },
         0,
         {"FALSE == m_bParsed"}},
        {"query-attachments.eml",
         "GetSubject(0) reads the first text body's charset",
         [](O& o, S&) { return IsText(Table(o).GetSubject(0)); },
         1,
         {}},
        {"query-people.eml",
         "GetSubject(0) with a first text body of no record",
         [](O& o, S&) {
             QueryAccess::Record(o, 0)->m_arrayNormalBody.insert(
                 QueryAccess::Record(o, 0)->m_arrayNormalBody.begin(), nullptr);
             return IsText(Table(o).GetSubject(0));
         },
         1,
         {"NULL == pMimeBodyInfo"}},
        // Part getters.
        {"query-attachments.eml",
         "GetAttachmentName(7, 0)",
         [](O& o, S&) { return IsText(Table(o).GetAttachmentName(7, 0)); },
         0,
         {"GetAttachmentName()"}},
        {"query-attachments.eml",
         "GetAttachmentContentType(-1, 0)",
         [](O& o, S&) { return IsText(Table(o).GetAttachmentContentType(-1, 0)); },
         0,
         {"GetAttachmentContentType()"}},
        {"query-attachments.eml",
         "GetAttachmentContentSubType(7, 0)",
         [](O& o, S&) { return IsText(Table(o).GetAttachmentContentSubType(7, 0)); },
         0,
         {"GetAttachmentContentSubType()"}},
        {"query-attachments.eml",
         "GetContentsType(9, 0)",
         [](O& o, S&) { return IsText(Table(o).GetContentsType(9, 0)); },
         0,
         {"GetContentsType()"}},
        {"query-attachments.eml",
         "GetContentsSubType(-1, 0)",
         [](O& o, S&) { return IsText(Table(o).GetContentsSubType(-1, 0)); },
         0,
         {"GetContentsSubType()"}},
        {"query-attachments.eml",
         "IsMessageAttachment(7, 0)",
         [](O& o, S&) { return uint64_t(Table(o).IsMessageAttachment(7, 0)); },
         0,
         {}},
        // Extraction.
        {"query-attachments.eml",
         "GetAttachmentFile(7, path, 0)",
         [](O& o, S& p) { return Table(o).GetAttachmentFile(7, HostText(p), 0u); },
         160,
         {"[Error] CMimeMessage::GetAttachmentFile dwRet = [160]"}},
        {"query-attachments.eml",
         "GetAttachmentFile(0, null, 0)",
         [](O& o, S&) { return Table(o).GetAttachmentFile(0, nullptr, 0u); },
         160,
         {"NULL == szPath"}},
        {"query-attachments.eml",
         "GetAttachmentFile(0, path, 0) into a missing folder",
         [](O& o, S& p) {
             const std::u16string missing = p + platform::PathSeparator() + u"x";
             return Table(o).GetAttachmentFile(0, HostText(missing), 0u);
         },
         3,
         {"[Error] CMimeMessage::GetAttachmentFile dwRet = [3]"}},
        {"query-attachments.eml",
         "GetBodyFile(2, path, 0)",
         [](O& o, S& p) { return Table(o).GetBodyFile(2, HostText(p), 0); },
         160,
         {}},
        {"query-attachments.eml",
         "GetBodyFile(0, null, 0)",
         [](O& o, S&) { return Table(o).GetBodyFile(0, nullptr, 0); },
         160,
         {"NULL == szPath"}},
        {"query-attachments.eml",
         "GetHeaderFile(null, 0)",
         [](O& o, S&) { return Table(o).GetHeaderFile(nullptr, 0); },
         87,
         {"NULL == szPath"}},
        {"query-attachments.eml",
         "GetHeaderFile(path, 0) before the parse finished",
         [](O& o, S& p) {
             QueryAccess::SetParsed(o, 0);
             return Table(o).GetHeaderFile(HostText(p), 0);
         },
         87,
         {"FALSE == m_bParsed"}},
        // Body text.
        {"query-bodies.eml",
         "GetBodyMessage(4, 0)",
         [](O& o, S&) { return IsText(Table(o).GetBodyMessage(4, 0)); },
         0,
         {"(int)dwIndex >= m_arrayNormalBody.GetSize()"}},
        {"query-bodies.eml",
         "GetBodyMessage(3, 0), twice, of a base64 body that decodes to nothing",
         [](O& o, S&) {
             return IsText(Table(o).GetBodyMessage(3, 0)) + IsText(Table(o).GetBodyMessage(3, 0));
         },
         0,
         {"[Info] NULL == pRet", "[Info] NULL == pRet"}},
        {"query-bodies.eml",
         "GetBodyMessage(0, 0) of no record",
         [](O& o, S&) {
             QueryAccess::Record(o, 0)->m_arrayNormalBody[0] = nullptr;
             return IsText(Table(o).GetBodyMessage(0, 0));
         },
         0,
         {"NULL == pMimeBodyInfo", "[Info] NULL == pRet"}},
        {"query-bodies.eml",
         "GetBodyMessage(1, 0), twice: the second from the record",
         [](O& o, S&) {
             return IsText(Table(o).GetBodyMessage(1, 0)) + IsText(Table(o).GetBodyMessage(1, 0));
         },
         2,
         {}},
    };
}

TEST(QueryLog, EachFailurePathWritesItsLinesAndNoOthers) {
    for (const LogCase& c : LogCases()) {
        SCOPED_TRACE(c.call);
        ObjectPtr obj = c.fixture ? ParsedFixture(c.fixture) : ObjectPtr(CMimeMessage::Create());
        ASSERT_NE(obj, nullptr);
        const std::u16string folder = testsupport::NewTempFolder();
        const std::u16string path = folder + u"out";
        LogCapture log;
        const uint64_t got = c.run(*obj, path);
        EXPECT_EQ(got, c.want) << c.call;
        std::map<std::string, int> wanted;
        for (const std::string& line : c.lines) ++wanted[line];
        for (const auto& [line, count] : wanted)
            EXPECT_EQ(log.Count(kSource, line), count) << c.call << ": \"" << line << "\"";
        EXPECT_EQ(log.Size(), c.lines.size()) << c.call << " wrote:\n" << log.All();
        platform::DeleteFile(path);
    }
}

// The lines of the second lookup step, where the message has no record.
TEST(QueryLog, AMessageWithoutARecordFailsAtTheLookup) {
    ObjectPtr obj = ParsedFixture("query-attachments.eml");
    ASSERT_NE(obj, nullptr);
    const uint32_t m = QueryAccess::AddMessageWithoutRecord(*obj, QueryAccess::Tree(*obj));
    const std::u16string path = testsupport::NewTempFolder() + u"out";
    auto add = [&](const char* call, auto run, uint64_t want, std::vector<std::string> lines) {
        LogCapture log;
        const uint64_t got = run();
        for (const std::string& line : lines)
            EXPECT_EQ(log.Count(kSource, line), 1) << call << ": \"" << line << "\"\n" << log.All();
        EXPECT_EQ(log.Size(), lines.size()) << call << " wrote:\n" << log.All();
        EXPECT_EQ(got, want) << call;
    };
    add("GetSubject", [&] { return IsText(Table(*obj).GetSubject(m)); }, 0, {kLookupLine});
    add("GetAttachmentFile",
        [&] { return uint64_t(Table(*obj).GetAttachmentFile(0, HostText(path), m)); }, 87,
        {kLookupLine, "[Error] CMimeMessage::GetAttachmentFile dwRet = [87]"});
    add("GetBodyFile", [&] { return uint64_t(Table(*obj).GetBodyFile(0, HostText(path), m)); }, 160,
        {kLookupLine});
    add("GetHeaderFile", [&] { return uint64_t(Table(*obj).GetHeaderFile(HostText(path), m)); }, 87,
        {kLookupLine});
    add("GetFirstBodyMessage", [&] { return IsText(Table(*obj).GetFirstBodyMessage(m)); }, 0,
        {kLookupLine});
    EXPECT_FALSE(platform::PathExists(path));
}

TEST(QueryLog, SubjectAndFirstBodyOfAMessageWithoutTextBodies) {
    ObjectPtr obj = query_test::ParsedText(
        "Subject: only an attachment\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"a\"\r\n\r\n"
        "--a\r\nContent-Disposition: attachment; filename=\"a.txt\"\r\n\r\none\r\n--a--\r\n");
    ASSERT_NE(obj, nullptr);
    LogCapture log;
    EXPECT_EQ(query_test::Returned(Table(*obj).GetSubject(0)), u"only an attachment");
    EXPECT_EQ(log.Count(kSource, "0 == pMimeInfo->m_arrayNormalBody.Size()"), 1) << log.All();
    EXPECT_EQ(Table(*obj).GetFirstBodyMessage(0), nullptr);
    EXPECT_EQ(log.Count(kSource, "0 >= pMimeInfo->m_arrayNormalBody.GetSize()"), 1) << log.All();
    EXPECT_EQ(log.Size(), 2u) << log.All();
}

// A part entry that lost its record is passed over, with its two lines,
// while the part sought is still found.
TEST(QueryLog, APartEntryWithoutARecordIsReportedAndPassedOver) {
    ObjectPtr obj = ParsedFixture("query-attachments.eml");
    ASSERT_NE(obj, nullptr);
    mime::BodyPart stray;
    QueryAccess::Record(*obj, 0)->m_mapBodyPart[&stray] = nullptr;
    LogCapture log;
    EXPECT_EQ(query_test::Returned(Table(*obj).GetContentsType(2, 0)), u"application");
    EXPECT_EQ(log.Count(kSource, "if (NULL != pMimeBodyInfo)"), 1) << log.All();
    EXPECT_EQ(log.Count(kSource, "[Error] if (NULL != pMimeBodyInfo)"), 1) << log.All();
    EXPECT_EQ(log.Size(), 2u) << log.All();
    QueryAccess::Record(*obj, 0)->m_mapBodyPart.erase(&stray);
}

}  // namespace
