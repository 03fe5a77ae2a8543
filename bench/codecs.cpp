// Throughput of the MIME codecs, each beside a plain copy of the same bytes
// in the same run. Figures are bytes of encoded text per second, for the
// encoders (their output) and for the decoders (their input) alike.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mime/Base64.h"
#include "mime/QuotedPrintable.h"
#include "mime/Uuencode.h"

namespace {

// Input sizes: a mail part, a large attachment.
constexpr long kSizes[] = {64 << 10, 1 << 20, 4 << 20};

std::string randomBytes(std::size_t n) {
    std::mt19937 rng(42);
    std::string s(n, '\0');
    for (char& c : s) {
        c = static_cast<char>(rng());
    }
    return s;
}

// Mail-like text: words of ASCII letters, some Latin-1 letters, lines of 60
// to 80 characters.
std::string mailText(std::size_t n) {
    std::mt19937 rng(7);
    std::string s;
    std::size_t column = 0;
    while (s.size() < n) {
        const std::size_t word = 1 + rng() % 9;
        for (std::size_t i = 0; i < word; ++i) {
            s += rng() % 40 == 0 ? '\xe9' : static_cast<char>('a' + rng() % 26);
        }
        column += word + 1;
        if (column > 60 + rng() % 20) {
            s += "\r\n";
            column = 0;
        } else {
            s += ' ';
        }
    }
    s.resize(n);
    return s;
}

std::string base64Text(std::size_t encodedSize) {
    mime::Base64Encoder encoder;
    encoder.setOutputCrLf(true);
    return encoder.encode(randomBytes(encodedSize / 78 * 57));
}

std::string qpText(const std::string& decoded) {
    mime::QuotedPrintableEncoder encoder;
    encoder.setOutputCrLf(true);
    return encoder.encode(decoded);
}

std::string uuText(std::size_t encodedSize) {
    mime::Uuencode uu;
    uu.setBinaryChars(randomBytes(encodedSize / 62 * 45));
    uu.setFileName("data.bin");
    uu.encode();
    return uu.asciiChars();
}

// The peer of every figure: one memcpy of a buffer of the same size. A copy
// whose destination lies just after its source's offset within a 4 KiB page
// runs many times slower on this machine (4K aliasing: 2.4 GB/s instead of
// 30 for 64 KiB), so the destination is placed half a page away from it.
void copyOf(benchmark::State& state, const std::string& text) {
    std::vector<char> out(text.size() + 4096);
    const auto gap = (reinterpret_cast<std::uintptr_t>(text.data()) -
                      reinterpret_cast<std::uintptr_t>(out.data()) + 2048) &
                     4095;
    char* const dst = out.data() + gap;
    for (auto _ : state) {
        std::memcpy(dst, text.data(), text.size());
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}

// memcpy of a buffer as large as the base64 text
void Copy(benchmark::State& state) {
    copyOf(state, base64Text(state.range(0)));
}

// Base64Decoder::decode, CR LF lines of 76 characters (one-shot, allocating)
void Base64Decode(benchmark::State& state) {
    const std::string text = base64Text(state.range(0));
    mime::Base64Decoder decoder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decoder.decode(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}

// Base64DecodeState::step into a buffer the caller holds
void Base64DecodeStep(benchmark::State& state) {
    const std::string text = base64Text(state.range(0));
    std::vector<char> out(mime::Base64DecodeState::maxStepOutput(text.size()));
    for (auto _ : state) {
        mime::Base64DecodeState st;
        st.init();
        benchmark::DoNotOptimize(st.step(text, out.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}

// Base64Encoder::encode to CR LF lines; bytes counted are those of the output
void Base64Encode(benchmark::State& state) {
    const std::string data = randomBytes(state.range(0) / 78 * 57);
    mime::Base64Encoder encoder;
    encoder.setOutputCrLf(true);
    const std::size_t outSize = encoder.encode(data).size();
    for (auto _ : state) {
        benchmark::DoNotOptimize(encoder.encode(data));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(outSize));
}

// QuotedPrintableDecoder::decode of mail-like text (mostly literal bytes)
void QpDecodeText(benchmark::State& state) {
    const std::string text = qpText(mailText(state.range(0)));
    mime::QuotedPrintableDecoder decoder;
    decoder.setOutputCrLf(true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(decoder.decode(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}

// QuotedPrintableDecodeState::step of mail-like text into a buffer the caller holds
void QpDecodeTextStep(benchmark::State& state) {
    const std::string text = qpText(mailText(state.range(0)));
    mime::QuotedPrintableDecodeState st;
    st.init(true);
    std::vector<char> out(st.maxStepOutput(text.size()));
    for (auto _ : state) {
        st.init(true);
        benchmark::DoNotOptimize(st.step(text, out.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}

// QuotedPrintableDecoder::decode of encoded random bytes ("=XX" and literals at random)
void QpDecodeBinary(benchmark::State& state) {
    const std::string text = qpText(randomBytes(state.range(0) / 3));
    mime::QuotedPrintableDecoder decoder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decoder.decode(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}

// QuotedPrintableEncoder::encode of mail-like text; bytes counted are the output's
void QpEncodeText(benchmark::State& state) {
    const std::string text = mailText(state.range(0));
    mime::QuotedPrintableEncoder encoder;
    const std::size_t outSize = encoder.encode(text).size();
    for (auto _ : state) {
        benchmark::DoNotOptimize(encoder.encode(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(outSize));
}

// Uuencode::decode of a block of full 45-byte lines
void Uudecode(benchmark::State& state) {
    const std::string text = uuText(state.range(0));
    mime::Uuencode uu;
    uu.setAsciiChars(text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(uu.decode());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}

// Uuencode::encode; bytes counted are the output's
void Uuencode(benchmark::State& state) {
    mime::Uuencode uu;
    uu.setBinaryChars(randomBytes(state.range(0) / 62 * 45));
    uu.setFileName("data.bin");
    uu.encode();
    const std::size_t outSize = uu.asciiChars().size();
    for (auto _ : state) {
        benchmark::DoNotOptimize(uu.encode());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(outSize));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (long size : kSizes) {
        b->Arg(size);
    }
}

}  // namespace

BENCHMARK(Copy)->Apply(sizes);
BENCHMARK(Base64Decode)->Apply(sizes);
BENCHMARK(Base64DecodeStep)->Apply(sizes);
BENCHMARK(Base64Encode)->Apply(sizes);
BENCHMARK(QpDecodeText)->Apply(sizes);
BENCHMARK(QpDecodeTextStep)->Apply(sizes);
BENCHMARK(QpDecodeBinary)->Apply(sizes);
BENCHMARK(QpEncodeText)->Apply(sizes);
BENCHMARK(Uudecode)->Apply(sizes);
BENCHMARK(Uuencode)->Apply(sizes);

BENCHMARK_MAIN();
