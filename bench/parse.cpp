// Parsing a mail with the MIME library and walking every node of the tree,
// each figure beside its peers over the same bytes in the same run: reading
// the mail's file into memory and copying its bytes. The size tables show
// the cost per byte staying flat (linear parsing) for large attachments,
// many parts, many header fields, long lines and many encoded words. The
// "tree_bytes" counter is the heap the parsed tree holds, beside the mail's
// size ("mail_bytes").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>

#include "mime/Mime.h"

// The bytes held in the heap now (glibc's count of allocated bytes), so that
// the tree's memory can be told beside the mail's size.
size_t HeapInUse() {
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

namespace {

// A mail of a short text part and base64 attachments of random bytes, about
// `megabytes` MB in all, with CR LF lines of 76 characters.
std::string AttachmentMail(long megabytes) {
    std::mt19937_64 random(42);
    static const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string mail =
        "From: \"Sender\" <sender@example.com>\r\nTo: a@example.org, b@example.org\r\n"
        "Subject: =?utf-8?Q?attachments?=\r\nDate: Sat, 5 Mar 2011 09:07:02 +0900\r\n"
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"=_sep_0123456789\"\r\n\r\n"
        "--=_sep_0123456789\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nSee the "
        "files.\r\n";
    const size_t target = static_cast<size_t>(megabytes) << 20;
    int file = 0;
    while (mail.size() < target) {
        mail += "--=_sep_0123456789\r\nContent-Type: application/octet-stream; name=\"file" +
                std::to_string(file) +
                ".bin\"\r\nContent-Transfer-Encoding: base64\r\n"
                "Content-Disposition: attachment; filename=\"file" +
                std::to_string(file) + ".bin\"\r\n\r\n";
        ++file;
        std::string line(76, 'A');
        for (size_t n = 0; n < (8u << 20) && mail.size() < target; n += 76) {
            for (char& c : line) {
                c = kAlphabet[random() & 63];
            }
            mail += line;
            mail += "\r\n";
        }
    }
    mail += "--=_sep_0123456789--\r\n";
    return mail;
}

std::string ManyParts(long n) {
    std::string mail = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
    for (long i = 0; i < n; ++i) {
        mail += "--b\r\nContent-Type: text/plain\r\n\r\npart " + std::to_string(i) + "\r\n";
    }
    return mail + "--b--\r\n";
}

std::string ManyFields(long n) {
    std::string mail;
    for (long i = 0; i < n; ++i) {
        mail += "X-Field-" + std::to_string(i) + ": value " + std::to_string(i) + "\r\n";
    }
    return mail + "\r\nbody\r\n";
}

std::string LongLine(long n) {
    return "Subject: " + std::string(static_cast<size_t>(n), 'x') +
           "\r\nTo: " + std::string(static_cast<size_t>(n), 'y') + "@example.com\r\n\r\n" +
           std::string(static_cast<size_t>(n), 'z');
}

std::string ManyEncodedWords(long n) {
    std::string subject = "Subject:";
    for (long i = 0; i < n; ++i) {
        subject += " =?utf-8?B?SGVsbG8=?=";
    }
    return subject + "\r\n\r\nbody";
}

size_t g_sink = 0;

void WalkFieldBody(const mime::FieldBody& body) {
    g_sink += body.getString().size();
    if (const auto* t = mime::node_cast<mime::ParameterizedFieldBody>(&body)) {
        for (int i = 0; i < t->numParameters(); ++i) {
            g_sink += t->parameterAt(i).value().size();
        }
    } else if (const auto* text = mime::node_cast<mime::Text>(&body)) {
        for (int i = 0; i < text->numEncodedWords(); ++i) {
            g_sink += text->encodedWordAt(i).decodedText().size();
        }
    } else if (const auto* list = mime::node_cast<mime::AddressList>(&body)) {
        for (int i = 0; i < list->numAddresses(); ++i) {
            g_sink += list->addressAt(i).getString().size();
        }
    } else if (const auto* mailboxes = mime::node_cast<mime::MailboxList>(&body)) {
        for (int i = 0; i < mailboxes->numMailboxes(); ++i) {
            g_sink += mailboxes->mailboxAt(i).localPart().size();
        }
    }
}

void Walk(const mime::Entity& entity) {
    const mime::Headers& headers = entity.headers();
    for (int i = 0; i < headers.numFields(); ++i) {
        WalkFieldBody(headers.fieldAt(i).fieldBody());
    }
    const mime::Body& body = entity.body();
    g_sink += body.getString().size();
    for (int i = 0; i < body.numBodyParts(); ++i) {
        Walk(body.bodyPartAt(i));
    }
    if (body.message()) {
        Walk(*body.message());
    }
}

// Parse and walk of the mail held in `content` (shared, not copied).
void ParseAndWalk(benchmark::State& state, const std::shared_ptr<const std::string>& content) {
    size_t treeBytes = 0;
    for (auto _ : state) {
        size_t before = HeapInUse();
        mime::Message message(content);
        message.parse();
        treeBytes = HeapInUse() - before;
        Walk(message);
        benchmark::DoNotOptimize(g_sink);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content->size()));
    state.counters["mail_bytes"] = static_cast<double>(content->size());
    state.counters["tree_bytes"] = static_cast<double>(treeBytes);
}

std::shared_ptr<const std::string> Cached(std::string (*make)(long), long n) {
    static std::string made;
    static std::shared_ptr<const std::string> content;
    static std::string (*lastMake)(long) = nullptr;
    static long lastN = -1;
    if (make != lastMake || n != lastN) {
        content = std::make_shared<const std::string>(make(n));
        lastMake = make;
        lastN = n;
    }
    return content;
}

// --- Large attachment mail: parse + walk beside reading and copying it ---

void BM_ParseWalk_AttachmentMail(benchmark::State& state) {
    ParseAndWalk(state, Cached(AttachmentMail, state.range(0)));
}

// Peer: reading the same mail from its file (from the page cache) into memory.
void BM_ReadFile_AttachmentMail(benchmark::State& state) {
    auto content = Cached(AttachmentMail, state.range(0));
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                       "/pellori_bench_parse.eml";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(content->data(), 1, content->size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        std::string bytes;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            bytes.resize(content->size());
            size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            bytes.resize(got);
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content->size()));
}

// Peer: copying the same bytes in memory.
void BM_Copy_AttachmentMail(benchmark::State& state) {
    auto content = Cached(AttachmentMail, state.range(0));
    std::string copy(content->size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), content->data(), content->size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content->size()));
}

BENCHMARK(BM_ParseWalk_AttachmentMail)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile_AttachmentMail)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy_AttachmentMail)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);

// --- Linearity: the same bytes per second across each size table ---

void BM_ParseWalk_ManyParts(benchmark::State& state) {
    ParseAndWalk(state, Cached(ManyParts, state.range(0)));
}
void BM_ParseWalk_ManyFields(benchmark::State& state) {
    ParseAndWalk(state, Cached(ManyFields, state.range(0)));
}
void BM_ParseWalk_LongLine(benchmark::State& state) {
    ParseAndWalk(state, Cached(LongLine, state.range(0)));
}
void BM_ParseWalk_ManyEncodedWords(benchmark::State& state) {
    ParseAndWalk(state, Cached(ManyEncodedWords, state.range(0)));
}

BENCHMARK(BM_ParseWalk_ManyParts)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWalk_ManyFields)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWalk_LongLine)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWalk_ManyEncodedWords)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
