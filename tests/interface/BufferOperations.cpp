// The content buffer as a host fills and reads it: SetBuffer, AppendBuffer,
// GetBuffer, Close and the counts around them.
#include <gtest/gtest.h>

#include <string>

#include "HostFixture.h"

namespace {

using DWORD = PELLORI_DWORD;

// Content() folds the result code, pointer and length of GetBuffer into one string, so a test can
// check the whole state with one comparison.
class BufferOperations : public HostTest {
protected:
    // The content as GetBuffer gives it; "<13>" when it reports no content.
    std::string Content() {
        const char* buffer = nullptr;
        DWORD length = 0;
        const DWORD result = m_obj->GetBuffer(&buffer, &length);
        if (result == PELLORI_ERROR_INVALID_DATA)
            return "<13>";
        // ASSERT macros cannot be used in a function that returns a value, so the null pointer
        // gets its own return below.
        EXPECT_EQ(result, 0u);
        EXPECT_NE(buffer, nullptr);
        if (buffer == nullptr)
            return "<null>";
        // The zero sits just past the counted bytes; length does not include it.
        EXPECT_EQ(buffer[length], '\0') << "the content is zero-terminated";
        return std::string(buffer, length);
    }
};

TEST_F(BufferOperations, GetBufferOnANewObjectLeavesTheOutputsAlone) {
    // Both outputs start with recognizable values, so a call that fails but still writes to them
    // is noticed.
    const char* buffer = "mine";
    DWORD length = 4;
    EXPECT_EQ(m_obj->GetBuffer(&buffer, &length), PELLORI_ERROR_INVALID_DATA);
    EXPECT_STREQ(buffer, "mine");
    EXPECT_EQ(length, 4u);
}

TEST_F(BufferOperations, SetBufferCopiesTheBytesEmbeddedZerosIncluded) {
    // The length is given because the literal alone would end at the zero after 10 bytes; the full
    // text has 20.
    std::string mail("Subject: a\0b\r\n\r\nbody", 20);
    EXPECT_EQ(m_obj->SetBuffer(mail.data(), DWORD(mail.size())), 0u);
    mail[0] = 'X';  // the object holds its own copy
    EXPECT_EQ(Content(), std::string("Subject: a\0b\r\n\r\nbody", 20));
}

// Zero bytes is a successful call that drops the old content. Afterwards GetBuffer reports no
// content and ParseBuffer refuses to run.
TEST_F(BufferOperations, SetBufferOfZeroBytesLeavesTheContentEmpty) {
    ASSERT_EQ(m_obj->SetBuffer("old", 3), 0u);
    EXPECT_EQ(m_obj->SetBuffer("ignored", 0), 0u);
    EXPECT_EQ(Content(), "<13>");
    EXPECT_EQ(m_obj->ParseBuffer(), PELLORI_ERROR_CALL_NOT_IMPLEMENTED);
}

// A size of zero is an error for AppendBuffer, though SetBuffer accepts it as a way to empty the
// object.
TEST_F(BufferOperations, RefusedCallsLeaveTheContentAsItWas) {
    ASSERT_EQ(m_obj->SetBuffer("kept", 4), 0u);
    EXPECT_EQ(m_obj->SetBuffer(nullptr, 4), PELLORI_ERROR_BAD_ARGUMENTS);
    EXPECT_EQ(m_obj->AppendBuffer(nullptr, 4), PELLORI_ERROR_BAD_ARGUMENTS);
    EXPECT_EQ(m_obj->AppendBuffer("more", 0), PELLORI_ERROR_BAD_ARGUMENTS);
    EXPECT_EQ(Content(), "kept");
}

// Appending needs no earlier SetBuffer: on a new object the first 12 bytes start the content and
// the next 6 extend it.
TEST_F(BufferOperations, AppendBufferConcatenatesAndSetBufferReplacesTheWhole) {
    EXPECT_EQ(m_obj->AppendBuffer("Subject: x\r\n", 12), 0u);
    EXPECT_EQ(m_obj->AppendBuffer("\r\nbody", 6), 0u);
    EXPECT_EQ(Content(), "Subject: x\r\n\r\nbody");
    EXPECT_EQ(m_obj->SetBuffer("new", 3), 0u);
    EXPECT_EQ(Content(), "new");
    EXPECT_EQ(m_obj->AppendBuffer("er", 2), 0u);
    EXPECT_EQ(Content(), "newer");
}

// Close is not final: it may be repeated, and the same object then takes new content.
TEST_F(BufferOperations, CloseEmptiesTheContentAndTheCountsAndAnObjectIsReusable) {
    ASSERT_EQ(m_obj->SetBuffer("Subject: x\r\n\r\nbody", 18), 0u);
    m_obj->Close();
    EXPECT_EQ(Content(), "<13>");
    EXPECT_EQ(m_obj->GetMailCount(), 0u);
    m_obj->Close();  // a second Close changes nothing
    EXPECT_EQ(m_obj->SetBuffer("again", 5), 0u);
    EXPECT_EQ(Content(), "again");
}

TEST_F(BufferOperations, ReservedIsZeroInEveryState) {
    EXPECT_EQ(m_obj->Reserved(), 0u);
    ASSERT_EQ(m_obj->SetBuffer("x", 1), 0u);
    EXPECT_EQ(m_obj->Reserved(), 0u);
    m_obj->Close();
    EXPECT_EQ(m_obj->Reserved(), 0u);
}

TEST_F(BufferOperations, SeveralObjectsHoldTheirOwnContent) {
    IMimeMessage* other = HostLibrary().create();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(m_obj->SetBuffer("one", 3), 0u);
    ASSERT_EQ(other->SetBuffer("two", 3), 0u);
    // Closing the second object must leave the first one's content alone, which a buffer shared
    // between them would not.
    other->Close();
    EXPECT_EQ(Content(), "one");
    // An object from create() is given back by Release, not by delete.
    other->Release();
}

}  // namespace
