// Every part a mail reader would show or open reaches the host through the
// table, decoded, and a part a reader offers as a file can be removed: a
// table of small mails, each with a marker in one payload, in a form that
// a reader shows and a careless parser misses, beside the sound one. For each mail the marker must be in
// exactly one file the host writes (an attachment or a text body), decoded;
// an attachment that holds it is removed and the saved mail, parsed again,
// has the index the removal describes and the marker nowhere.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "save_Host.h"

namespace {

using save_test::DWORD;
using save_test::ObjectPtr;
using save_test::ReadFile;
using save_test::SaveTest;
using save_test::Utf8;

enum class Where { Attachment, Body };

struct ReachCase {
    const char* fixture;
    const char* marker;
    Where where;
    DWORD dwMailIndex;
    const char* name;  // the attachment's name, for an attachment
    bool bEncoded;     // the marker stands in the mail only encoded
};

void PrintTo(const ReachCase& c, std::ostream* os) {
    *os << c.fixture;
}

struct Found {
    Where where;
    DWORD dwMailIndex;
    int32_t nIndex;
};

class ReachTable : public SaveTest, public ::testing::WithParamInterface<ReachCase> {
protected:
    // Every place of every message whose written file holds the marker.
    std::vector<Found> FindMarker(IMimeMessage* obj, const std::string& marker) {
        std::vector<Found> found;
        const DWORD dwMails = obj->GetMailCount();
        for (DWORD m = 0; m < dwMails; ++m) {
            for (int32_t a = 0; a < static_cast<int32_t>(obj->GetAttachmentCount(m)); ++a) {
                const std::optional<std::string> bytes = Extract(obj, a, m);
                EXPECT_TRUE(bytes.has_value()) << "attachment " << a << " of mail " << m;
                if (bytes && bytes->find(marker) != std::string::npos)
                    found.push_back({Where::Attachment, m, a});
            }
            for (int32_t b = 0; b < static_cast<int32_t>(obj->GetBodyCount(m)); ++b) {
                const std::filesystem::path path = PathOf("body-" + std::to_string(m_nFiles++));
                EXPECT_EQ(obj->GetBodyFile(b, HostPath(path).c_str(), m), 0u)
                    << "body " << b << " of mail " << m;
                const std::optional<std::string> bytes = ReadFile(path);
                if (bytes && bytes->find(marker) != std::string::npos)
                    found.push_back({Where::Body, m, b});
            }
        }
        return found;
    }
};

TEST_P(ReachTable, TheMarkerReachesTheHostDecodedAndItsFileCanBeRemoved) {
    const ReachCase& c = GetParam();
    Load(c.fixture);
    if (c.bEncoded) {
        ASSERT_EQ(m_strMail.find(c.marker), std::string::npos) << "the marker shows undecoded";
    }

    const std::vector<Found> found = FindMarker(m_obj, c.marker);
    ASSERT_EQ(found.size(), 1u) << "the marker is in no file, or in more than one";
    EXPECT_EQ(found[0].where, c.where);
    EXPECT_EQ(found[0].dwMailIndex, c.dwMailIndex);

    const DWORD dwMails = m_obj->GetMailCount();
    std::vector<DWORD> attachments, bodies;
    for (DWORD m = 0; m < dwMails; ++m) {
        attachments.push_back(m_obj->GetAttachmentCount(m));
        bodies.push_back(m_obj->GetBodyCount(m));
    }
    if (c.where == Where::Attachment) {
        EXPECT_EQ(Utf8(m_obj->GetAttachmentName(found[0].nIndex, found[0].dwMailIndex)), c.name);
        // Replaceable by the name the host was given, in a second object.
        ObjectPtr other = Parse(m_strMail);
        ASSERT_NE(other, nullptr);
        const std::string clean = "clean";
        const std::string strName = c.name;
        const std::u16string strWideName(strName.begin(), strName.end());
        EXPECT_EQ(other->ReplaceAttachmentData(found[0].nIndex, clean.data(), clean.size(),
                                               save_test::Wide(strWideName).c_str(),
                                               static_cast<int32_t>(found[0].dwMailIndex)),
                  1u);
        EXPECT_EQ(Extract(other.get(), found[0].nIndex, found[0].dwMailIndex), clean);

        ASSERT_EQ(m_obj->DeleteAttachment(static_cast<DWORD>(found[0].nIndex),
                                          static_cast<int32_t>(found[0].dwMailIndex)),
                  1u);
        --attachments[found[0].dwMailIndex];
    }

    // The saved mail reads as the edit says: one attachment fewer where one
    // was removed, everything else as it was.
    const std::string saved = Saved();
    ObjectPtr again = Parse(saved);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->GetMailCount(), dwMails) << saved;
    for (DWORD m = 0; m < dwMails; ++m) {
        EXPECT_EQ(again->GetAttachmentCount(m), attachments[m]) << "mail " << m << "\n" << saved;
        EXPECT_EQ(again->GetBodyCount(m), bodies[m]) << "mail " << m << "\n" << saved;
    }
    const std::vector<Found> left = FindMarker(again.get(), c.marker);
    EXPECT_EQ(left.size(), c.where == Where::Attachment ? 0u : 1u) << saved;
}

const ReachCase kReachCases[] = {
    // A leaf after a forwarded mail is filed as it is before one.
    {"coverage-after822.eml", "PELLORI-MARK-after822", Where::Attachment, 0, "A.exe", true},
    {"coverage-before822.eml", "PELLORI-MARK-before822", Where::Attachment, 0, "A.exe", true},
    {"coverage-text-after822.eml", "PELLORI-MARK-text-after822", Where::Body, 0, "", true},
    // A file by its media type is an attachment without a disposition too,
    // named from its Content-Type, then its description.
    {"coverage-binary-nodisp.eml", "PELLORI-MARK-binary-nodisp", Where::Attachment, 0, "A.exe",
     true},
    {"coverage-binary-disp.eml", "PELLORI-MARK-binary-disp", Where::Attachment, 0, "A.exe", true},
    {"coverage-image-described.eml", "PELLORI-MARK-image-described", Where::Attachment, 0,
     "logo.png", true},
    {"coverage-unknown-type.eml", "PELLORI-MARK-unknown-type", Where::Attachment, 0, "Unknown",
     true},
    // Text bodies are written decoded by their own encoding: a
    // quoted-printable part, a single-part message by its own field, a
    // nested single-part message by its own field and not the outer one's.
    {"coverage-qp-body.eml", "<script>PELLORI-MARK-qp-body</script>", Where::Body, 0, "", true},
    {"coverage-7bit-body.eml", "<script>PELLORI-MARK-7bit-body</script>", Where::Body, 0, "",
     false},
    {"coverage-single-base64.eml", "PK PELLORI-MARK-single-base64", Where::Body, 0, "", true},
    {"coverage-nested-single-qp.eml", "PELLORI-MARK-nested-single-qp", Where::Body, 1, "", true},
    // A quoted-printable attachment is decoded past a stray '=': the
    // sequence stays as it stood, every other escape is undone.
    {"coverage-qp-stray.eml", "MZ\x90 = strayPELLORI-MARK-qp-stray", Where::Attachment, 0, "A.exe",
     true},
    // After an mbox line, the re-parse starts at the first field, written
    // with a blank after its colon or not.
    {"coverage-mbox-nospace.eml", "PELLORI-MARK-mbox-nospace", Where::Attachment, 0, "evil.exe",
     true},
    {"coverage-mbox-space.eml", "PELLORI-MARK-mbox-space", Where::Attachment, 0, "evil.exe", true},
    // A uuencoded file on the body's first line, and two lines down.
    {"coverage-uu-first.eml", "PELLORI-MARK-uu-first", Where::Attachment, 0, "evil.exe", true},
    {"coverage-uu-second.eml", "PELLORI-MARK-uu-second", Where::Attachment, 0, "evil.exe", true},
    // Lines that end in a bare CR read as their CR LF twin.
    {"coverage-cr-lines.eml", "PELLORI-MARK-cr-lines", Where::Attachment, 0, "evil.exe", true},
    {"coverage-crlf-lines.eml", "PELLORI-MARK-crlf-lines", Where::Attachment, 0, "evil.exe", true},
    // A delimiter line with more text after it still opens the next part;
    // one right after the header block ends that block.
    {"coverage-delimiter-more.eml", "PELLORI-MARK-delimiter-more", Where::Attachment, 0, "evil.exe",
     true},
    {"coverage-delimiter-first.eml", "PELLORI-MARK-delimiter-first", Where::Attachment, 0,
     "evil.exe", true},
    // A forwarded mail that starts with an mbox line keeps its fields and
    // its parts.
    {"coverage-nested-mbox.eml", "PELLORI-MARK-nested-mbox", Where::Attachment, 1, "evil.exe",
     true},
    // Bare delimiter lines of a second boundary parameter bring no part with
    // fields or content to light: the first boundary's reading wins.
    {"coverage-boundary-steered.eml", "PELLORI-MARK-boundary-steered", Where::Attachment, 0,
     "evil.exe", true},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, ReachTable, ::testing::ValuesIn(kReachCases),
                         [](const auto& info) {
                             std::string name = info.param.fixture;
                             name = name.substr(0, name.find('.'));
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

}  // namespace
