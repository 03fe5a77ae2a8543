// The index records: their clean-up and the lookup of a message's record.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "LogCapture.h"
#include "mime/Message.h"
#include "records/MimeIndex.h"
#include "records/MimeInfo.h"

namespace {

// A part record that counts its destruction.
class CountedBodyInfo : public CMimeBodyInfo {
public:
    // The counter is borrowed: the int must outlive the record, because the destructor writes
    // through the pointer.
    explicit CountedBodyInfo(int* destroyed) : m_destroyed(destroyed) {}
    ~CountedBodyInfo() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

TEST(MimeInfoRecords, StartEmpty) {
    const CMimeInfo info;
    EXPECT_TRUE(info.m_mapBodyPart.empty());
    EXPECT_EQ(info.m_tDate, 0);
    EXPECT_EQ(info.m_pRootHeaders, nullptr);
    EXPECT_EQ(info.m_bNestedMessage, 0u);
    EXPECT_EQ(info.m_nPartCounter, 0u);

    const CMimeBodyInfo body;
    EXPECT_EQ(body.m_nPartIndex, -1);
    // ORing the four flags gives 0 only if every one of them is clear, so one check covers them
    // all.
    EXPECT_EQ(
        body.m_bBase64 | body.m_bAttachment | body.m_bChangeScheduled | body.m_bQuotedPrintable,
        0u);
    EXPECT_EQ(body.m_pBodyPart, nullptr);
    EXPECT_EQ(body.m_pBody, nullptr);
    EXPECT_EQ(body.m_pMessage, nullptr);
    EXPECT_TRUE(body.m_listIndexPath.empty());
}

TEST(MimeInfoRecords, DestroyingAMessageRecordDestroysItsPartsAndReportsAnEmptyEntry) {
    LogCapture log;
    int destroyed = 0;
    mime::Message message;
    // These messages serve only as map keys, so their addresses matter and their contents do not.
    mime::Message parts[3];
    {
        // The record lives in an inner scope so that its destructor has run, and its log line has
        // been captured, before the checks below.
        auto info = std::make_unique<CMimeInfo>();
        info->m_mapBodyPart[&parts[0]] = std::make_unique<CountedBodyInfo>(&destroyed);
        info->m_mapBodyPart[&parts[1]] = nullptr;  // an entry without a record
        info->m_mapBodyPart[&parts[2]] = std::make_unique<CountedBodyInfo>(&destroyed);
        // The two arrays get raw pointers to records the map owns. Each counted record is
        // therefore destroyed once, giving 2 in total and not 4.
        info->m_arrayNormalBody.push_back(info->m_mapBodyPart[&parts[0]].get());
        info->m_arrayAttachmentBody.push_back(info->m_mapBodyPart[&parts[2]].get());
    }
    EXPECT_EQ(destroyed, 2) << "the records around the empty entry are still destroyed";
    EXPECT_EQ(log.Count("MimeInfo.cpp", "[Error] if (NULL != pMimeBodyInfo)"), 1) << log.All();
}

TEST(MimeInfoRecords, BodyInfoGettersReturnCopies) {
    CMimeBodyInfo body;
    body.m_strFileName = u"a.exe";
    body.m_strRawFileName = "=?utf-8?q?a.exe?=";
    std::u16string name = body.GetFileName();
    name[0] = u'b';
    EXPECT_EQ(body.m_strFileName, u"a.exe");
    EXPECT_EQ(body.GetRawFileName(), "=?utf-8?q?a.exe?=");
}

// An index of two messages, the second one mapped to no record.
class MimeIndexLookup : public ::testing::Test {
protected:
    void SetUp() override {
        // The position picks the case: 0 has a record, 1 has a map entry that holds null, and 2
        // has no map entry at all.
        m_array = {&m_outer, &m_nested, &m_unmapped};
        m_map[&m_outer] = std::make_unique<CMimeInfo>();
        m_map[&m_nested] = nullptr;
    }

    // Declared before the map and the array that hold their addresses, so the messages are
    // destroyed after both.
    mime::Message m_outer, m_nested, m_unmapped;
    CMimeInfoMap m_map;
    CMimeInfoArray m_array;
};

TEST_F(MimeIndexLookup, FindsTheRecordOfAnIndexedMessage) {
    LogCapture log;
    EXPECT_EQ(FindMimeInfo(m_map, m_array, 0), m_map[&m_outer].get());
    EXPECT_EQ(FindMimeInfoOf(m_map, &m_outer), m_map[&m_outer].get());
    EXPECT_EQ(log.Size(), 0u) << log.All();
}

TEST_F(MimeIndexLookup, AnIndexOutsideTheArrayFailsAtTheFirstStep) {
    // The array holds three messages, so 3 is the first index past the end. The last two values
    // are negative as a signed int: 0xFFFFFFFF becomes -1, which a signed comparison with the size
    // alone would let through.
    const uint32_t cases[] = {3, 4, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    for (const uint32_t dwMailIndex : cases) {
        // A new capture for each index starts the line counts at zero again.
        LogCapture log;
        EXPECT_EQ(FindMimeInfo(m_map, m_array, dwMailIndex), nullptr) << dwMailIndex;
        EXPECT_FALSE(IsMailIndexInRange(m_array, dwMailIndex)) << dwMailIndex;
        // One line comes from FindMimeInfo and one from the direct call of IsMailIndexInRange.
        EXPECT_EQ(log.Count("CMimeMessage.cpp", "m_arrayMimeInfo.GetSize() <= (int)dwMailIndex"), 2)
            << dwMailIndex << "\n"
            << log.All();
        // No further line means that the lookup stopped at the range check and never reached the
        // map.
        EXPECT_EQ(log.Size(), 2u) << dwMailIndex << "\n" << log.All();
    }
}

TEST_F(MimeIndexLookup, AMessageWithoutARecordFailsAtTheSecondStep) {
    for (const uint32_t dwMailIndex : {1u, 2u}) {  // mapped to none; not in the map
        LogCapture log;
        EXPECT_EQ(FindMimeInfo(m_map, m_array, dwMailIndex), nullptr) << dwMailIndex;
        // A null record and a missing key are reported with the same message.
        EXPECT_EQ(
            log.Count("CMimeMessage.cpp", "FALSE == m_mapMimeInfo.Lookup(pMessage, pMimeInfo)"), 1)
            << dwMailIndex << "\n"
            << log.All();
        EXPECT_EQ(log.Size(), 1u) << dwMailIndex << "\n" << log.All();
    }
}

TEST(MimeIndexLookupEmpty, EveryIndexFailsOnAnEmptyIndex) {
    LogCapture log;
    const CMimeInfoMap map;
    const CMimeInfoArray array;
    // With a size of 0 even the smallest index is out of range, since 0 <= 0 holds.
    EXPECT_EQ(FindMimeInfo(map, array, 0), nullptr);
    EXPECT_EQ(log.Count("CMimeMessage.cpp", "m_arrayMimeInfo.GetSize() <= (int)dwMailIndex"), 1)
        << log.All();
}

}  // namespace
