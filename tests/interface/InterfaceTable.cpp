// The table as a host sees it: every one of the 55 slots called by its
// position on a new object, with its failure value checked.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "HostFixture.h"

namespace {

using DWORD = PELLORI_DWORD;
using WCHAR = PELLORI_WCHAR;

// These arrays are passed as plain pointers, which the cases below store and use later, so they
// need to outlive the calls. Static storage gives them that.
const WCHAR kPath[] = {'n', 'o', 'w', 'h', 'e', 'r', 'e', '.', 'e', 'm', 'l', 0};
const WCHAR kName[] = {'a', '.', 'e', 'x', 'e', 0};
const WCHAR kTag[] = {'[', 'T', ']', 0};
const WCHAR kField[] = {'S', 'u', 'b', 'j', 'e', 'c', 't', 0};

// One call of one slot: what it returned, as a number (a text as 0 for none
// and 1 for some), and what it should return on a new object.
struct SlotCase {
    int slot;
    // Only for the failure message. Several cases can share a slot number, so this text tells them
    // apart.
    const char* call;
    std::function<uint64_t(IMimeMessage*)> run;
    // Written as a plain number instead of the header's constant, so a constant changed by mistake
    // in the header does not change what is expected here.
    uint64_t want;
};

// Wraps a slot that returns a DWORD. The deduced argument types become the parameter types of the
// function pointer in CallSlot, so each argument must have exactly the type the slot declares.
// That is why the cases write DWORD{4} or uint64_t{4} and cast nullptr: a bare 4 would be passed
// as int and a bare nullptr as nullptr_t, and the compiler would not object.
template <class... Args>
std::function<uint64_t(IMimeMessage*)> Number(int slot, Args... args) {
    // Captures by copy, since the call happens after Number has returned. Only pointers are copied
    // for texts, not the characters.
    return [=](IMimeMessage* obj) { return uint64_t(CallSlot<DWORD>(obj, slot, args...)); };
}

// The same for a slot that returns a text, with the same rule for argument types.
template <class... Args>
std::function<uint64_t(IMimeMessage*)> Text(int slot, Args... args) {
    return [=](IMimeMessage* obj) {
        // Reduces the pointer to 0 or 1 without reading the text, so it can be compared as a
        // number like the other results.
        return uint64_t(CallSlot<const WCHAR*>(obj, slot, args...) != nullptr);
    };
}

// The cases run in this order on one object, so each must leave it as new. The refused SetBuffer
// and AppendBuffer calls, for example, keep the content empty for ParseBuffer. Slots 3, 8 and 39
// are missing because their out-parameters need checking, 35 because it returns nothing, and 36
// and 53 because they end the object. The tests below cover them.
std::vector<SlotCase> NewObjectCases() {
    // Two zeros that differ only in type, and the type picks the parameter type of the slot. Most
    // slots with an index take it as int32_t and then the flags as DWORD, but DeleteAttachment
    // takes a DWORD first and an int32_t second, so its case has them the other way round.
    const DWORD k0 = 0;
    const int32_t i0 = 0;
    return {
        {0, "Open(null)", Number(0, static_cast<const WCHAR*>(nullptr)), 160},
        {1, "SaveAs(null)", Number(1, static_cast<const WCHAR*>(nullptr)), 160},
        {1, "SaveAs(path) without a tree", Number(1, kPath), 5},
        {2, "SetBuffer(null, 4)", Number(2, static_cast<const char*>(nullptr), DWORD{4}), 160},
        {4, "AppendBuffer(\"x\", 0)", Number(4, "x", uint64_t{0}), 160},
        {4, "AppendBuffer(null, 1)", Number(4, static_cast<const char*>(nullptr), uint64_t{1}),
         160},
        {5, "ParseBuffer() with empty content", Number(5), 120},
        {6, "GetAttachmentCount(0)", Number(6, k0), 0},
        {7, "GetAttachmentName(0, 0)", Text(7, i0, k0), 0},
        {9, "GetAttachmentFile(0, path, 0)", Number(9, i0, kPath, k0), 160},
        {10, "GetAttachmentContentType(0, 0)", Text(10, i0, k0), 0},
        {11, "GetAttachmentContentSubType(0, 0)", Text(11, i0, k0), 0},
        {12, "DeleteAttachment(0, 0)", Number(12, k0, i0), 160},
        {13, "ReplaceAttachmentData(0, data, 4, name, 0)",
         Number(13, i0, "data", uint64_t{4}, kName, i0), 0},
        {14, "ReplaceAttachmentFile(0, path, name, 0)", Number(14, i0, kPath, kName, i0), 0},
        {15, "GetContentsCount(0)", Number(15, k0), 0},
        {16, "GetContentsType(0, 0)", Text(16, i0, k0), 0},
        {17, "GetContentsSubType(0, 0)", Text(17, i0, k0), 0},
        {18, "GetReceiverCount(0)", Number(18, k0), 0},
        {19, "GetReceiverAddress(0, 0)", Text(19, i0, k0), 0},
        {20, "GetReceiverName(0, 0)", Text(20, i0, k0), 0},
        {21, "GetFromCount(0)", Number(21, k0), 0},
        {22, "GetFromAddress(0, 0)", Text(22, i0, k0), 0},
        {23, "GetFromName(0, 0)", Text(23, i0, k0), 0},
        {24, "GetSenderAddress(0)", Text(24, k0), 0},
        {25, "GetSenderName(0)", Text(25, k0), 0},
        {26, "GetSubject(0)", Text(26, k0), 0},
        {27, "SetSubject(text, 0)", Number(27, kName, i0), 0},
        {28, "PrependSubject(text, 0)", Number(28, kName, i0), 0},
        {29, "TagSubject(\"[T]\", 0)", Number(29, kTag, i0), 0},
        {30, "TagSubjectByKind(0, 0)", Number(30, k0, k0), 0},
        {31, "GetDate(0)",
         [](IMimeMessage* obj) { return uint64_t(CallSlot<int64_t>(obj, 31, DWORD{0})); }, 0},
        {32, "GetDateString(0)", Text(32, k0), 0},
        {33, "AddBodyMessage(text, 5, 0)", Number(33, kName, int32_t{5}, i0), 0},
        {34, "AddWarningBodyPart(text, 5, 0)", Number(34, kName, int32_t{5}, i0), 0},
        {37, "GetCharset(0)", Text(37, k0), 0},
        {38, "GetTransferEncoding(0)", Text(38, k0), 0},
        {40, "GetBodyCount(0)", Number(40, k0), 0},
        {41, "GetBodyMessage(0, 0)", Text(41, i0, k0), 0},
        {42, "GetFirstBodyMessage(0)", Text(42, k0), 0},
        {43, "GetBodyFile(0, path, 0)", Number(43, i0, kPath, k0), 160},
        {44, "GetHeaderValue(\"Subject\", 0)", Text(44, kField, k0), 0},
        {45, "GetHeaderFile(path, 0)", Number(45, kPath, k0), 87},
        {46, "GetMailCount()", Number(46), 0},
        {47, "SetBodyMessage(bytes, 4, 0)", Number(47, "text", int32_t{4}, i0), 0},
        {48, "GetReplyToCount(0)", Number(48, k0), 0},
        {49, "GetReplyToName(0, 0)", Text(49, i0, k0), 0},
        {50, "GetReplyToAddress(0, 0)", Text(50, i0, k0), 0},
        {51, "IsMessageAttachment(0, 0)",
         [](IMimeMessage* obj) {
             // Written out because this slot returns PELLORI_BOOL, which neither Number nor Text
             // reads. GetDate has its own lambda for the same reason, with a 64-bit result.
             return uint64_t(CallSlot<PELLORI_BOOL>(obj, 51, int32_t{0}, DWORD{0}));
         },
         0},
        {52, "ReplaceAttachmentFromBuffer(0, data, 4, name, null, 0)",
         Number(52, i0, "data", uint64_t{4}, kName, static_cast<const WCHAR*>(nullptr), i0), 0},
        {54, "Reserved()", Number(54), 0},
    };
}

using InterfaceTable = HostTest;

// Uses one object for all calls, which also shows that a failed call does not disturb the slots
// called after it. EXPECT is used throughout, so one run reports every slot that answers wrongly.
TEST_F(InterfaceTable, EverySlotOfANewObjectFailsWithItsFailureValue) {
    for (const SlotCase& c : NewObjectCases()) {
        EXPECT_EQ(c.run(m_obj), c.want) << "slot " << c.slot << ": " << c.call;
    }
    // The slots with out-parameters: nothing is stored on their early failures,
    // except DecodeWord, which clears both.
    const char* buffer = "untouched";
    // Any value other than 0 would do. It has to differ from what a failing call might store, so
    // that a write shows.
    DWORD length = 77;
    // The out-parameters are valid, so 13 is the answer of an object without content, not of a bad
    // argument.
    EXPECT_EQ(CallSlot<DWORD>(m_obj, 3, &buffer, &length), 13u) << "slot 3: GetBuffer";
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(length, 77u);

    DWORD isMessage = 77;
    // Slot 8 takes a flag pointer before the last argument and slot 9 does not. Mixing up the two
    // numbers would pass a pointer where the flags belong.
    EXPECT_EQ(CallSlot<DWORD>(m_obj, 8, int32_t{0}, kPath, &isMessage, DWORD{0}), 160u)
        << "slot 8: GetAttachmentFile with pbMessage";
    EXPECT_EQ(isMessage, 77u);

    // Not null at the start, so the check for nullptr below proves that DecodeWord cleared it.
    const WCHAR* word = kName;
    DWORD wordLength = 77;
    // The null input is refused with 87, yet both out-parameters are written, unlike in slots 3
    // and 8.
    EXPECT_EQ(CallSlot<DWORD>(m_obj, 39, static_cast<const char*>(nullptr), int32_t{0}, &word,
                              &wordLength),
              87u)
        << "slot 39: DecodeWord(null)";
    EXPECT_EQ(word, nullptr);
    EXPECT_EQ(wordLength, 0u);

    CallSlot<void>(m_obj, 35);  // Close on a new object changes nothing
    // Calling another slot after Close shows that the object is still alive. TearDown releases it
    // afterwards.
    EXPECT_EQ(CallSlot<DWORD>(m_obj, 46), 0u);
}

TEST_F(InterfaceTable, ReleaseThroughSlot36EndsTheObject) {
    // Under the sanitizers and leak checkers, a Release that did not free the
    // object, its content or its tree would be reported.
    const std::string mail = "Subject: x\r\n\r\nbody\r\n";
    // Gives the object content of its own, so that Release has more to free than an empty object.
    // If this check fails, the test stops with m_obj still set and TearDown releases it.
    ASSERT_EQ(CallSlot<DWORD>(m_obj, 2, mail.c_str(), DWORD(mail.size())), 0u);
    CallSlot<void>(m_obj, 36);
    // TearDown releases any object that is not null, so without this line the object would be
    // ended twice.
    m_obj = nullptr;
}

TEST_F(InterfaceTable, DestroyWithFlagOneEndsTheObjectAsReleaseDoes) {
    const std::string mail = "Subject: x\r\n\r\nbody\r\n";
    // Fills the object through AppendBuffer, whose length is 64 bits wide, where SetBuffer in the
    // test above takes a DWORD. On an empty object this leaves the mail as its content.
    ASSERT_EQ(CallSlot<DWORD>(m_obj, 4, mail.c_str(), uint64_t(mail.size())), 0u);
    CallSlot<void>(m_obj, 53, DWORD{PELLORI_DESTROY_FREE});
    // The object is already gone, so TearDown must find nothing to release.
    m_obj = nullptr;
}

// The header's declaration order is the slot order. Under the Itanium C++
// ABI (GCC, Clang, mingw) a pointer to a virtual member holds 1 + the
// byte offset of its slot, so the slot of every declaration can be read.
#if defined(__GNUC__)
template <class Member>
std::ptrdiff_t SlotOf(Member member) {
    // A pointer to a member function is two words here, the slot value and an adjustment of
    // `this`. The check stops the build where that size does not hold, before memcpy could read or
    // write too much.
    static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t words[2];
    // Copied as bytes because the language has no cast from a member pointer to an integer.
    std::memcpy(words, &member, sizeof words);
    // With 8-byte pointers, slot 2 is held as 1 + 16 = 17, and (17 - 1) / 8 gives 2 again.
    return (words[0] - 1) / std::ptrdiff_t(sizeof(void*));
}

// Needs neither the loaded library nor an object, as the slots are read from the header's
// declarations alone. GetAttachmentFile is overloaded, so its address is ambiguous until a cast to
// one of the two types picks the version for slot 8 or slot 9.
TEST(InterfaceDeclarations, EveryOperationSitsInItsSlot) {
    using M = IMimeMessage;
    using FileWithFlag = DWORD (M::*)(int32_t, const WCHAR*, DWORD*, DWORD);
    using File = DWORD (M::*)(int32_t, const WCHAR*, DWORD);
    // The position in this list is the expected slot, so entries must stay in table order.
    // Swapping two declarations in the header makes both of their entries fail.
    const std::vector<std::pair<const char*, std::ptrdiff_t>> slots = {
        {"Open", SlotOf(&M::Open)},
        {"SaveAs", SlotOf(&M::SaveAs)},
        {"SetBuffer", SlotOf(&M::SetBuffer)},
        {"GetBuffer", SlotOf(&M::GetBuffer)},
        {"AppendBuffer", SlotOf(&M::AppendBuffer)},
        {"ParseBuffer", SlotOf(&M::ParseBuffer)},
        {"GetAttachmentCount", SlotOf(&M::GetAttachmentCount)},
        {"GetAttachmentName", SlotOf(&M::GetAttachmentName)},
        {"GetAttachmentFile(pbMessage)", SlotOf(static_cast<FileWithFlag>(&M::GetAttachmentFile))},
        {"GetAttachmentFile", SlotOf(static_cast<File>(&M::GetAttachmentFile))},
        {"GetAttachmentContentType", SlotOf(&M::GetAttachmentContentType)},
        {"GetAttachmentContentSubType", SlotOf(&M::GetAttachmentContentSubType)},
        {"DeleteAttachment", SlotOf(&M::DeleteAttachment)},
        {"ReplaceAttachmentData", SlotOf(&M::ReplaceAttachmentData)},
        {"ReplaceAttachmentFile", SlotOf(&M::ReplaceAttachmentFile)},
        {"GetContentsCount", SlotOf(&M::GetContentsCount)},
        {"GetContentsType", SlotOf(&M::GetContentsType)},
        {"GetContentsSubType", SlotOf(&M::GetContentsSubType)},
        {"GetReceiverCount", SlotOf(&M::GetReceiverCount)},
        {"GetReceiverAddress", SlotOf(&M::GetReceiverAddress)},
        {"GetReceiverName", SlotOf(&M::GetReceiverName)},
        {"GetFromCount", SlotOf(&M::GetFromCount)},
        {"GetFromAddress", SlotOf(&M::GetFromAddress)},
        {"GetFromName", SlotOf(&M::GetFromName)},
        {"GetSenderAddress", SlotOf(&M::GetSenderAddress)},
        {"GetSenderName", SlotOf(&M::GetSenderName)},
        {"GetSubject", SlotOf(&M::GetSubject)},
        {"SetSubject", SlotOf(&M::SetSubject)},
        {"PrependSubject", SlotOf(&M::PrependSubject)},
        {"TagSubject", SlotOf(&M::TagSubject)},
        {"TagSubjectByKind", SlotOf(&M::TagSubjectByKind)},
        {"GetDate", SlotOf(&M::GetDate)},
        {"GetDateString", SlotOf(&M::GetDateString)},
        {"AddBodyMessage", SlotOf(&M::AddBodyMessage)},
        {"AddWarningBodyPart", SlotOf(&M::AddWarningBodyPart)},
        {"Close", SlotOf(&M::Close)},
        {"Release", SlotOf(&M::Release)},
        {"GetCharset", SlotOf(&M::GetCharset)},
        {"GetTransferEncoding", SlotOf(&M::GetTransferEncoding)},
        {"DecodeWord", SlotOf(&M::DecodeWord)},
        {"GetBodyCount", SlotOf(&M::GetBodyCount)},
        {"GetBodyMessage", SlotOf(&M::GetBodyMessage)},
        {"GetFirstBodyMessage", SlotOf(&M::GetFirstBodyMessage)},
        {"GetBodyFile", SlotOf(&M::GetBodyFile)},
        {"GetHeaderValue", SlotOf(&M::GetHeaderValue)},
        {"GetHeaderFile", SlotOf(&M::GetHeaderFile)},
        {"GetMailCount", SlotOf(&M::GetMailCount)},
        {"SetBodyMessage", SlotOf(&M::SetBodyMessage)},
        {"GetReplyToCount", SlotOf(&M::GetReplyToCount)},
        {"GetReplyToName", SlotOf(&M::GetReplyToName)},
        {"GetReplyToAddress", SlotOf(&M::GetReplyToAddress)},
        {"IsMessageAttachment", SlotOf(&M::IsMessageAttachment)},
        {"ReplaceAttachmentFromBuffer", SlotOf(&M::ReplaceAttachmentFromBuffer)},
        {"Destroy", SlotOf(&M::Destroy)},
        {"Reserved", SlotOf(&M::Reserved)},
    };
    // Checked first, because the loop only visits what is listed and would pass with entries
    // missing from the end.
    ASSERT_EQ(slots.size(), size_t{PELLORI_SLOT_COUNT});
    for (size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(slots[i].second, std::ptrdiff_t(i)) << slots[i].first;
}
#endif

}  // namespace
