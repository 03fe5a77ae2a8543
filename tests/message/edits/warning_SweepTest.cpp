// Every fixture mail, well-formed or broken, through every notice edit and a
// tag: the edited mail parses again with the same messages, no attachment
// hidden or dropped and at least as many text bodies, and nothing the records
// point at is freed on the way (the sanitizer build tells). An attachment may
// show where there was none: a single-part mail that is one file becomes a
// part of a multipart/mixed mail, and AddBodyMessage copies a text body whole,
// uuencoded lines included, which the next parse takes out as a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Text.h"
#include "support/TestSupport.h"
#include "warning_Access.h"

namespace {

using namespace notice_test;

// The message's attachments other than warning parts (the new warning takes
// the place of those).
PELLORI_DWORD Attachments(CMimeMessage& obj, PELLORI_DWORD dwMailIndex) {
    PELLORI_DWORD nCount = 0;
    for (PELLORI_DWORD i = 0; i < obj.GetAttachmentCount(dwMailIndex); ++i) {
        const int32_t n = static_cast<int32_t>(i);
        const bool bWarning =
            foundation::EqualsIgnoreCase(Text(obj.GetAttachmentContentType(n, dwMailIndex)),
                                         u"text") &&
            foundation::EqualsIgnoreCase(Text(obj.GetAttachmentContentSubType(n, dwMailIndex)),
                                         u"x-malwarewarning");
        if (!bWarning)
            ++nCount;
    }
    return nCount;
}

std::vector<std::string> FixtureMails() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PELLORI_FIXTURES))
        if (entry.path().extension() == ".eml")
            names.push_back(entry.path().filename().string());
    return names;
}

TEST(NoticeSweep, EveryFixtureKeepsItsMessagesAndAttachments) {
    const std::vector<std::string> names = FixtureMails();
    ASSERT_GT(names.size(), 20u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string mail = testsupport::ReadFixture(name);
        ObjectPtr obj(CMimeMessage::Create());
        ASSERT_NE(obj, nullptr);
        ASSERT_EQ(obj->SetBuffer(mail.data(), static_cast<PELLORI_DWORD>(mail.size())), 0u);
        if (obj->ParseBuffer() != 0)
            continue;
        const PELLORI_DWORD nMails = obj->GetMailCount();
        std::vector<PELLORI_DWORD> attachments, bodies;
        for (PELLORI_DWORD i = 0; i < nMails; ++i) {
            attachments.push_back(Attachments(*obj, i));
            bodies.push_back(obj->GetBodyCount(i));
        }
        const std::u16string strWarning = u"Scanned: a part was removed.";
        const std::u16string strNotice = u"\r\n-- notice --boundary\r\n";
        for (PELLORI_DWORD i = 0; i < nMails; ++i) {
            const int32_t n = static_cast<int32_t>(i);
            obj->AddWarningBodyPart(ToHostText(strWarning), static_cast<int32_t>(strWarning.size()),
                                    n);
            obj->AddBodyMessage(ToHostText(strNotice), static_cast<int32_t>(strNotice.size()), n);
            obj->SetBodyMessage("set notice", 10, n);
            obj->AddWarningBodyPart(ToHostText(strWarning), static_cast<int32_t>(strWarning.size()),
                                    n);
            obj->TagSubjectByKind(i % 3, i);
            // The records still read what they point at.
            for (PELLORI_DWORD b = 0; b < bodies[i]; ++b)
                obj->GetBodyMessage(static_cast<int32_t>(b), i);
        }
        ObjectPtr again = Parsed(Assembled(*obj));
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(again->GetMailCount(), nMails);
        for (PELLORI_DWORD i = 0; i < nMails; ++i) {
            SCOPED_TRACE("message " + std::to_string(i));
            EXPECT_GE(Attachments(*again, i), attachments[i]);
            EXPECT_GE(again->GetBodyCount(i), bodies[i]);
        }
    }
}

}  // namespace
