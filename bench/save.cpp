// Saving with attachment edits, each beside its peer in the same run: the
// parse and save of the same mail without edits. What a figure adds over its
// peer is the cost of the edits; per_item is the time per attachment.
//
// Removals are carried out in one walk of the mail and one pass over each
// body, and a replacement finds its part through indexes of where parts
// stand and of their names, so the cost per attachment of every row stays
// flat across the size table (every other attachment removed is the case
// where a removal at a time moved the parts after it).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "message/edge/InterfaceEdge.h"
#include "message/frame/CMimeMessage.h"
#include "mime/Base64.h"
#include "platform/Platform.h"

namespace {

// Attachments per mail.
constexpr long kAttachments[] = {100, 1000, 4000, 50000};

// Built piece by piece: GCC 12 at -O2 warns about the one-expression form.
std::string Name(long i) {
    std::string name = "f";
    name += std::to_string(i);
    name += ".bin";
    return name;
}

// The name as a UTF-8 encoded word: found by the comparison that reads
// words in their charsets, not by the plain one.
std::string EncodedName(long i) {
    return "=?utf-8?B?" + std::string(mime::base64OneLine(Name(i))) + "?=";
}

// multipart/mixed with a text part and n small base64 attachments, named
// plainly or in encoded words.
std::string ManyAttachments(long n, bool encodedNames = false) {
    std::string mail =
        "From: a@example.com\r\nSubject: many attachments\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"sep\"\r\n\r\n"
        "--sep\r\nContent-Type: text/plain\r\n\r\nThe text.\r\n";
    for (long i = 0; i < n; ++i) {
        const std::string name = encodedNames ? EncodedName(i) : Name(i);
        mail += "--sep\r\nContent-Type: application/octet-stream; name=\"" + name +
                "\"\r\nContent-Disposition: attachment; filename=\"" + name +
                "\"\r\nContent-Transfer-Encoding: base64\r\n\r\nAAECAwQFBgcICQoLDA0ODw==\r\n";
    }
    return mail + "--sep--\r\n";
}

struct Release {
    void operator()(CMimeMessage* obj) const { obj->Release(); }
};

enum class Edit { None, RemoveAll, RemoveEveryOther, ReplaceAll, ReplaceAllEncoded };

void ParseEditSave(benchmark::State& state, Edit edit) {
    const long n = state.range(0);
    const std::string mail = ManyAttachments(n, edit == Edit::ReplaceAllEncoded);
    std::u16string path = platform::TempFolder() + u"pellori-bench-save.eml";
    std::unique_ptr<CMimeMessage, Release> obj(CMimeMessage::Create());
    for (auto _ : state) {
        obj->SetBuffer(mail.data(), static_cast<PELLORI_DWORD>(mail.size()));
        obj->ParseBuffer();
        for (long i = 0; i < n; ++i) {
            if (edit == Edit::RemoveAll || (edit == Edit::RemoveEveryOther && i % 2 == 0)) {
                obj->DeleteAttachment(static_cast<PELLORI_DWORD>(i), 0);
            } else if (edit == Edit::ReplaceAll || edit == Edit::ReplaceAllEncoded) {
                const std::string narrow = Name(i);
                const std::u16string name(narrow.begin(), narrow.end());
                obj->ReplaceAttachmentData(static_cast<int32_t>(i), "clean", 5, ToHostText(name),
                                           0);
            }
        }
        benchmark::DoNotOptimize(obj->SaveAs(ToHostText(path)));
        obj->Close();
    }
    platform::DeleteFile(path);
    state.counters["per_item"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// Every attachment scheduled for removal, then the save.
void BM_SaveRemovingAll(benchmark::State& state) {
    ParseEditSave(state, Edit::RemoveAll);
}
// Every other attachment scheduled for removal, then the save.
void BM_SaveRemovingEveryOther(benchmark::State& state) {
    ParseEditSave(state, Edit::RemoveEveryOther);
}
// Every attachment replaced by name, then the save.
void BM_SaveReplacingAll(benchmark::State& state) {
    ParseEditSave(state, Edit::ReplaceAll);
}
// The same where every name is an encoded word, which the index of names
// files under its readings.
void BM_SaveReplacingAllEncodedNames(benchmark::State& state) {
    ParseEditSave(state, Edit::ReplaceAllEncoded);
}
// Peer: the parse and the save of the same mail without edits.
void BM_SaveUnchangedPeer(benchmark::State& state) {
    ParseEditSave(state, Edit::None);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (const long n : kAttachments) b->Arg(n);
}

}  // namespace

BENCHMARK(BM_SaveRemovingAll)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRemovingEveryOther)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveReplacingAll)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveReplacingAllEncodedNames)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveUnchangedPeer)->Apply(Sizes)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
