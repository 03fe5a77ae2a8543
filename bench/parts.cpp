// Mails of many tiny parts: the memory a part costs the tree and the index,
// what the tree's budget charges for it, the peak memory of a mail at the
// part bound, and the host's loops over every part.
//
// The memory figures come from a count of the heap bytes that every
// allocation of this program takes (the allocator's usable size plus its
// header word), so they are what a part really costs, allocator rounding
// included:
// - tree_B/part: the parsed tree (mime::Message over the mail) per part,
//   beside mail_B/part, the mail's own bytes per part, and budget_B/part, what
//   the tree's budget was charged per part;
// - records_B/part: the index (CMimeInfo, CMimeBodyInfo, the header value
//   list) per part, the rest of what ParseBuffer keeps beside the tree and
//   the object's copy of the mail;
// - peak_MB: the most the heap held during ParseBuffer, beside the mail's
//   size in MB (for tiny parts, and for inline uuencoded blocks, which the
//   conversion makes parts);
// - parts: how many parts the index holds (the mail has range(0) + 1).
// The listing rows time the host's loops over every part (types of every
// part, names and types of every attachment), the replacement rows its
// replacement of every attachment; per_item staying flat across the size
// table is what shows them linear.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "message/frame/CMimeMessage.h"
#include "mime/Body.h"
#include "mime/Library.h"
#include "mime/Message.h"

namespace {

size_t g_nLive = 0;
size_t g_nPeak = 0;

size_t Footprint(void* p) {
    return malloc_usable_size(p) + sizeof(size_t);
}

void* Allocate(size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr)
        throw std::bad_alloc();
    g_nLive += Footprint(p);
    if (g_nLive > g_nPeak)
        g_nPeak = g_nLive;
    return p;
}

void Free(void* p) noexcept {
    if (p == nullptr)
        return;
    g_nLive -= Footprint(p);
    std::free(p);
}

}  // namespace

void* operator new(size_t n) {
    return Allocate(n);
}
void* operator new[](size_t n) {
    return Allocate(n);
}
void operator delete(void* p) noexcept {
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
void operator delete(void* p, size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, size_t) noexcept {
    Free(p);
}

namespace {

// The shapes of a tiny part, from the smallest a sender can write to the
// attachment of a mail bomb.
enum Shape : long {
    kBare,        // "--B" and nothing else: an empty part
    kEmpty,       // no header field, one line of body
    kTyped,       // a Content-Type field and one line
    kAttachment,  // Content-Type with a name, Content-Disposition with a file name
};

const char* ShapeName(long nShape) {
    switch (nShape) {
        case kBare:
            return "bare";
        case kEmpty:
            return "empty";
        case kTyped:
            return "typed";
        default:
            return "attachment";
    }
}

// multipart/mixed with n parts of a shape, then one base64 attachment.
std::string TinyParts(long nShape, long n) {
    std::string mail =
        "From: a@example.com\r\nSubject: tiny parts\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n";
    for (long i = 0; i < n; ++i) {
        switch (nShape) {
            case kBare:
                mail += "--B\r\n";
                break;
            case kEmpty:
                mail += "--B\r\n\r\nx\r\n";
                break;
            case kTyped:
                mail += "--B\r\nContent-Type: text/plain\r\n\r\nx\r\n";
                break;
            default:
                mail += "--B\r\nContent-Type: application/octet-stream; name=\"f" +
                        std::to_string(i) +
                        ".bin\"\r\nContent-Disposition: attachment; filename=\"f" +
                        std::to_string(i) + ".bin\"\r\n\r\nx\r\n";
                break;
        }
    }
    return mail +
           "--B\r\nContent-Type: application/octet-stream; name=\"last.exe\"\r\n"
           "Content-Disposition: attachment; filename=\"last.exe\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\nTUFSS0VS\r\n--B--\r\n";
}

// A text body with n inline uuencoded blocks (each becomes a part).
std::string UuencodeBlocks(long n) {
    std::string mail = "Subject: blocks\r\nContent-Type: text/plain\r\n\r\nsee attached\r\n";
    for (long i = 0; i < n; ++i)
        mail += "begin 644 f" + std::to_string(i) + ".txt\r\n#86)C\r\n`\r\nend\r\n";
    return mail;
}

struct Release {
    void operator()(CMimeMessage* obj) const { obj->Release(); }
};
using Object = std::unique_ptr<CMimeMessage, Release>;

Object NewObject() {
    // As after Open: five nested messages below the outer one.
    mime::setMaxDepth(5);
    return Object(CMimeMessage::Create());
}

void SetCounter(benchmark::State& state, const char* szName, double value) {
    state.counters[szName] = benchmark::Counter(value);
}

// The tree alone: bytes per part, the budget it was charged per part.
void BM_TreeBytesPerPart(benchmark::State& state) {
    const long n = state.range(1);
    const std::string mail = TinyParts(state.range(0), n);
    size_t nTree = 0;
    size_t nCharged = 0;
    int nParts = 0;
    for (auto _ : state) {
        const size_t nBefore = g_nLive;
        auto message = std::make_unique<mime::Message>(mime::String(mail));
        message->parse();
        nTree = g_nLive - nBefore;
        nCharged = message->budgetGiven() - message->budgetLeft();
        nParts = message->body().numBodyParts();
    }
    state.SetLabel(ShapeName(state.range(0)));
    SetCounter(state, "tree_B/part", static_cast<double>(nTree - mail.size()) / n);
    SetCounter(state, "budget_B/part", static_cast<double>(nCharged) / n);
    SetCounter(state, "mail_B/part", static_cast<double>(mail.size()) / n);
    SetCounter(state, "parts", nParts);
}

// The index: what ParseBuffer keeps beside the tree and the two copies of
// the mail (the object's and the tree's).
void BM_RecordBytesPerPart(benchmark::State& state) {
    const long n = state.range(1);
    const std::string mail = TinyParts(state.range(0), n);
    size_t nTree = 0;
    {
        const size_t nBefore = g_nLive;
        auto message = std::make_unique<mime::Message>(mime::String(mail));
        message->parse();
        nTree = g_nLive - nBefore;
    }
    Object obj = NewObject();
    size_t nKept = 0;
    PELLORI_DWORD nParts = 0;
    for (auto _ : state) {
        obj->SetBuffer(mail.data(), static_cast<PELLORI_DWORD>(mail.size()));
        const size_t nBefore = g_nLive;
        benchmark::DoNotOptimize(obj->ParseBuffer());
        nKept = g_nLive - nBefore;
        nParts = obj->GetContentsCount(0);
        obj->Close();
    }
    state.SetLabel(ShapeName(state.range(0)));
    SetCounter(state, "records_B/part", (static_cast<double>(nKept) - nTree) / n);
    SetCounter(state, "parts", nParts);
}

// The peak of the heap while ParseBuffer indexes a mail of n parts.
void BM_PeakMemory(benchmark::State& state) {
    const long n = state.range(1);
    const std::string mail = TinyParts(state.range(0), n);
    Object obj = NewObject();
    size_t nPeak = 0;
    PELLORI_DWORD nParts = 0;
    PELLORI_DWORD nAttachments = 0;
    for (auto _ : state) {
        obj->SetBuffer(mail.data(), static_cast<PELLORI_DWORD>(mail.size()));
        const size_t nBefore = g_nLive;
        g_nPeak = g_nLive;
        benchmark::DoNotOptimize(obj->ParseBuffer());
        nPeak = g_nPeak - nBefore;
        nParts = obj->GetContentsCount(0);
        nAttachments = obj->GetAttachmentCount(0);
        obj->Close();
    }
    state.SetLabel(ShapeName(state.range(0)));
    SetCounter(state, "peak_MB", static_cast<double>(nPeak) / (1 << 20));
    SetCounter(state, "mail_MB", static_cast<double>(mail.size()) / (1 << 20));
    SetCounter(state, "parts", nParts);
    SetCounter(state, "attachments", nAttachments);
}

// The same for a text body of n inline uuencoded blocks, each of which the
// conversion makes a part of its own (within the part bound and the budget).
void BM_PeakMemory_UuencodeBlocks(benchmark::State& state) {
    const std::string mail = UuencodeBlocks(state.range(0));
    Object obj = NewObject();
    size_t nPeak = 0;
    PELLORI_DWORD nAttachments = 0;
    for (auto _ : state) {
        obj->SetBuffer(mail.data(), static_cast<PELLORI_DWORD>(mail.size()));
        const size_t nBefore = g_nLive;
        g_nPeak = g_nLive;
        benchmark::DoNotOptimize(obj->ParseBuffer());
        nPeak = g_nPeak - nBefore;
        nAttachments = obj->GetAttachmentCount(0);
        obj->Close();
    }
    SetCounter(state, "peak_MB", static_cast<double>(nPeak) / (1 << 20));
    SetCounter(state, "mail_MB", static_cast<double>(mail.size()) / (1 << 20));
    SetCounter(state, "attachments", nAttachments);
}

void PerItem(benchmark::State& state, long n) {
    state.counters["per_item"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// The host lists the media type of every part of an indexed mail.
void ListPartTypes(benchmark::State& state, const std::string& mail) {
    Object obj = NewObject();
    obj->SetBuffer(mail.data(), static_cast<PELLORI_DWORD>(mail.size()));
    obj->ParseBuffer();
    const PELLORI_DWORD nParts = obj->GetContentsCount(0);
    for (auto _ : state) {
        for (PELLORI_DWORD i = 0; i < nParts; ++i) {
            benchmark::DoNotOptimize(obj->GetContentsType(static_cast<int32_t>(i), 0));
            benchmark::DoNotOptimize(obj->GetContentsSubType(static_cast<int32_t>(i), 0));
        }
    }
    PerItem(state, nParts);
    SetCounter(state, "parts", nParts);
}

void BM_ListPartTypes(benchmark::State& state) {
    ListPartTypes(state, TinyParts(kAttachment, state.range(0)));
}
void BM_ListPartTypes_UuencodeBlocks(benchmark::State& state) {
    ListPartTypes(state, UuencodeBlocks(state.range(0)));
}

// The host's scan of a mail of n tiny attachments: parse, then the name and
// types of every attachment and the types of every part.
void BM_HostListing(benchmark::State& state) {
    const std::string mail = TinyParts(kAttachment, state.range(0));
    Object obj = NewObject();
    PELLORI_DWORD nParts = 0;
    for (auto _ : state) {
        obj->SetBuffer(mail.data(), static_cast<PELLORI_DWORD>(mail.size()));
        obj->ParseBuffer();
        const PELLORI_DWORD nAttachments = obj->GetAttachmentCount(0);
        for (PELLORI_DWORD i = 0; i < nAttachments; ++i) {
            benchmark::DoNotOptimize(obj->GetAttachmentName(static_cast<int32_t>(i), 0));
            benchmark::DoNotOptimize(obj->GetAttachmentContentType(static_cast<int32_t>(i), 0));
            benchmark::DoNotOptimize(obj->GetAttachmentContentSubType(static_cast<int32_t>(i), 0));
        }
        nParts = obj->GetContentsCount(0);
        for (PELLORI_DWORD i = 0; i < nParts; ++i)
            benchmark::DoNotOptimize(obj->GetContentsType(static_cast<int32_t>(i), 0));
        obj->Close();
    }
    PerItem(state, state.range(0));
    SetCounter(state, "parts", nParts);
}
// The host's cleaning of a mail of n tiny attachments: parse, then every
// attachment replaced by its name (range(1): and given a new name), as a
// host replaces what it found; beside the parse alone (the peer below).
void BM_HostReplaceEvery(benchmark::State& state) {
    const std::string mail = TinyParts(kAttachment, state.range(0));
    const bool bRename = state.range(1) != 0;
    const std::u16string strNewName = u"cleaned.txt";
    Object obj = NewObject();
    PELLORI_DWORD nReplaced = 0;
    for (auto _ : state) {
        obj->SetBuffer(mail.data(), static_cast<PELLORI_DWORD>(mail.size()));
        obj->ParseBuffer();
        nReplaced = 0;
        const PELLORI_DWORD nAttachments = obj->GetAttachmentCount(0);
        for (PELLORI_DWORD i = 0; i < nAttachments; ++i) {
            const auto nIndex = static_cast<int32_t>(i);
            // The name as the host keeps it: the returned text is the
            // object's until its next call.
            const std::u16string strName(
                reinterpret_cast<const char16_t*>(obj->GetAttachmentName(nIndex, 0)));
            nReplaced += obj->ReplaceAttachmentFromBuffer(
                nIndex, "clean", 5, reinterpret_cast<const PELLORI_WCHAR*>(strName.c_str()),
                bRename ? reinterpret_cast<const PELLORI_WCHAR*>(strNewName.c_str()) : nullptr,
                0);
        }
        obj->Close();
    }
    state.SetLabel(bRename ? "renamed" : "name kept");
    PerItem(state, state.range(0));
    SetCounter(state, "replaced", nReplaced);
}
// Peer: the parse and index alone.
void BM_HostListing_ParsePeer(benchmark::State& state) {
    const std::string mail = TinyParts(kAttachment, state.range(0));
    Object obj = NewObject();
    for (auto _ : state) {
        obj->SetBuffer(mail.data(), static_cast<PELLORI_DWORD>(mail.size()));
        obj->ParseBuffer();
        obj->Close();
    }
    PerItem(state, state.range(0));
}

void ShapesAndSizes(benchmark::internal::Benchmark* b) {
    for (long nShape : {kBare, kEmpty, kTyped, kAttachment}) b->Args({nShape, 1000});
}
void BoundSizes(benchmark::internal::Benchmark* b) {
    for (long nShape : {kBare, kTyped, kAttachment}) b->Args({nShape, 100000});
    b->Args({kTyped, 10000});
}
void ListSizes(benchmark::internal::Benchmark* b) {
    for (long n : {1000, 10000, 20000, 50000}) b->Arg(n);
}

BENCHMARK(BM_TreeBytesPerPart)->Apply(ShapesAndSizes)->Iterations(1);
BENCHMARK(BM_RecordBytesPerPart)->Apply(ShapesAndSizes)->Iterations(1);
BENCHMARK(BM_PeakMemory)->Apply(BoundSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory_UuencodeBlocks)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPartTypes)->Apply(ListSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPartTypes_UuencodeBlocks)->Apply(ListSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostListing)->Apply(ListSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostReplaceEvery)
    ->ArgsProduct({{1000, 10000, 50000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostListing_ParsePeer)->Apply(ListSizes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
