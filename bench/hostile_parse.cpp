// Parsing mails built to make a parser slow, each at two sizes so that the
// cost per byte can be compared across a table (linear parsing keeps it
// flat), beside copying the same bytes in the same run:
// - a Content-Type value of many \" pairs (each quote once looked for its
//   closing quote to the end of the field);
// - a Content-Type with many boundary parameters (each candidate was once
//   compared with every earlier one);
// - many multipart Content-Type fields over a body of one long run of '-'
//   (each field's boundary once scanned the whole body).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "mime/Mime.h"

namespace {

const char kHead[] =
    "From: a@b.example\r\nTo: c@d.example\r\nSubject: slow\r\nMIME-Version: 1.0\r\n";

std::string QuotePairs(long n) {
    std::string mail = kHead;
    mail += "Content-Type: text/plain; name=";
    for (long i = 0; i < n; ++i) {
        mail += "\\\"";
    }
    return mail + "\r\n\r\nbody\r\n";
}

std::string BoundaryParameters(long n) {
    std::string mail = kHead;
    mail += "Content-Type: multipart/mixed";
    for (long i = 0; i < n; ++i) {
        mail += "; boundary=b" + std::to_string(i);
    }
    return mail + "\r\n\r\n--b0\r\n\r\none\r\n--b0--\r\n";
}

// `n` multipart Content-Type fields, each with its own boundary, and a body
// of 128 dashes per field on one line.
std::string MultipartFields(long n) {
    std::string mail = kHead;
    for (long i = 0; i < n; ++i) {
        mail += "Content-Type: multipart/mixed; boundary=\"f" + std::to_string(i) + "\"\r\n";
    }
    mail += "\r\n";
    mail += std::string(static_cast<size_t>(n) * 128, '-');
    return mail + "\r\n";
}

size_t g_sink = 0;

void Parse(benchmark::State& state, std::string (*make)(long)) {
    auto content = std::make_shared<const std::string>(make(state.range(0)));
    for (auto _ : state) {
        mime::Message message(content);
        message.parse();
        g_sink += static_cast<size_t>(message.body().numBodyParts());
        benchmark::DoNotOptimize(g_sink);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content->size()));
    state.counters["mail_bytes"] = static_cast<double>(content->size());
}

// Peer: copying the same bytes in memory.
void Copy(benchmark::State& state, std::string (*make)(long)) {
    std::string content = make(state.range(0));
    std::string copy(content.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), content.data(), content.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
}

void BM_Parse_QuotePairs(benchmark::State& state) {
    Parse(state, QuotePairs);
}
void BM_Copy_QuotePairs(benchmark::State& state) {
    Copy(state, QuotePairs);
}
void BM_Parse_BoundaryParameters(benchmark::State& state) {
    Parse(state, BoundaryParameters);
}
void BM_Copy_BoundaryParameters(benchmark::State& state) {
    Copy(state, BoundaryParameters);
}
void BM_Parse_MultipartFields(benchmark::State& state) {
    Parse(state, MultipartFields);
}
void BM_Copy_MultipartFields(benchmark::State& state) {
    Copy(state, MultipartFields);
}

BENCHMARK(BM_Parse_QuotePairs)->Arg(20000)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy_QuotePairs)->Arg(20000)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_BoundaryParameters)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy_BoundaryParameters)->Arg(5000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_MultipartFields)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy_MultipartFields)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
