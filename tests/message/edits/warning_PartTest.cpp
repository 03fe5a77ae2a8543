// Notice parts on the tree: what the assembled mail holds once parsed again,
// and that the records keep pointing at live nodes of the right parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../records/LogCapture.h"
#include "mime/Base64.h"
#include "mime/Body.h"
#include "mime/BodyPart.h"
#include "mime/Field.h"
#include "mime/Headers.h"
#include "mime/MediaType.h"
#include "mime/Message.h"
#include "mime/QuotedPrintable.h"
#include "mime/TransferEncodingType.h"
#include "support/TestSupport.h"
#include "warning_Access.h"

namespace {

using namespace notice_test;
using DWORD = PELLORI_DWORD;

// One direct part of a message's body: "type/subtype" and its decoded text.
struct PartView {
    std::string type;
    std::string text;
    bool operator==(const PartView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PartView& part) {
    return out << part.type << " \"" << part.text << "\"";
}

std::string Decoded(mime::Entity& entity) {
    const std::string_view body = entity.body().getString();
    const mime::Field* pField = entity.headers().chosenTransferEncoding();
    const auto* pEncoding =
        pField ? mime::node_cast<mime::TransferEncodingType>(&pField->fieldBody()) : nullptr;
    if (pEncoding && pEncoding->asEnum() == mime::TransferEncodingType::QUOTED_PRINTABLE) {
        mime::QuotedPrintableDecoder decoder;
        decoder.setOutputCrLf(true);
        return decoder.decode(body);
    }
    if (pEncoding && pEncoding->asEnum() == mime::TransferEncodingType::BASE64)
        return mime::Base64Decoder().decode(body);
    return std::string(body);
}

std::string TypeOf(mime::Entity& entity) {
    if (!entity.headers().hasContentType())
        return "(none)";
    const mime::MediaType& type = entity.headers().contentType();
    return type.type() + "/" + type.subtype();
}

// The mail as a reader gets it: parsed again, the top's type and its parts.
struct SavedMail {
    ObjectPtr obj;
    std::string type;
    std::vector<PartView> parts;
};

SavedMail Reparse(CMimeMessage& obj) {
    SavedMail saved;
    saved.obj = Parsed(Assembled(obj));
    mime::Message* pTree = NoticeAccess::Tree(*saved.obj);
    if (pTree == nullptr)
        return saved;
    saved.type = TypeOf(*pTree);
    mime::Body& body = pTree->body();
    for (int i = 0; i < body.numBodyParts(); ++i)
        saved.parts.push_back({TypeOf(body.bodyPartAt(i)), Decoded(body.bodyPartAt(i))});
    return saved;
}

DWORD AddWarning(CMimeMessage& obj, std::u16string_view text, int32_t dwMailIndex = 0) {
    const std::u16string copy(text);
    return obj.AddWarningBodyPart(ToHostText(copy), static_cast<int32_t>(copy.size()), dwMailIndex);
}

DWORD AddBody(CMimeMessage& obj, std::u16string_view text, int32_t dwMailIndex = 0) {
    const std::u16string copy(text);
    return obj.AddBodyMessage(ToHostText(copy), static_cast<int32_t>(copy.size()), dwMailIndex);
}

TEST(WarningPart, OneWarningPartAfterTwoTextBodies) {
    ObjectPtr obj = Parsed(testsupport::ReadFixture("warning-mixed.eml"));
    ASSERT_EQ(NoticeAccess::Record(*obj, 0)->m_arrayNormalBody.size(), 2u);
    EXPECT_EQ(AddWarning(*obj, u"Virus removed."), 1u);
    const SavedMail saved = Reparse(*obj);
    const std::vector<PartView> want = {
        {"text/plain", "First text."},
        {"text/plain", "Second = text."},
        {"application/octet-stream", std::string("\x00\x01\x02\x03\x04", 5)},
        {"text/X-MalwareWarning", "Virus removed."},
    };
    EXPECT_EQ(saved.type, "multipart/mixed");
    EXPECT_EQ(saved.parts, want);
    // The reader's index lists the warning as one more text body.
    EXPECT_EQ(NoticeAccess::Record(*saved.obj, 0)->m_arrayNormalBody.size(), 3u);
}

TEST(WarningPart, EachCallLeavesOnePartWithItsText) {
    struct Case {
        const char* name;
        std::vector<std::u16string> texts;
        std::string want;
        std::string wantCollected;
    };
    const Case cases[] = {
        {"a second different text",
         {u"First warning.", u"Second warning."},
         "Second warning.",
         "First warning.Second warning."},
        {"the same text again", {u"Warning.", u"Warning."}, "Warning.", "Warning."},
        {"a text inside one added before",
         {u"Virus found and removed.", u"Virus found"},
         "Virus found",
         "Virus found and removed."},
        {"a leading =", {u"=Virus removed."}, "Virus removed.", "=Virus removed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectPtr obj = Parsed(testsupport::ReadFixture("warning-mixed.eml"));
        for (const std::u16string& text : c.texts) EXPECT_EQ(AddWarning(*obj, text), 1u);
        const SavedMail saved = Reparse(*obj);
        ASSERT_EQ(saved.parts.size(), 4u);
        EXPECT_EQ(saved.parts.back(), (PartView{"text/X-MalwareWarning", c.want}));
        EXPECT_EQ(NoticeAccess::WarningText(*obj), c.wantCollected);
    }
}

TEST(WarningPart, LengthLimits) {
    const std::string mail = testsupport::ReadFixture("warning-mixed.eml");
    {
        ObjectPtr obj = Parsed(mail);
        EXPECT_EQ(AddWarning(*obj, std::u16string(4095, u'w')), 1u);
        EXPECT_EQ(Reparse(*obj).parts.back().text.size(), 4095u);
    }
    {
        LogCapture log;
        ObjectPtr obj = Parsed(mail);
        EXPECT_EQ(AddWarning(*obj, std::u16string(4096, u'w')), 0u);
        EXPECT_EQ(obj->AddBodyMessage(ToHostText(u"x"), 4096, 0), 0u);
        EXPECT_EQ(log.Size(), 0u) << log.All();
        EXPECT_EQ(Assembled(*obj), mail);
    }
}

TEST(WarningPart, TextTooLongInTheCodePageStillRemovesTheOldWarning) {
    if (!platform::testing::SetAnsiCodePage(949))
        GTEST_SKIP() << "needs the ANSI code page 949";
    LogCapture log;
    ObjectPtr obj = Parsed(testsupport::ReadFixture("warning-mixed.eml"));
    EXPECT_EQ(AddWarning(*obj, u"Old warning."), 1u);
    // Two bytes a character: 2100 characters do not fit 4096 bytes.
    const std::u16string strKorean(2100, u'\uD55C');
    EXPECT_EQ(AddWarning(*obj, strKorean), 0u);
    EXPECT_EQ(log.Count("CMimeMessage.cpp",
                        "0 == Util_ConvertWideCharToMultiByte((LPCTSTR)szMessage, (int)nSize, "
                        "szAddMessage, MAX_BUFFER_SIZE)"),
              1);
    EXPECT_EQ(AddBody(*obj, strKorean), 0u);
    const SavedMail saved = Reparse(*obj);
    EXPECT_EQ(saved.parts.size(), 3u);
    for (const PartView& part : saved.parts) EXPECT_NE(part.type, "text/X-MalwareWarning");
    platform::testing::SetAnsiCodePage(0);
}

TEST(WarningPart, RemovesEveryOldWarningButKeepsAttachmentsAndRecords) {
    ObjectPtr obj = Parsed(testsupport::ReadFixture("warning-old-warnings.eml"));
    CMimeInfo* pMimeInfo = NoticeAccess::Record(*obj, 0);
    ASSERT_EQ(pMimeInfo->m_arrayNormalBody.size(), 3u);
    // The last warning has a disposition: an attachment to the index.
    ASSERT_EQ(pMimeInfo->m_arrayAttachmentBody.size(), 2u);
    EXPECT_EQ(AddWarning(*obj, u"Virus found."), 1u);
    const SavedMail saved = Reparse(*obj);
    const std::vector<PartView> want = {
        {"text/plain", "Text."},
        {"application/x-msdownload", std::string("MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00", 12)},
        {"text/X-MalwareWarning", "Virus found."},
    };
    EXPECT_EQ(saved.parts, want);
    // The path of the attachment follows it; the old warnings' records still
    // point at live nodes (the sanitizer would tell).
    EXPECT_EQ(pMimeInfo->m_arrayAttachmentBody[0]->m_listIndexPath, std::vector<int32_t>{1});
    EXPECT_EQ(pMimeInfo->m_arrayNormalBody[1]->m_pBody->getString(), "This mail is clean.");
    EXPECT_EQ(pMimeInfo->m_arrayNormalBody[2]->m_pBody->getString(), "Nothing was found.");
    EXPECT_EQ(pMimeInfo->m_arrayAttachmentBody[1]->m_pBody->getString(), "Scanned and clean.");
    // A warning taken out gets no notice of its own.
    EXPECT_EQ(AddBody(*obj, u" Scanned."), 1u);
    EXPECT_EQ(Reparse(*obj).parts.size(), 4u);
}

TEST(WarningPart, ClearWarningBodyPart) {
    LogCapture log;
    ObjectPtr obj = Parsed(testsupport::ReadFixture("warning-old-warnings.eml"));
    EXPECT_FALSE(NoticeAccess::ClearWarningBodyPart(*obj, nullptr, "X-MalwareWarning"));
    EXPECT_EQ(log.Count("CMimeMessage.cpp", "[ERROR]ClearWarningBodyPart> invalid parameter"), 1);
    EXPECT_TRUE(NoticeAccess::ClearWarningBodyPart(*obj, NoticeAccess::MessageAt(*obj, 0),
                                                   "X-MalwareWarning"));
    EXPECT_EQ(log.Count("CMimeMessage.cpp",
                        "[INFO]ClearWarningBodyPart> Subtype to clear:X-MalwareWarning"),
              1);
    const SavedMail saved = Reparse(*obj);
    ASSERT_EQ(saved.parts.size(), 2u);
    EXPECT_EQ(saved.parts[0].type, "text/plain");
    EXPECT_EQ(saved.parts[1].type, "application/x-msdownload");
}

TEST(WarningPart, SingleTextMailBecomesMixedWithItsTextWhole) {
    const std::string mail = testsupport::ReadFixture("warning-base64-single.eml");
    ObjectPtr obj = Parsed(mail);
    CMimeBodyInfo* pBody = NoticeAccess::Record(*obj, 0)->m_arrayNormalBody[0];
    EXPECT_EQ(AddWarning(*obj, u"Scanned."), 1u);
    const std::string saved = Assembled(*obj);
    // The header lines other than the content fields stay as they were, and
    // the body's bytes stand whole in the first part.
    EXPECT_EQ(saved.compare(0, mail.find("MIME-Version"), mail, 0, mail.find("MIME-Version")), 0)
        << saved;
    EXPECT_NE(
        saved.find("Content-Transfer-Encoding: base64\r\n\r\nSGVsbG8gZnJvbSB0aGUgYm9keS4=\r\n"),
        std::string::npos)
        << saved;
    EXPECT_EQ(pBody->m_pBody->getString(), "SGVsbG8gZnJvbSB0aGUgYm9keS4=\r\n");
    const SavedMail again = Reparse(*obj);
    const std::vector<PartView> want = {
        {"text/plain", "Hello from the body."},
        {"text/X-MalwareWarning", "Scanned."},
    };
    EXPECT_EQ(again.type, "multipart/mixed");
    EXPECT_EQ(again.parts, want);
    // Once mixed, the next notice joins it.
    EXPECT_EQ(AddBody(*obj, u" Added."), 1u);
    EXPECT_EQ(Reparse(*obj).parts.back(), (PartView{"text/plain", "Hello from the body. Added."}));
}

TEST(WarningPart, AlternativesStayTogether) {
    const std::string mail = testsupport::ReadFixture("warning-alternative.eml");
    ObjectPtr obj = Parsed(mail);
    EXPECT_EQ(AddWarning(*obj, u"Scanned."), 1u);
    // The alternatives are written as they were, inside the first part.
    const std::string strAlternatives = mail.substr(mail.find("This is a multi-part"));
    EXPECT_NE(Assembled(*obj).find("\r\n\r\n" + strAlternatives + "\r\n--"), std::string::npos)
        << Assembled(*obj);
    const SavedMail saved = Reparse(*obj);
    EXPECT_EQ(saved.type, "multipart/mixed");
    ASSERT_EQ(saved.parts.size(), 2u);
    EXPECT_EQ(saved.parts[0].type, "multipart/alternative");
    EXPECT_EQ(saved.parts[1], (PartView{"text/X-MalwareWarning", "Scanned."}));
    mime::Body& alternatives = NoticeAccess::Tree(*saved.obj)->body().bodyPartAt(0).body();
    ASSERT_EQ(alternatives.numBodyParts(), 2);
    EXPECT_EQ(Decoded(alternatives.bodyPartAt(1)), "<p>HTML alternative.</p>");
    // The records' paths follow the parts into the first part.
    const CMimeInfo* pMimeInfo = NoticeAccess::Record(*obj, 0);
    EXPECT_EQ(pMimeInfo->m_arrayNormalBody[1]->m_listIndexPath, (std::vector<int32_t>{0, 1}));
}

TEST(WarningPart, ASignedMailKeepsItsSignedBytes) {
    const std::string mail = testsupport::ReadFixture("save-signed.eml");
    ObjectPtr obj = Parsed(mail);
    EXPECT_EQ(AddWarning(*obj, u"Scanned."), 1u);
    // The signed content and its signature stand whole inside the first part.
    const std::string strSigned = mail.substr(mail.find("--sig\r\n"));
    const std::string saved = Assembled(*obj);
    EXPECT_NE(saved.find("protocol=\"application/pkcs7-signature\"; boundary=\"sig\"\r\n\r\n" +
                         strSigned),
              std::string::npos)
        << saved;
    const SavedMail again = Reparse(*obj);
    ASSERT_EQ(again.parts.size(), 2u);
    EXPECT_EQ(again.parts[0].type, "multipart/signed");
    EXPECT_EQ(again.parts[1], (PartView{"text/X-MalwareWarning", "Scanned."}));
}

TEST(BodyMessage, AddBodyMessageAppendsEachBodysReadableText) {
    ObjectPtr obj = Parsed(testsupport::ReadFixture("warning-mixed.eml"));
    EXPECT_EQ(AddBody(*obj, u"\r\n-- scanned"), 1u);
    const SavedMail saved = Reparse(*obj);
    ASSERT_EQ(saved.parts.size(), 5u);
    EXPECT_EQ(saved.parts[3], (PartView{"text/plain", "First text.\r\n-- scanned"}));
    EXPECT_EQ(saved.parts[4], (PartView{"text/plain", "Second = text.\r\n-- scanned"}));
}

TEST(BodyMessage, SetBodyMessageAddsTheHostsBytes) {
    // A base64 body: the new part reads as the bytes given.
    ObjectPtr obj = Parsed(testsupport::ReadFixture("warning-base64-single.eml"));
    const std::string bytes("Notice with a \x00 zero byte.", 26);
    EXPECT_EQ(obj->SetBodyMessage(bytes.data(), static_cast<int32_t>(bytes.size()), 0), 1u);
    const SavedMail saved = Reparse(*obj);
    ASSERT_EQ(saved.parts.size(), 2u);
    EXPECT_EQ(saved.parts[0], (PartView{"text/plain", "Hello from the body."}));
    EXPECT_EQ(saved.parts[1], (PartView{"text/plain", bytes}));
}

TEST(BodyMessage, RefusalsChangeNothing) {
    LogCapture log;
    const std::string mail = testsupport::ReadFixture("warning-attachments-only.eml");
    ObjectPtr obj = Parsed(mail);
    EXPECT_EQ(obj->SetBodyMessage("notice", 6, 0), 0u);
    EXPECT_EQ(log.Count("CMimeMessage.cpp",
                        "[Error] CMimeMessage::SetBodyMessage -> 0 == m_arrayNormalBody.GetSize()"),
              1);
    EXPECT_EQ(AddBody(*obj, u"notice"), 0u);
    EXPECT_EQ(AddWarning(*obj, u"notice"), 0u);
    EXPECT_EQ(obj->SetBodyMessage("notice", 6, 1), 0u);
    EXPECT_EQ(AddBody(*obj, u"notice", -1), 0u);
    EXPECT_EQ(AddWarning(*obj, u"notice", 1), 0u);
    EXPECT_EQ(log.Count("CMimeMessage.cpp", "m_arrayMimeInfo.GetSize() <= (int)dwMailIndex"), 3);
    EXPECT_EQ(obj->SetBodyMessage(nullptr, 6, 0), 0u);
    EXPECT_EQ(obj->SetBodyMessage("notice", 0, 0), 0u);
    EXPECT_EQ(obj->AddBodyMessage(nullptr, 6, 0), 0u);
    EXPECT_EQ(obj->AddWarningBodyPart(ToHostText(u"x"), 0, 0), 0u);
    EXPECT_EQ(log.Count("CMimeMessage.cpp", "NULL == szMessage"), 4);
    EXPECT_EQ(Assembled(*obj), mail);

    // An empty text makes no part.
    ObjectPtr text = Parsed(testsupport::ReadFixture("warning-mixed.eml"));
    EXPECT_EQ(text->AddWarningBodyPart(ToHostText(u""), 3, 0), 0u);
    EXPECT_EQ(log.Count("CMimeMessage.cpp", "TRUE == strBodyContext.empty()"), 1);
    EXPECT_FALSE(NoticeAccess::AddTextBodyPart(*text, NoticeAccess::MessageAt(*text, 0), nullptr,
                                               "x", "plain"));
}

TEST(BodyMessage, DelimiterLinesInTheTextGetANewBoundary) {
    ObjectPtr obj = Parsed(testsupport::ReadFixture("warning-boundary-in-text.eml"));
    ASSERT_EQ(NoticeAccess::Record(*obj, 0)->m_arrayAttachmentBody.size(), 0u);
    EXPECT_EQ(AddBody(*obj, u"\r\nScanned."), 1u);
    const SavedMail saved = Reparse(*obj);
    // The copy of the text reads as text: it made no attachment of its own.
    ASSERT_EQ(saved.parts.size(), 2u);
    EXPECT_EQ(saved.parts[1].type, "text/plain");
    EXPECT_NE(saved.parts[1].text.find("filename=\"evil.exe\""), std::string::npos);
    EXPECT_EQ(NoticeAccess::Record(*saved.obj, 0)->m_arrayAttachmentBody.size(), 0u);
}

}  // namespace

namespace {

TEST(WarningPart, NestedMessageGetsItsOwnWarning) {
    ObjectPtr obj = Parsed(testsupport::ReadFixture("subject-nested.eml"));
    ASSERT_EQ(obj->GetMailCount(), 2u);
    EXPECT_EQ(AddWarning(*obj, u"Inner scanned.", 1), 1u);
    const SavedMail saved = Reparse(*obj);
    ASSERT_EQ(saved.parts.size(), 2u);
    EXPECT_EQ(saved.parts[0], (PartView{"text/plain", "Forwarded below."}));
    mime::Message* pInner = NoticeAccess::MessageAt(*saved.obj, 1);
    ASSERT_NE(pInner, nullptr);
    EXPECT_EQ(TypeOf(*pInner), "multipart/mixed");
    ASSERT_EQ(pInner->body().numBodyParts(), 2);
    EXPECT_EQ(Decoded(pInner->body().bodyPartAt(0)), "Inner text.");
    EXPECT_EQ(Decoded(pInner->body().bodyPartAt(1)), "Inner scanned.");
}

}  // namespace
