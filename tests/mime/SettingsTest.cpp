// The process-wide depth limit and line end: a parse or an assembly reads
// both once, as it begins, so a change made meanwhile (by another thread, or
// here by a repair sink called in the middle of a parse) takes effect at the
// next one and never halfway through a tree.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "TreeTestSupport.h"
#include "mime/Headers.h"
#include "mime/Library.h"
#include "mime/Message.h"

namespace {

using mimetest::Parse;
using mimetest::Structure;

// Restores both settings however a test ends.
struct KeepSettings {
    int depth = mime::maxDepth();
    std::string lineEnd = mime::TextUtil::EOL_CHARS;
    ~KeepSettings() {
        mime::setMaxDepth(depth);
        mime::TextUtil::EOL_CHARS = lineEnd;
    }
};

// Messages nested `levels` deep; each nested one has a header line without
// a colon, so that its header block reports a repair before its body parses.
std::string NestedMessages(int levels) {
    std::string mail = "Subject: leaf\r\n\r\nx";
    for (int i = 0; i < levels; ++i) {
        const bool nested = i + 1 < levels;
        mail = std::string("Subject: level\r\n") + (nested ? "no colon here\r\n" : "") +
               "Content-Type: message/rfc822\r\n\r\n" + mail;
    }
    return mail;
}

struct LimitChangingSink : mimetest::RecordingSink {
    void onRepair(mime::RepairKind kind, size_t offset) override {
        RecordingSink::onRepair(kind, offset);
        if (kind == mime::RepairKind::HeaderJunkLine) {
            mime::setMaxDepth(1);
        }
    }
};

TEST(Settings, DepthLimitChangedDuringAParseCountsFromTheNext) {
    const KeepSettings keep;
    const std::string mail = NestedMessages(4);
    mime::setMaxDepth(10);
    const std::string whole = Structure(*Parse(mail));
    mime::setMaxDepth(1);
    const std::string cut = Structure(*Parse(mail));
    ASSERT_NE(whole, cut);

    mime::setMaxDepth(10);
    LimitChangingSink sink;
    EXPECT_EQ(Structure(*Parse(mail, &sink)), whole);
    ASSERT_TRUE(sink.has(mime::RepairKind::HeaderJunkLine));
    EXPECT_FALSE(sink.has(mime::RepairKind::MessageDepthLimit));
    EXPECT_EQ(mime::maxDepth(), 1);
    EXPECT_EQ(Structure(*Parse(mail)), cut);
}

TEST(Settings, DepthAndLineEndAreSetApart) {
    const KeepSettings keep;
    mime::TextUtil::EOL_CHARS = "\n";
    mime::setMaxDepth(3);
    EXPECT_EQ(mime::TextUtil::EOL_CHARS, "\n");
    mime::TextUtil::EOL_CHARS = "\r\n";
    EXPECT_EQ(mime::maxDepth(), 3);
    EXPECT_EQ(mime::TextUtil::EOL_CHARS, "\r\n");
    mime::TextUtil::EOL_CHARS = "";
    EXPECT_EQ(mime::TextUtil::EOL_CHARS, "");
    // Longer than any line end: cut to the longest kept.
    mime::TextUtil::EOL_CHARS = "\r\n\r\n\r\n\r\n";
    EXPECT_EQ(mime::TextUtil::EOL_CHARS, "\r\n\r\n\r\n");
    EXPECT_EQ(mime::maxDepth(), 3);
}

// Another thread flips both settings all the time: every parse shows the
// tree of one depth limit, and every assembly writes one line end.
TEST(Settings, ChangesFromAnotherThreadNeverSplitAParseOrAnAssembly) {
    const KeepSettings keep;
    const std::string mail = NestedMessages(6);
    mime::setMaxDepth(2);
    const std::string shallow = Structure(*Parse(mail));
    mime::setMaxDepth(10);
    const std::string deep = Structure(*Parse(mail));
    ASSERT_NE(shallow, deep);

    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        for (unsigned i = 0; !stop.load(); ++i) {
            mime::setMaxDepth(i % 2 == 0 ? 2 : 10);
            mime::TextUtil::EOL_CHARS = i % 3 == 0 ? "\n" : "\r\n";
        }
    });
    for (int round = 0; round < 300; ++round) {
        auto message = Parse(mail);
        const std::string got = Structure(*message);
        ASSERT_TRUE(got == shallow || got == deep) << "round " << round << ": " << got;
        message->headers().subject().setText("one\r\ntwo");
        message->assemble();
        const std::string_view text = message->getString();
        const std::string_view head = text.substr(0, text.find("Content-Type:"));
        const bool crLf = head.find("one\r\n two\r\n") != std::string_view::npos;
        const bool lf = head.find("one\n two\n") != std::string_view::npos;
        ASSERT_TRUE(crLf != lf) << "round " << round << ": " << testing::PrintToString(head);
    }
    stop = true;
    flipper.join();
}

}  // namespace
