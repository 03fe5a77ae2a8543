// Writing a large base64 attachment to a file with GetAttachmentFile, beside
// its peers in the same run: the library's Base64 decoding of the same bytes
// alone, with nothing written, and the write of the decoded bytes alone. Figures are bytes of decoded output per
// second. The file goes to the folder PELLORI_BENCH_FOLDER names (a
// memory-backed one, so that the disk does not set the pace), else to the
// system's temporary folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "foundation/Text.h"
#include "message/frame/CMimeMessage.h"
#include "mime/Base64.h"
#include "platform/Platform.h"

namespace {

// Sizes of the attachment as the mail carries it (base64 text), in MB.
constexpr long kSizes[] = {1, 10, 50};

// Random bytes in base64 lines of 76 characters ended by CR LF.
std::string Base64Text(size_t encodedSize) {
    std::mt19937_64 random(42);
    std::string bytes(encodedSize / 78 * 57, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    mime::Base64Encoder encoder;
    encoder.setOutputCrLf(true);
    return encoder.encode(bytes);
}

std::string AttachmentMail(const std::string& base64) {
    return "From: sender@example.com\r\nSubject: a large attachment\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"=_sep_0123456789\"\r\n\r\n"
           "--=_sep_0123456789\r\nContent-Type: text/plain\r\n\r\nSee the file.\r\n"
           "--=_sep_0123456789\r\nContent-Type: application/octet-stream; name=\"big.bin\"\r\n"
           "Content-Disposition: attachment; filename=\"big.bin\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           base64 + "--=_sep_0123456789--\r\n";
}

std::u16string OutputFolder() {
    if (const char* folder = std::getenv("PELLORI_BENCH_FOLDER"); folder != nullptr && *folder) {
        std::u16string path = foundation::Utf8ToUtf16(folder);
        if (path.back() != platform::PathSeparator())
            path.push_back(platform::PathSeparator());
        return path;
    }
    return platform::TempFolder();
}

struct ReleaseObject {
    void operator()(CMimeMessage* obj) const { obj->Release(); }
};

// GetAttachmentFile: decoding and the write to the file, the file replaced
// at every call as a scanner's working file is.
void BM_GetAttachmentFile(benchmark::State& state) {
    const std::string base64 = Base64Text(static_cast<size_t>(state.range(0)) * 1000000);
    const std::string mail = AttachmentMail(base64);
    std::unique_ptr<CMimeMessage, ReleaseObject> obj(CMimeMessage::Create());
    IMimeMessage& table = *obj;
    if (table.SetBuffer(mail.data(), static_cast<PELLORI_DWORD>(mail.size())) != 0 ||
        table.ParseBuffer() != 0 || table.GetAttachmentCount(0) != 1) {
        state.SkipWithError("the mail did not parse into one attachment");
        return;
    }
    const std::u16string path = OutputFolder() + u"pellori-bench-extraction.bin";
    const auto* szPath = reinterpret_cast<const PELLORI_WCHAR*>(path.c_str());
    const size_t decoded = mime::Base64Decoder().decode(base64).size();
    for (auto _ : state) {
        if (table.GetAttachmentFile(0, szPath, PELLORI_DWORD{0}) != 0) {
            state.SkipWithError("GetAttachmentFile failed");
            break;
        }
    }
    platform::DeleteFile(path);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(decoded));
}
BENCHMARK(BM_GetAttachmentFile)
    ->ArgsProduct({{std::begin(kSizes), std::end(kSizes)}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The peer: the same base64 text decoded by the library, nothing written.
void BM_Base64DecodeAlone(benchmark::State& state) {
    const std::string base64 = Base64Text(static_cast<size_t>(state.range(0)) * 1000000);
    size_t decoded = 0;
    for (auto _ : state) {
        mime::String bytes = mime::Base64Decoder().decode(base64);
        decoded = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(decoded));
}
BENCHMARK(BM_Base64DecodeAlone)
    ->ArgsProduct({{std::begin(kSizes), std::end(kSizes)}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same decoding in the pieces GetAttachmentFile uses, nothing written:
// the part of its time that is decoding, the rest being the file.
void BM_Base64DecodeInPieces(benchmark::State& state) {
    const std::string base64 = Base64Text(static_cast<size_t>(state.range(0)) * 1000000);
    constexpr size_t kPiece = 256 * 1024;
    std::string buffer(mime::Base64DecodeState::maxStepOutput(kPiece), '\0');
    size_t decoded = 0;
    for (auto _ : state) {
        mime::Base64DecodeState decoder;
        decoder.init();
        decoded = 0;
        for (size_t at = 0; at < base64.size(); at += kPiece) {
            decoded += decoder.step(std::string_view(base64).substr(at, kPiece), buffer.data());
            benchmark::DoNotOptimize(buffer.data());
        }
        decoder.finish();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(decoded));
}
BENCHMARK(BM_Base64DecodeInPieces)
    ->ArgsProduct({{std::begin(kSizes), std::end(kSizes)}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The other peer: the decoded bytes written to a file of the same folder in
// the same pieces, the file replaced at every call, no decoding. Extraction
// can come no closer than decoding plus this.
void BM_WriteAlone(benchmark::State& state) {
    const std::string bytes =
        mime::Base64Decoder().decode(Base64Text(static_cast<size_t>(state.range(0)) * 1000000));
    const std::u16string path = OutputFolder() + u"pellori-bench-write.bin";
    constexpr size_t kPiece = 192 * 1024;
    for (auto _ : state) {
        platform::File file;
        if (file.Open(path, platform::Access::Write, platform::kShareRead,
                      platform::Disposition::CreateAlways) != 0) {
            state.SkipWithError("cannot create the file");
            break;
        }
        for (size_t at = 0; at < bytes.size(); at += kPiece) {
            const size_t n = std::min(kPiece, bytes.size() - at);
            if (file.WriteAll(bytes.data() + at, n) != 0) {
                state.SkipWithError("write failed");
                break;
            }
        }
    }
    platform::DeleteFile(path);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_WriteAlone)
    ->ArgsProduct({{std::begin(kSizes), std::end(kSizes)}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
