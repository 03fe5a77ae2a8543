// The frame of the message object: its life, the buffer operations' log
// lines, Close and the guard that keeps exceptions from the host.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "../../records/LogCapture.h"
#include "message/edge/InterfaceEdge.h"
#include "message/frame/CMimeMessage.h"
#include "mime/Library.h"
#include "mime/Message.h"

// Reaches the index and the guard of an object.
class CMimeMessageTestAccess {
public:
    explicit CMimeMessageTestAccess(CMimeMessage* obj) : m_obj(obj) {}

    // Puts a tree and one record per message in place, as a parse would.
    void Index(std::unique_ptr<mime::Message> tree, CMimeBodyInfo* pBodyInfo) {
        mime::Message* outer = tree.get();
        m_obj->m_pMailMessage = std::move(tree);
        auto info = std::make_unique<CMimeInfo>();
        info->m_mapBodyPart[outer] = std::unique_ptr<CMimeBodyInfo>(pBodyInfo);
        info->m_arrayNormalBody.push_back(pBodyInfo);
        m_obj->m_arrayMimeInfo.push_back(outer);
        m_obj->m_mapMimeInfo[outer] = std::move(info);
        m_obj->m_bParsed = 1;
        m_obj->m_nContentLength = 42;
        m_obj->m_bIso2022JpSubject = 1;
        m_obj->m_strRawSubject = "raw";
        m_obj->m_strWarningText = "warned";
    }
    // A second message node in the array whose map entry holds no record.
    void AddEmptyEntry(mime::Message* message) {
        m_obj->m_arrayMimeInfo.push_back(message);
        m_obj->m_mapMimeInfo[message] = nullptr;
    }

    bool HasTree() const { return m_obj->m_pMailMessage != nullptr; }
    uint32_t Parsed() const { return m_obj->m_bParsed; }
    uint64_t ContentLength() const { return m_obj->m_nContentLength; }
    uint32_t Iso2022JpSubject() const { return m_obj->m_bIso2022JpSubject; }
    const mime::String& RawSubject() const { return m_obj->m_strRawSubject; }
    const mime::String& WarningText() const { return m_obj->m_strWarningText; }
    CMimeInfo* Find(uint32_t dwMailIndex) const { return m_obj->FindMimeInfo(dwMailIndex); }

    template <class Body>
    uint32_t Guarded(const char* name, Body&& body) {
        return m_obj->Guarded(name, uint32_t{99}, std::forward<Body>(body));
    }

private:
    CMimeMessage* m_obj;
};

namespace {

// A part record that tells whether it still exists when the tree goes.
class WatchedBodyInfo : public CMimeBodyInfo {
public:
    explicit WatchedBodyInfo(bool* destroyed) : m_destroyed(destroyed) {}
    ~WatchedBodyInfo() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        m_obj = CMimeMessage::Create();
        ASSERT_NE(m_obj, nullptr);
    }
    void TearDown() override {
        if (m_obj != nullptr)
            m_obj->Release();
    }

    CMimeMessage* m_obj = nullptr;
};

TEST_F(Frame, EachObjectPairsTheMimeLibraryAndSetsCrLf) {
    const int before = mime::initializeCount();
    mime::TextUtil::EOL_CHARS = "\n";
    CMimeMessage* other = CMimeMessage::Create();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(mime::initializeCount(), before + 1);
    EXPECT_EQ(mime::TextUtil::EOL_CHARS, "\r\n");
    other->Release();
    EXPECT_EQ(mime::initializeCount(), before);
}

TEST_F(Frame, RefusedBufferCallsLogTheirLine) {
    LogCapture log;
    EXPECT_EQ(m_obj->SetBuffer(nullptr, 3), 160u);
    EXPECT_EQ(m_obj->AppendBuffer(nullptr, 3), 160u);
    EXPECT_EQ(m_obj->AppendBuffer("abc", 0), 160u);  // a valid pointer, length 0
    EXPECT_EQ(log.Count("CMimeMessage.cpp", "NULL == pBuffer"), 3) << log.All();
}

TEST_F(Frame, GetBufferWithoutOutputsIsRefused) {
    ASSERT_EQ(m_obj->SetBuffer("abc", 3), 0u);
    PELLORI_DWORD length = 0;
    const char* buffer = nullptr;
    EXPECT_EQ(m_obj->GetBuffer(nullptr, &length), 160u);
    EXPECT_EQ(m_obj->GetBuffer(&buffer, nullptr), 160u);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(length, 0u);
}

TEST_F(Frame, CloseOnANewObjectLogsNothing) {
    LogCapture log;
    m_obj->Close();
    EXPECT_EQ(m_obj->GetMailCount(), 0u);
    EXPECT_EQ(log.Size(), 0u) << log.All();
}

TEST_F(Frame, CloseDestroysTheRecordsBeforeTheTreeAndForgetsTheMail) {
    LogCapture log;
    CMimeMessageTestAccess access(m_obj);
    bool recordGone = false;
    auto tree = std::make_unique<mime::Message>(std::string("Subject: x\r\n\r\nbody\r\n"));
    tree->parse();
    mime::Message unindexed;
    access.Index(std::move(tree), new WatchedBodyInfo(&recordGone));
    access.AddEmptyEntry(&unindexed);
    ASSERT_EQ(m_obj->SetBuffer("Subject: x\r\n\r\nbody\r\n", 20), 0u);
    EXPECT_EQ(m_obj->GetMailCount(), 2u);
    EXPECT_NE(access.Find(0), nullptr);

    m_obj->Close();
    EXPECT_TRUE(recordGone);
    EXPECT_FALSE(access.HasTree());
    EXPECT_EQ(m_obj->GetMailCount(), 0u);
    EXPECT_EQ(access.Parsed(), 0u);
    EXPECT_EQ(access.ContentLength(), 0u);
    EXPECT_EQ(access.Iso2022JpSubject(), 0u);
    EXPECT_EQ(access.RawSubject(), "");
    EXPECT_EQ(access.WarningText(), "");
    const char* buffer = nullptr;
    PELLORI_DWORD length = 0;
    EXPECT_EQ(m_obj->GetBuffer(&buffer, &length), 13u);
    // The entry without a record is reported; the clean-up went on.
    EXPECT_EQ(log.Count("CMimeMessage.cpp", "[Error] if (NULL != pMimeBodyInfo)"), 1) << log.All();
    EXPECT_EQ(access.Find(0), nullptr);
}

TEST_F(Frame, ReleaseTakesTheTreeAndTheRecordsWithIt) {
    // The sanitizers' leak check reports whatever Release leaves behind.
    CMimeMessageTestAccess access(m_obj);
    bool recordGone = false;
    auto tree = std::make_unique<mime::Message>(std::string("Subject: x\r\n\r\nbody\r\n"));
    tree->parse();
    access.Index(std::move(tree), new WatchedBodyInfo(&recordGone));
    m_obj->Release();
    m_obj = nullptr;
    EXPECT_TRUE(recordGone);
}

TEST_F(Frame, NothingThrownBeneathASlotReachesTheHost) {
    LogCapture log;
    CMimeMessageTestAccess access(m_obj);
    EXPECT_EQ(access.Guarded("Probe", []() -> uint32_t { throw std::runtime_error("boom"); }), 99u);
    EXPECT_EQ(access.Guarded("Probe", []() -> uint32_t { throw std::bad_alloc(); }), 99u);
    EXPECT_EQ(access.Guarded("Probe", []() -> uint32_t { throw 7; }), 99u);
    EXPECT_EQ(access.Guarded("Probe", []() -> uint32_t { return 5; }), 5u);
    EXPECT_EQ(log.Count("CMimeMessage.cpp", "[Error] CMimeMessage::Probe Exception [boom]"), 1)
        << log.All();
    EXPECT_EQ(log.Count("CMimeMessage.cpp", "[Error] CMimeMessage::Probe Can not allocate Memory"),
              1)
        << log.All();
    EXPECT_EQ(log.Count("CMimeMessage.cpp", "[Error] CMimeMessage::Probe Exception"), 1)
        << log.All();
}

}  // namespace
