// Saving and the attachment edits from inside: the list of scheduled
// removals, the log lines of every refusal, a removal that cannot be carried
// out, the bytes of a new name with and without the conversion library, the
// save of a mail whose uuencoded files were converted, a save refused for a
// body that would read back as other parts, and ReadFileContent.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../../records/LogCapture.h"
#include "decode/InstallPath.h"
#include "decode/LibraryRoute.h"
#include "foundation/Text.h"
#include "indexing/traverse_Access.h"
#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/Message.h"
#include "platform/Platform.h"
#include "platform/TestRegistry.h"
#include "support/TestSupport.h"

struct SaveTestTag {};

template <>
struct CMimeMessageTestPeer<SaveTestTag> {
    static CMimeInfo* Record(const CMimeMessage& obj, uint32_t dwMailIndex) {
        return obj.FindMimeInfo(dwMailIndex);
    }
    static mime::Message* Tree(const CMimeMessage& obj) { return obj.m_pMailMessage.get(); }
    static bool DeleteAttachmentIndex(CMimeMessage& obj, CMimeInfo* pMimeInfo, int32_t nIndex) {
        return obj.DeleteAttachmentIndex(pMimeInfo, nIndex);
    }
    static uint32_t ReadFileContent(CMimeMessage& obj, mime::String& strContent,
                                    const std::u16string& strPath) {
        return obj.ReadFileContent(strContent, strPath);
    }
};
using SaveAccess = CMimeMessageTestPeer<SaveTestTag>;

namespace {

using traverse_test::NewObject;
using traverse_test::ParseText;

const std::string kSource = "CMimeMessage.cpp";

// Points the install path at a folder for the test's life and puts back
// what was there before (tests of other programs share the registry).
class ScopedInstallPath {
public:
    explicit ScopedInstallPath(std::u16string_view folder) {
        platform::RegistryKey key;
        std::u16string value;
        if (key.Open(kInstallPathKey, true) == 0 && key.QueryString(kInstallPathValue, &value) == 0)
            m_previous = value;
        EXPECT_EQ(platform::testing::SetRegistryString(kInstallPathKey, kInstallPathValue, folder),
                  0u);
    }
    ~ScopedInstallPath() {
        if (m_previous)
            platform::testing::SetRegistryString(kInstallPathKey, kInstallPathValue, *m_previous);
        else
            platform::testing::DeleteRegistryValue(kInstallPathKey, kInstallPathValue);
    }
    ScopedInstallPath(const ScopedInstallPath&) = delete;
    ScopedInstallPath& operator=(const ScopedInstallPath&) = delete;

private:
    std::optional<std::u16string> m_previous;
};

std::u16string TravicFolder() {
    std::u16string folder = platform::BuildPathToNative(PELLORI_TRAVIC_DIR);
    folder.push_back(platform::PathSeparator());
    return folder;
}

// Saves into a new file of `folder`; the result, and the bytes in *pBytes.
uint32_t SaveInto(CMimeMessage& obj, const std::u16string& folder, std::string* pBytes) {
    static int nFile = 0;
    const std::u16string path =
        folder + u"saved-" + foundation::Utf8ToUtf16(std::to_string(nFile++));
    const uint32_t dwResult = obj.SaveAs(ToHostText(path));
    if (!testsupport::ReadWholeFile(path, pBytes))
        *pBytes = "<no file>";
    return dwResult;
}

// ------------------------------------------------------------ scheduling

TEST(SaveEdit, TheChangeListHoldsEachRemovalOnceNewestFirst) {
    auto obj = NewObject();
    ASSERT_EQ(ParseText(*obj, testsupport::ReadFixture("save-mixed.eml")), 0u);
    EXPECT_EQ(obj->DeleteAttachment(0, 0), 1u);
    EXPECT_EQ(obj->DeleteAttachment(0, 0), 1u);
    EXPECT_EQ(obj->DeleteAttachment(1, 0), 1u);
    const CMimeInfo* pMimeInfo = SaveAccess::Record(*obj, 0);
    ASSERT_NE(pMimeInfo, nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> list;
    for (const CAttachmentChange& change : pMimeInfo->m_arrayAttachmentChange)
        list.emplace_back(change.m_nIndex, change.m_dwMailIndex);
    EXPECT_EQ(list, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {0, 0}}));
    ASSERT_EQ(pMimeInfo->m_arrayAttachmentBody.size(), 3u);
    EXPECT_EQ(pMimeInfo->m_arrayAttachmentBody[0]->m_bChangeScheduled, 1u);
    EXPECT_EQ(pMimeInfo->m_arrayAttachmentBody[1]->m_bChangeScheduled, 1u);
    EXPECT_EQ(pMimeInfo->m_arrayAttachmentBody[2]->m_bChangeScheduled, 0u);
}

// ------------------------------------------------------------ log lines

struct LogCase {
    const char* call;
    PELLORI_DWORD (*run)(CMimeMessage& obj, const std::u16string& folder);
    uint32_t want;
    std::vector<const char*> lines;  // each logged once
};

void PrintTo(const LogCase& c, std::ostream* os) {
    *os << c.call;
}

class SaveLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(SaveLog, ResultAndLines) {
    const LogCase& c = GetParam();
    auto obj = NewObject();
    ASSERT_EQ(ParseText(*obj, testsupport::ReadFixture("save-names.eml")), 0u);
    const std::u16string folder = testsupport::NewTempFolder();
    LogCapture log;
    EXPECT_EQ(c.run(*obj, folder), c.want) << c.call;
    for (const char* line : c.lines)
        EXPECT_EQ(log.Count(kSource, line), 1) << c.call << ": " << line << "\n" << log.All();
}

const std::u16string kName = u"Report.PDF";

INSTANTIATE_TEST_SUITE_P(
    Refusals, SaveLog,
    ::testing::Values(
        LogCase{"SaveAs(null)",
                [](CMimeMessage& obj, const std::u16string&) { return obj.SaveAs(nullptr); },
                160,
                {"NULL == szPath"}},
        LogCase{"SaveAs after Close",
                [](CMimeMessage& obj, const std::u16string& folder) {
                    obj.Close();
                    return obj.SaveAs(ToHostText(folder + u"x.eml"));
                },
                5,
                {"NULL == m_pMailMessage"}},
        LogCase{"SaveAs into a missing folder",
                [](CMimeMessage& obj, const std::u16string& folder) {
                    std::u16string path = folder + u"missing";
                    path.push_back(platform::PathSeparator());
                    return obj.SaveAs(ToHostText(path + u"x.eml"));
                },
                3,
                {"[Error] CMimeMessage::SaveAs dwRet = [3]"}},
        LogCase{"DeleteAttachment(0, 1)",
                [](CMimeMessage& obj, const std::u16string&) { return obj.DeleteAttachment(0, 1); },
                160,
                {"m_arrayMimeInfo.GetSize() <= (int)dwMailIndex"}},
        LogCase{"DeleteAttachment(6, 0)",
                [](CMimeMessage& obj, const std::u16string&) { return obj.DeleteAttachment(6, 0); },
                0,
                {"(int)dwIndex >= m_arrayAttachmentBody.GetSize()",
                 "[Error] CMimeMessage::SaveAs dwRet",
                 "[Error] DeleteAttachmentFile() Function Call Fail occurred"}},
        LogCase{"ReplaceAttachmentFromBuffer, message 1",
                [](CMimeMessage& obj, const std::u16string&) {
                    return obj.ReplaceAttachmentFromBuffer(0, "x", 1, ToHostText(kName), nullptr,
                                                           1);
                },
                0,
                {"m_arrayMimeInfo.GetSize() <= (int)dwMailIndex"}},
        LogCase{"ReplaceAttachmentData without a name",
                [](CMimeMessage& obj, const std::u16string&) {
                    return obj.ReplaceAttachmentData(0, "x", 1, nullptr, 0);
                },
                0,
                {"NULL == szName"}},
        LogCase{"ReplaceAttachmentFile without a path",
                [](CMimeMessage& obj, const std::u16string&) {
                    return obj.ReplaceAttachmentFile(0, ToHostText(u""), ToHostText(kName), 0);
                },
                0,
                {"NULL == szPath"}},
        LogCase{"ReplaceAttachmentFile of a missing file",
                [](CMimeMessage& obj, const std::u16string& folder) {
                    return obj.ReplaceAttachmentFile(0, ToHostText(folder + u"missing.bin"),
                                                     ToHostText(kName), 0);
                },
                0,
                {"[Error] CMimeMessage::ReadFileContent dwRet = [2]"}}),
    [](const ::testing::TestParamInfo<LogCase>& info) {
        return "row" + std::to_string(info.index);
    });

// ------------------------------------------------------------ a failed removal

TEST(SaveEdit, ARemovalThatCannotBeCarriedOutIsReportedAfterTheFileIsWritten) {
    auto obj = NewObject();
    const std::string original = testsupport::ReadFixture("save-mixed.eml");
    ASSERT_EQ(ParseText(*obj, original), 0u);
    ASSERT_EQ(obj->DeleteAttachment(0, 0), 1u);
    ASSERT_EQ(obj->DeleteAttachment(2, 0), 1u);
    // Attachment 0's record loses its node: as if another edit had put a
    // copy in its place.
    CMimeInfo* pMimeInfo = SaveAccess::Record(*obj, 0);
    ASSERT_NE(pMimeInfo, nullptr);
    mime::BodyPart stray;
    pMimeInfo->m_arrayAttachmentBody[0]->m_pBodyPart = &stray;

    const std::u16string folder = testsupport::NewTempFolder();
    LogCapture log;
    std::string saved;
    EXPECT_EQ(SaveInto(*obj, folder, &saved), PELLORI_ERROR_CAN_NOT_COMPLETE);
    for (const char* line :
         {"[Error] CMimeMessage::DeleteAttachmentIndex dwRet",
          "FALSE == DeleteAttachmentIndex(nIndex)", "FALSE == DeleteAttachmentAtOnce()",
          "[Error] FALSE == DeleteAttachmentAtOnce()",
          "[Error] CMimeMessage::SaveAs dwRet = [1003]"})
        EXPECT_EQ(log.Count(kSource, line), 1) << line << "\n" << log.All();
    // The file is written, with every removal that could be carried out.
    EXPECT_NE(saved.find("name=\"a.txt\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("name=\"c.exe\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("name=\"b.bin\""), std::string::npos) << saved;
    pMimeInfo->m_arrayAttachmentBody[0]->m_pBodyPart = nullptr;
}

// A tree with a rebuilt body that reads back by no boundary: its first
// part holds delimiter lines of the entity's other Content-Type field, which
// shows more once the parts after it are gone. Written, the mail would read
// as other parts, the first part's own lines in a preamble; the save refuses
// and the target keeps its bytes.
TEST(SaveEdit, AMailThatWouldReadBackAsOtherPartsIsNotSaved) {
    auto obj = NewObject();
    ASSERT_EQ(ParseText(*obj,
                        "From: a@b\r\nSubject: s\r\n"
                        "Content-Type: multipart/mixed; boundary=a\r\n"
                        "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
                        "--a\r\nContent-Type: text/plain\r\n\r\nx\r\n"
                        "--b\r\nContent-Type: text/plain\r\n\r\ny\r\n"
                        "--b\r\nContent-Type: text/plain\r\n\r\nz\r\n--b--\r\n"
                        "--a\r\nContent-Type: application/octet-stream\r\n\r\nv\r\n"
                        "--a\r\nContent-Type: application/octet-stream\r\n\r\nw\r\n--a--\r\n"),
              0u);
    mime::Message* pTree = SaveAccess::Tree(*obj);
    ASSERT_NE(pTree, nullptr);
    ASSERT_EQ(pTree->body().numBodyParts(), 3);
    pTree->body().removeBodyPartAt(2);
    pTree->body().removeBodyPartAt(1);

    const std::u16string path = testsupport::NewTempFolder() + u"target.eml";
    ASSERT_TRUE(testsupport::WriteWholeFile(path, "the mail as it was"));
    LogCapture log;
    EXPECT_EQ(obj->SaveAs(ToHostText(path)), PELLORI_ERROR_INVALID_DATA);
    EXPECT_EQ(log.Count(kSource,
                        "[Error] CMimeMessage::SaveAs a rebuilt body would read back as other "
                        "parts: not saved"),
              1)
        << log.All();
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadWholeFile(path, &bytes));
    EXPECT_EQ(bytes, "the mail as it was");
}

TEST(SaveEdit, DeleteAttachmentIndexRefusesWhatItCannotFind) {
    auto obj = NewObject();
    ASSERT_EQ(ParseText(*obj, testsupport::ReadFixture("save-mixed.eml")), 0u);
    LogCapture log;
    EXPECT_FALSE(SaveAccess::DeleteAttachmentIndex(*obj, nullptr, 0));
    EXPECT_EQ(log.Count(kSource, "NULL == pMimeInfo"), 1);
    CMimeInfo* pMimeInfo = SaveAccess::Record(*obj, 0);
    EXPECT_FALSE(SaveAccess::DeleteAttachmentIndex(*obj, pMimeInfo, 3));
    EXPECT_FALSE(SaveAccess::DeleteAttachmentIndex(*obj, pMimeInfo, -1));
    // The single-part message's own record names the message itself, which
    // is never taken out.
    auto single = NewObject();
    ASSERT_EQ(ParseText(*single, "Subject: one\r\n\r\nbody\r\n"), 0u);
    CMimeInfo* pSingle = SaveAccess::Record(*single, 0);
    ASSERT_NE(pSingle, nullptr);
    ASSERT_EQ(pSingle->m_arrayNormalBody.size(), 1u);
    pSingle->m_arrayAttachmentBody.push_back(pSingle->m_arrayNormalBody[0]);
    EXPECT_FALSE(SaveAccess::DeleteAttachmentIndex(*single, pSingle, 0));
    EXPECT_EQ(log.Count(kSource, "[Error] CMimeMessage::DeleteAttachmentIndex dwRet"), 1);
    pSingle->m_arrayAttachmentBody.clear();
}

// ------------------------------------------------------------ new names

// True when the text has the header line "field; param=value", the value
// quoted or, when it needs no quotes, not.
bool HasParameterLine(const std::string& text, const std::string& field, const std::string& param,
                      const std::string& value) {
    const std::string head = field + "; " + param + "=";
    return text.find(head + "\"" + value + "\"\r\n") != std::string::npos ||
           text.find(head + value + "\r\n") != std::string::npos;
}

// The saved bytes of attachment 0 of save-names.eml after a new name.
std::string SavedWithNewName(const std::u16string& strNewName) {
    auto obj = NewObject();
    EXPECT_EQ(ParseText(*obj, testsupport::ReadFixture("save-names.eml")), 0u);
    EXPECT_EQ(
        obj->ReplaceAttachmentFromBuffer(0, "x", 1, ToHostText(kName), ToHostText(strNewName), 0),
        1u);
    std::string saved;
    EXPECT_EQ(SaveInto(*obj, testsupport::NewTempFolder(), &saved), 0u);
    return saved;
}

TEST(SaveEdit, ANewNameIsAUtf8QEncodedWordWhenTheConversionLibraryIsThere) {
    const std::u16string strNewName = u"r\u00E9sum\u00E9 \u65E5.txt";
    const ScopedInstallPath installPath(TravicFolder());
    const std::string word = MakeUtf8EncodedWord(strNewName);
    ASSERT_EQ(word.rfind("=?UTF-8?Q?r=C3=A9sum=C3=A9", 0), 0u) << word;
    const std::string saved = SavedWithNewName(strNewName);
    EXPECT_TRUE(HasParameterLine(saved, "Content-Type: application/pdf", "name", word)) << saved;
    EXPECT_TRUE(HasParameterLine(saved, "Content-Disposition: attachment", "filename", word))
        << saved;
}

TEST(SaveEdit, WithoutTheConversionLibraryANewNameIsWrittenInTheAnsiCodePage) {
    const std::u16string strNewName = u"r\u00E9sum\u00E9.txt";
    const ScopedInstallPath installPath(testsupport::NewTempFolder());
    ASSERT_EQ(MakeUtf8EncodedWord(strNewName), "") << "no library in that folder";
    std::string ansi;
    ASSERT_EQ(platform::WideToMultiByte(platform::kCpAcp, strNewName, &ansi), 0u);
    const std::string saved = SavedWithNewName(strNewName);
    EXPECT_TRUE(HasParameterLine(saved, "Content-Type: application/pdf", "name", ansi)) << saved;
    EXPECT_TRUE(HasParameterLine(saved, "Content-Disposition: attachment", "filename", ansi))
        << saved;
}

// ------------------------------------------------------------ uuencode

TEST(SaveEdit, AMailWithUuencodedFilesIsSavedAsConverted) {
    auto obj = NewObject();
    const std::string original = testsupport::ReadFixture("traverse-uu-in-mixed.eml");
    ASSERT_EQ(ParseText(*obj, original), 0u);
    const std::string converted(SaveAccess::Tree(*obj)->getString());
    ASSERT_NE(converted, original) << "the file became an attachment";
    const std::u16string folder = testsupport::NewTempFolder();
    std::string saved;
    EXPECT_EQ(SaveInto(*obj, folder, &saved), 0u);
    EXPECT_EQ(saved, converted);

    auto again = NewObject();
    ASSERT_EQ(ParseText(*again, saved), 0u);
    EXPECT_EQ(again->GetAttachmentCount(0), obj->GetAttachmentCount(0));
    std::string resaved;
    EXPECT_EQ(SaveInto(*again, folder, &resaved), 0u);
    EXPECT_EQ(resaved, saved) << "nothing is converted twice";
}

// ------------------------------------------------------------ ReadFileContent

TEST(SaveEdit, ReadFileContentAppendsTheWholeFile) {
    auto obj = NewObject();
    const std::u16string folder = testsupport::NewTempFolder();
    for (const size_t size : {size_t{0}, size_t{1}, size_t{4096}, size_t{3 * 4096 + 1}}) {
        std::string bytes;
        for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>(i % 251));
        const std::u16string path =
            folder + u"file-" + foundation::Utf8ToUtf16(std::to_string(size));
        ASSERT_TRUE(testsupport::WriteWholeFile(path, bytes));
        mime::String content = "kept";
        EXPECT_EQ(SaveAccess::ReadFileContent(*obj, content, path), 0u) << size;
        EXPECT_EQ(content, "kept" + bytes) << size;
    }
    mime::String content = "kept";
    EXPECT_EQ(SaveAccess::ReadFileContent(*obj, content, folder + u"missing"),
              PELLORI_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(content, "kept");
}

}  // namespace
