// What a failing machine does to Open, SaveAs and the part files: a read
// that fails half way, a path that is a device, a disk that fills up while
// the mail is saved onto its own path or a part is written. The faults come
// from TestFaults.h, so both builds run the same cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../records/LogCapture.h"
#include "indexing/traverse_Access.h"
#include "platform/Platform.h"
#include "platform/TestFaults.h"
#include "support/TestSupport.h"

namespace {

using traverse_test::NewObject;
using traverse_test::OpenPath;

const std::string kSourceName = "CMimeMessage.cpp";

// A mail of a few read chunks with one attachment.
std::string AttachmentMail() {
    std::string mail =
        "From: a@example.com\r\nSubject: machine\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\n\r\nhello\r\n"
        "--b\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\n"
        "Content-Disposition: attachment; filename=\"a.bin\"\r\n\r\n";
    for (int i = 0; i < 300; ++i) mail += "attachment line " + std::to_string(i) + "\r\n";
    mail += "--b--\r\n";
    return mail;
}

size_t FilesIn(const std::u16string& folder) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder))) {
        (void)entry;
        ++count;
    }
    return count;
}

class MachineFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = testsupport::NewTempFolder();
        m_mail = m_folder + u"mail.eml";
        ASSERT_TRUE(testsupport::WriteWholeFile(m_mail, AttachmentMail()));
    }

    std::string Contents(const std::u16string& path) {
        std::string bytes;
        EXPECT_TRUE(testsupport::ReadWholeFile(path, &bytes));
        return bytes;
    }

    std::u16string m_folder;
    std::u16string m_mail;
    platform::testing::ScopedFileFaults m_faults;
};

// A read error in the middle of the file is the system's error, not the end
// of the file: half a mail indexed would hide the rest from the scanner.
TEST_F(MachineFaultTest, AReadErrorIsTheSystemsCodeWithNothingIndexed) {
    LogCapture log;
    platform::testing::FailReadsAfter(u"mail.eml", 4096, platform::kErrorIoDevice);
    auto obj = NewObject();
    EXPECT_EQ(OpenPath(*obj, m_mail), platform::kErrorIoDevice);
    EXPECT_EQ(obj->GetMailCount(), 0u);
    EXPECT_EQ(TraverseAccess::RecordCount(*obj), 0u);
    EXPECT_EQ(TraverseAccess::Tree(*obj), nullptr);
    EXPECT_EQ(log.Count(kSourceName, "[Error] CMimeMessage::Open dwRet = [1117]"), 1) << log.All();

    platform::testing::ClearFileFaults();
    EXPECT_EQ(OpenPath(*obj, m_mail), 0u);
    EXPECT_EQ(obj->GetAttachmentCount(0), 1u);
}

// Only a regular file is a mail: a device (/dev/zero) would be read without
// end, until the memory is full.
TEST_F(MachineFaultTest, ADeviceIsRefusedBeforeAByteIsRead) {
    LogCapture log;
    auto obj = NewObject();
    EXPECT_EQ(OpenPath(*obj, platform::BuildPathToNative("/dev/zero")),
              PELLORI_ERROR_BAD_FILE_TYPE);
    EXPECT_EQ(TraverseAccess::Content(*obj).size(), 0u);
    EXPECT_EQ(log.Count(kSourceName, "[Error] CMimeMessage::Open dwRet = [222]"), 1) << log.All();
    EXPECT_EQ(OpenPath(*obj, m_folder), platform::kErrorAccessDenied);
}

// SaveAs onto the mail's own path on a full disk fails with 112 and keeps the
// mail: the target is replaced only by a whole new file.
TEST_F(MachineFaultTest, ASaveOntoItsOwnPathOnAFullDiskKeepsTheMail) {
    auto obj = NewObject();
    ASSERT_EQ(OpenPath(*obj, m_mail), 0u);
    ASSERT_EQ(obj->TagSubjectByKind(0, 0), 1u);
    LogCapture log;
    platform::testing::FailWritesAfter(u"mail.eml", 4096, platform::kErrorDiskFull);
    EXPECT_EQ(obj->SaveAs(ToHostText(m_mail)), platform::kErrorDiskFull);
    EXPECT_EQ(log.Count(kSourceName, "[Error] CMimeMessage::SaveAs dwRet = [112]"), 1) << log.All();
    EXPECT_EQ(Contents(m_mail), AttachmentMail());
    EXPECT_EQ(FilesIn(m_folder), 1u);

    // With room again the same save goes through.
    platform::testing::ClearFileFaults();
    EXPECT_EQ(obj->SaveAs(ToHostText(m_mail)), 0u);
    EXPECT_NE(Contents(m_mail), AttachmentMail());
    EXPECT_EQ(FilesIn(m_folder), 1u);
    auto saved = NewObject();
    EXPECT_EQ(OpenPath(*saved, m_mail), 0u);
    EXPECT_EQ(saved->GetAttachmentCount(0), 1u);
}

// A part file that could not be written whole does not stay behind: cut
// short, the scanner would take it for the part.
TEST_F(MachineFaultTest, APartFileThatFailsIsRemovedOrKept) {
    auto obj = NewObject();
    ASSERT_EQ(OpenPath(*obj, m_mail), 0u);
    const std::u16string part = m_folder + u"part.bin";
    const std::u16string body = m_folder + u"body.txt";
    const std::u16string header = m_folder + u"header.txt";
    platform::testing::FailWritesAfter(u"part.bin", 100, platform::kErrorDiskFull);
    EXPECT_EQ(obj->GetAttachmentFile(0, ToHostText(part), 0), platform::kErrorDiskFull);
    EXPECT_FALSE(platform::PathExists(part));
    platform::testing::FailWritesAfter(u".txt", 0, platform::kErrorDiskFull);
    EXPECT_EQ(obj->GetBodyFile(0, ToHostText(body), 0), platform::kErrorDiskFull);
    EXPECT_EQ(obj->GetHeaderFile(ToHostText(header), 0), platform::kErrorDiskFull);
    EXPECT_FALSE(platform::PathExists(body));
    EXPECT_FALSE(platform::PathExists(header));

    // An attachment written over an earlier file keeps that file on failure.
    ASSERT_TRUE(testsupport::WriteWholeFile(part, "earlier"));
    platform::testing::FailWritesAfter(u"part.bin", 10, platform::kErrorDiskFull);
    EXPECT_EQ(obj->GetAttachmentFile(0, ToHostText(part), 0), platform::kErrorDiskFull);
    EXPECT_EQ(Contents(part), "earlier");
    EXPECT_EQ(FilesIn(m_folder), 2u);

    platform::testing::ClearFileFaults();
    EXPECT_EQ(obj->GetAttachmentFile(0, ToHostText(part), 0), 0u);
    EXPECT_EQ(Contents(part).rfind("attachment line 0\r\n", 0), 0u);
}

}  // namespace
