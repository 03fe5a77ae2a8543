// Parsing and indexing a mail (ParseBuffer: parse, checks, uuencode
// conversion, assembly, walk), each beside its peers over the same bytes in
// the same run: the MIME library's parse alone and a plain copy. Time per
// part (or per level) staying flat across the size table is what shows the
// index is built in linear time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "message/frame/CMimeMessage.h"
#include "mime/Body.h"
#include "mime/Library.h"
#include "mime/Message.h"

namespace {

// Parts per mail.
constexpr long kParts[] = {100, 1000, 10000};
// Levels of nesting, below and beyond the bounds of the library.
constexpr long kLevels[] = {4, 16, 128};

// multipart/mixed with n parts; every tenth one an attachment.
std::string ManyParts(long n) {
    std::string mail =
        "From: a@example.com\r\nSubject: many parts\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"sep\"\r\n\r\n";
    for (long i = 0; i < n; ++i) {
        mail += "--sep\r\n";
        if (i % 10 == 9) {
            mail +=
                "Content-Type: application/octet-stream; name=\"f" + std::to_string(i) +
                ".bin\"\r\nContent-Disposition: attachment; filename=\"f" + std::to_string(i) +
                ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\nAAECAwQFBgcICQoLDA0ODw==\r\n";
        } else {
            mail += "Content-Type: text/plain; charset=us-ascii\r\n\r\nPart " + std::to_string(i) +
                    " of the mail, a line of text.\r\n";
        }
    }
    return mail + "--sep--\r\n";
}

// A text body with n inline uuencoded blocks between lines of text.
std::string ManyUuencodeBlocks(long n) {
    std::string mail = "Subject: blocks\r\nContent-Type: text/plain\r\n\r\n";
    for (long i = 0; i < n; ++i)
        mail += "Text before block " + std::to_string(i) + ".\r\nbegin 644 f" + std::to_string(i) +
                ".exe\r\nM86)C9&5F9VAI:FML;6YO<'%R<W1U=G=X>7IA8F-D969G:&EJ:VQM;F]P<7)S\r\n"
                "`\r\nend\r\n";
    return mail + "The end.\r\n";
}

// Messages nested in message/rfc822 bodies, n levels.
std::string NestedMessages(long n) {
    std::string mail;
    for (long i = 0; i < n; ++i) mail += "Subject: level\r\nContent-Type: message/rfc822\r\n\r\n";
    return mail + "Subject: innermost\r\n\r\ntext\r\n";
}

// multipart/mixed nested n levels, one text part at the bottom.
std::string NestedMultiparts(long n) {
    std::string mail = "Subject: deep\r\n";
    for (long i = 0; i < n; ++i)
        mail += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) +
                "\"\r\n\r\n--b" + std::to_string(i) + "\r\n";
    mail += "Content-Type: text/plain\r\n\r\ntext\r\n";
    for (long i = n - 1; i >= 0; --i) mail += "--b" + std::to_string(i) + "--\r\n";
    return mail;
}

struct Release {
    void operator()(CMimeMessage* obj) const { obj->Release(); }
};

void ParseAndIndex(benchmark::State& state, const std::string& mail) {
    // As after Open: five nested messages below the outer one.
    mime::setMaxDepth(5);
    std::unique_ptr<CMimeMessage, Release> obj(CMimeMessage::Create());
    for (auto _ : state) {
        obj->SetBuffer(mail.data(), static_cast<PELLORI_DWORD>(mail.size()));
        benchmark::DoNotOptimize(obj->ParseBuffer());
        obj->Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mail.size()));
}

void MimeParse(benchmark::State& state, const std::string& mail) {
    mime::setMaxDepth(5);
    for (auto _ : state) {
        mime::Message message{mime::String(mail)};
        message.parse();
        benchmark::DoNotOptimize(message.body().numBodyParts());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mail.size()));
}

void Copy(benchmark::State& state, const std::string& mail) {
    for (auto _ : state) {
        std::string copy(mail);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mail.size()));
}

void PerItem(benchmark::State& state) {
    state.counters["per_item"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The whole ParseBuffer over a mail of n parts; per_item is the time per part.
void BM_IndexParts(benchmark::State& state) {
    ParseAndIndex(state, ManyParts(state.range(0)));
    PerItem(state);
}
// Peer: the MIME library's parse of the same mail.
void BM_IndexParts_MimeParsePeer(benchmark::State& state) {
    MimeParse(state, ManyParts(state.range(0)));
    PerItem(state);
}
// Peer: a copy of the same bytes.
void BM_IndexParts_CopyPeer(benchmark::State& state) {
    Copy(state, ManyParts(state.range(0)));
    PerItem(state);
}

// ParseBuffer over a text body with n inline uuencoded blocks (each becomes
// an attachment part).
void BM_IndexUuencodeBlocks(benchmark::State& state) {
    ParseAndIndex(state, ManyUuencodeBlocks(state.range(0)));
    PerItem(state);
}
void BM_IndexUuencodeBlocks_MimeParsePeer(benchmark::State& state) {
    MimeParse(state, ManyUuencodeBlocks(state.range(0)));
    PerItem(state);
}

// ParseBuffer over n nested messages (the library stops at five).
void BM_IndexNestedMessages(benchmark::State& state) {
    ParseAndIndex(state, NestedMessages(state.range(0)));
    PerItem(state);
}
void BM_IndexNestedMessages_MimeParsePeer(benchmark::State& state) {
    MimeParse(state, NestedMessages(state.range(0)));
    PerItem(state);
}

// ParseBuffer over n nested multiparts (the library stops at its bound).
void BM_IndexNestedMultiparts(benchmark::State& state) {
    ParseAndIndex(state, NestedMultiparts(state.range(0)));
    PerItem(state);
}
void BM_IndexNestedMultiparts_MimeParsePeer(benchmark::State& state) {
    MimeParse(state, NestedMultiparts(state.range(0)));
    PerItem(state);
}

void PartSizes(benchmark::internal::Benchmark* b) {
    for (long n : kParts) b->Arg(n);
}
void LevelSizes(benchmark::internal::Benchmark* b) {
    for (long n : kLevels) b->Arg(n);
}

BENCHMARK(BM_IndexParts)->Apply(PartSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexParts_MimeParsePeer)->Apply(PartSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexParts_CopyPeer)->Apply(PartSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexUuencodeBlocks)->Apply(PartSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexUuencodeBlocks_MimeParsePeer)->Apply(PartSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexNestedMessages)->Apply(LevelSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexNestedMessages_MimeParsePeer)->Apply(LevelSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexNestedMultiparts)->Apply(LevelSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexNestedMultiparts_MimeParsePeer)->Apply(LevelSizes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
