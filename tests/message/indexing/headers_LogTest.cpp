// What the header traversal writes to the debug log where a field cannot be
// stored as it stands.
#include <gtest/gtest.h>

#include <string>

#include "../../records/LogCapture.h"
#include "headers_Walk.h"
#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/Headers.h"
#include "mime/Message.h"
#include "support/TestSupport.h"

namespace {

constexpr char kSource[] = "CMimeMessage.cpp";

TEST(HeadersLog, DispositionsWithoutANameOrWithoutAPart) {
    struct Row {
        const char* szMail;
        const char* szLine;
        int nWant;
    };
    const Row rows[] = {
        {"Content-Type: multipart/mixed; boundary=z\r\n\r\n"
         "--z\r\nContent-Disposition: inline\r\n\r\nx\r\n--z--\r\n",
         "[INFO] CMimeMessage::TraverseDispositionType filename() is empty()", 1},
        // A description that came first names the part: nothing to report.
        {"Content-Type: multipart/mixed; boundary=z\r\n\r\n"
         "--z\r\nContent-Description: d\r\nContent-Disposition: inline\r\n\r\nx\r\n--z--\r\n",
         "[INFO] CMimeMessage::TraverseDispositionType filename() is empty()", 0},
        {"Content-Disposition: attachment; filename=a.exe\r\n\r\nx\r\n",
         "[Info] NULL == pMimeBodyInfo", 1},
    };
    for (const Row& row : rows) {
        LogCapture log;
        WalkedMail mail(row.szMail);
        ASSERT_TRUE(mail.Parsed()) << row.szMail;
        EXPECT_EQ(log.Count(kSource, row.szLine), row.nWant) << row.szMail << "\nlines:\n"
                                                             << log.All();
    }
}

TEST(HeadersLog, BlocksWithoutTheirRecords) {
    MessagePtr pObject(CMimeMessage::Create());
    ASSERT_NE(pObject, nullptr);
    mime::Message tree(testsupport::ReadFixture("headers-kinds.eml"));
    tree.parse();
    ASSERT_GE(tree.body().numBodyParts(), 1);
    mime::Headers& partHeaders = tree.body().bodyPartAt(0).headers();
    const int nFields = partHeaders.numFields();
    ASSERT_GT(nFields, 0);
    CMimeInfo mimeInfo;
    mimeInfo.m_pRootHeaders = &tree.headers();

    {
        LogCapture log;
        HeadersAccess::TraverseHeaders(*pObject, &mimeInfo, &partHeaders, nullptr);
        EXPECT_EQ(log.Count(kSource, "NULL == pMimeBodyInfo"), nFields) << log.All();
        EXPECT_EQ(log.Count(kSource, "[Error] CMimeMessage::TraverseField NULL == pMimeBodyInfo"),
                  nFields)
            << log.All();
    }
    {
        // Once for the block, once for each of its fields.
        LogCapture log;
        HeadersAccess::TraverseHeaders(*pObject, nullptr, &tree.headers(), nullptr);
        const int nWant = 1 + tree.headers().numFields();
        EXPECT_EQ(log.Count(kSource, "NULL == pMimeInfo"), nWant) << log.All();
        EXPECT_EQ(log.Count(kSource, "[Error] CMimeMessage::TraverseHeaders NULL == pMimeInfo"),
                  nWant)
            << log.All();
    }
}

}  // namespace
