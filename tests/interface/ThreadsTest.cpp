// Sixteen hosts at once: each thread has objects of its own and parses,
// extracts, tags, removes and saves other mails than its neighbours, with
// the debug log on (to files). Objects share nothing but the process-wide
// log and the MIME library's settings, so every thread must see what one
// thread alone sees, and every record of the log must read back whole: a
// record torn by another thread's write would lose the lines after it.
// Under ThreadSanitizer (scripts/test.sh --tsan) the same run shows races.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostFixture.h"
#include "HostSettings.h"
#include "pellori/Pellori.h"
#include "pellori/PelloriLog.h"

namespace {

namespace fs = std::filesystem;

constexpr int kThreads = 16;
constexpr int kMailsPerThread = 12;

using HostString = std::basic_string<PELLORI_WCHAR>;

HostString Wide(const fs::path& path) {
    const std::u16string text = path.u16string();
    return HostString(text.begin(), text.end());
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a host learns of one mail and of the mail it saved.
struct Outcome {
    PELLORI_DWORD open = 0, mails = 0, attachments = 0, bodies = 0, save = 0;
    PELLORI_DWORD savedMails = 0, savedAttachments = 0;
    bool operator==(const Outcome& o) const {
        return open == o.open && mails == o.mails && attachments == o.attachments &&
               bodies == o.bodies && save == o.save && savedMails == o.savedMails &&
               savedAttachments == o.savedAttachments;
    }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "open " << o.open << ", " << o.mails << " mails, " << o.attachments
              << " attachments, " << o.bodies << " bodies; save " << o.save << ", saved "
              << o.savedMails << " mails, " << o.savedAttachments << " attachments";
}

// The whole job of a host on one mail, in files of the thread's own.
Outcome Process(const fs::path& mail, bool fromBuffer, const fs::path& folder, int thread) {
    Outcome out;
    IMimeMessage* obj = HostLibrary().create();
    if (obj == nullptr)
        return out;
    if (fromBuffer) {
        const std::string bytes = Bytes(mail);
        obj->SetBuffer(bytes.data(), static_cast<PELLORI_DWORD>(bytes.size()));
        out.open = obj->ParseBuffer();
    } else {
        out.open = obj->Open(Wide(mail).c_str());
    }
    const std::string prefix = "t" + std::to_string(thread) + "_";
    const HostString attachment = Wide(folder / (prefix + "part"));
    const fs::path body = folder / (prefix + "body");
    out.mails = obj->GetMailCount();
    for (PELLORI_DWORD m = 0; m < out.mails; ++m) {
        obj->GetSubject(m);
        obj->GetHeaderValue(Wide("From").c_str(), m);
        const PELLORI_DWORD attachments = obj->GetAttachmentCount(m);
        out.attachments += attachments;
        for (PELLORI_DWORD i = 0; i < attachments; ++i) {
            obj->GetAttachmentName(static_cast<int32_t>(i), m);
            obj->GetAttachmentFile(static_cast<int32_t>(i), attachment.c_str(),
                                   static_cast<int32_t>(m));
        }
        const PELLORI_DWORD bodies = obj->GetBodyCount(m);
        out.bodies += bodies;
        for (PELLORI_DWORD i = 0; i < bodies; ++i) {
            obj->GetBodyMessage(static_cast<int32_t>(i), m);
            std::error_code error;
            fs::remove(body, error);
            obj->GetBodyFile(static_cast<int32_t>(i), Wide(body).c_str(), m);
        }
    }
    if (out.mails > 0) {
        obj->TagSubjectByKind(0, 0);
        if (obj->GetAttachmentCount(0) > 0)
            obj->DeleteAttachment(0, 0);
    }
    const fs::path saved = folder / (prefix + "saved.eml");
    out.save = obj->SaveAs(Wide(saved).c_str());
    obj->Release();
    if (out.save == 0) {
        IMimeMessage* again = HostLibrary().create();
        if (again->Open(Wide(saved).c_str()) == 0) {
            out.savedMails = again->GetMailCount();
            for (PELLORI_DWORD m = 0; m < out.savedMails; ++m)
                out.savedAttachments += again->GetAttachmentCount(m);
        }
        again->Release();
    }
    return out;
}

std::vector<fs::path> FixtureMails() {
    std::vector<fs::path> mails;
    for (const auto& entry : fs::directory_iterator(fs::path(PELLORI_FIXTURES)))
        if (entry.path().extension() == ".eml")
            mails.push_back(entry.path());
    std::sort(mails.begin(), mails.end());
    return mails;
}

TEST(Threads, SixteenHostsAtOnceSeeWhatOneSeesAndKeepTheLogWhole) {
    ASSERT_NE(HostLibrary().create, nullptr) << PelloriHostError();
    const std::vector<fs::path> mails = FixtureMails();
    ASSERT_GE(mails.size(), static_cast<size_t>(kThreads));
    const fs::path folder =
        fs::temp_directory_path() / ("pellori-threads-" + std::to_string(std::random_device()()));
    fs::remove_all(folder);
    fs::create_directories(folder / "alone");
    fs::create_directories(folder / "logs");

    // Each mail as one thread alone handles it, from its file and from a
    // buffer (an empty one is refused otherwise), before the log is on.
    std::vector<Outcome> alone[2];
    for (const fs::path& mail : mails)
        for (int fromBuffer = 0; fromBuffer < 2; ++fromBuffer)
            alone[fromBuffer].push_back(Process(mail, fromBuffer != 0, folder / "alone", 0));

    const std::u8string logs = (folder / "logs").u8string();
    ASSERT_TRUE(TurnDebugLogOn(std::string(logs.begin(), logs.end())));
    std::vector<std::vector<std::string>> differences(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        fs::create_directories(folder / std::to_string(t));
        threads.emplace_back([&, t] {
            // All start together, so that they overlap from the first mail.
            ++ready;
            while (ready.load() < kThreads) std::this_thread::yield();
            for (int i = 0; i < kMailsPerThread; ++i) {
                const size_t n = (static_cast<size_t>(t) + kThreads * i) % mails.size();
                const bool fromBuffer = i % 3 == 0;
                const Outcome got = Process(mails[n], fromBuffer, folder / std::to_string(t), t);
                const Outcome& want = alone[fromBuffer ? 1 : 0][n];
                if (!(got == want)) {
                    std::ostringstream text;
                    text << mails[n].filename().string() << ": " << got << "; alone " << want;
                    differences[t].push_back(text.str());
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    TurnDebugLogOff();

    for (int t = 0; t < kThreads; ++t)
        for (const std::string& text : differences[t])
            ADD_FAILURE() << "thread " << t << ": " << text;

    // Every record whole, and each one line of its own form.
    // A line begins with its time, process, thread and source; a record
    // that holds pieces of two lines shows a second beginning.
    const std::regex begin(
        "[0-9]{4} (AM|PM) [0-9]{2}:[0-9]{2}:[0-9]{2},PID=[0-9]{5,},TID=([0-9]{5,}),[^,]+,");
    size_t records = 0;
    std::vector<std::string> threadIds;
    for (const auto& entry : fs::directory_iterator(folder / "logs")) {
        if (entry.path().extension() != ".log")
            continue;
        const pellori_log::LogFileLines got = pellori_log::ReadLogRecords(Bytes(entry.path()));
        EXPECT_TRUE(got.complete) << entry.path() << " damaged at " << got.goodBytes;
        for (const std::string& text : got.lines) {
            std::smatch match;
            const bool whole =
                std::regex_search(text, match, begin, std::regex_constants::match_continuous) &&
                text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0 &&
                text.find(",PID=", match.length(0)) == std::string::npos;
            if (!whole) {
                ADD_FAILURE() << entry.path() << ": a torn record: " << text;
                continue;
            }
            threadIds.push_back(match[2].str());
            ++records;
        }
    }
    std::sort(threadIds.begin(), threadIds.end());
    threadIds.erase(std::unique(threadIds.begin(), threadIds.end()), threadIds.end());
    EXPECT_GT(records, 0u);
    // The fixtures make every thread log (repairs, refused removals, ...).
    EXPECT_GE(threadIds.size(), static_cast<size_t>(kThreads / 2)) << records << " records";
    std::error_code error;
    fs::remove_all(folder, error);
}

}  // namespace
