// The host's whole job, timed beside GMime and the limits in the same run.
//
// For every case of the corpus each engine runs in a fresh process of its
// own (this program again, with --child), several times; the table shows
// the fastest run and that process's peak RSS. The engines: reading each
// mail file; writing the bytes the library wrote (the same files, one write
// each); GMime parsing and decoding every leaf, without and with writing it;
// and the library doing the host's job through its table. The limit is read
// plus write. Beside it, not part of it, each mail read in 4096-byte blocks
// as the library must read a mail file: what that costs over the whole read
// is part of every figure of the library. The RSS bound is the mail plus the largest file written, the
// least a job that holds the mail can keep; the processes' own size (some
// MB) comes on top.
//
// Below them the floors (Floors.cpp): the same files opened, read and made
// with the calls and share locks the library must make; for the inline
// uuencode case also the conversion the tree must hold (uudecode, base64 into
// the rebuilt text) with the memory that keeps; for the saves the saved bytes
// built once, read back for their boundary and written new (and, beside it,
// to a file renamed over the target). The library's figure over its floor
// (column "x floor") is what its own work adds.
//
// Usage: host_job [--cases name,name,...] [--reps N]
// The corpus and the written files go to PELLORI_BENCH_FOLDER, else to
// /dev/shm (memory-backed, so the disk does not set the pace).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Corpus.h"
#include "Jobs.h"

namespace fs = std::filesystem;
using namespace hostjob;

namespace {

struct Run {
    JobResult job;
    double rssMb = 0;
};

std::string Folder() {
    const char* folder = std::getenv("PELLORI_BENCH_FOLDER");
    std::string base = folder != nullptr && *folder ? folder : "/dev/shm";
    if (!fs::is_directory(base)) {
        std::fprintf(stderr, "host_job: %s is missing; using the temporary folder\n", base.c_str());
        base = fs::temp_directory_path().string();
    }
    return base + "/pellori-host-job";
}

std::string Library() {
    const char* library = std::getenv("PELLORI_LIBRARY");
    return library != nullptr && *library ? library : PELLORI_BENCH_LIBRARY;
}

void SaveManifest(const std::string& path, const std::vector<Output>& outputs) {
    std::ofstream out(path, std::ios::trunc);
    for (const Output& o : outputs)
        out << o.size << ' ' << o.path << '\n';
}

std::vector<Output> LoadManifest(const std::string& path) {
    std::vector<Output> outputs;
    std::ifstream in(path);
    Output o;
    while (in >> o.size && std::getline(in >> std::ws, o.path))
        outputs.push_back(o);
    return outputs;
}

const Case& FindCase(const std::string& name) {
    for (const Case& c : Cases())
        if (c.name == name)
            return c;
    std::fprintf(stderr, "host_job: no case %s\n", name.c_str());
    std::exit(2);
}

// The process's own peak RSS. Not the rusage of wait4: its maximum survives
// exec, so a child would report the parent's size when that was larger.
double PeakRssMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// --child ENGINE CASE CORPUS OUT MANIFEST: one timed job, its result on stdout.
int Child(char** argv) {
    const std::string engine = argv[0];
    const Case& c = FindCase(argv[1]);
    const std::vector<std::string> files = CorpusFiles(argv[2]);
    const std::string out = argv[3];
    const std::string manifest = argv[4];
    JobResult result;
    if (engine == "pellori") {
        result = RunPellori(c, files, out, Library(), nullptr);
    } else if (engine == "record") {
        std::vector<Output> outputs;
        result = RunPellori(c, files, out, Library(), &outputs);
        SaveManifest(manifest, outputs);
    } else if (engine == "idle") {
        // Nothing: the peak RSS of a process of this program that does no job.
    } else if (engine == "read") {
        result = RunRead(files);
    } else if (engine == "read-blocks") {
        result = RunReadBlocks(files);
    } else if (engine == "write") {
        result = RunWrite(LoadManifest(manifest));
    } else if (engine == "files-floor") {
        result = RunFilesFloor(files, LoadManifest(manifest));
    } else if (engine == "uu-floor") {
        result = RunUuencodeFloor(files, out);
    } else if (engine == "save-floor" || engine == "save-floor-replace") {
        result = RunSaveFloor(manifest + ".saved", out, engine == "save-floor-replace");
    } else if (engine == "loaded") {
        result = RunLoaded(Library());
    } else if (engine == "gmime") {
        result = RunGmime(c, files, out, false);
    } else {
        result = RunGmime(c, files, out, true);
    }
    std::printf("%.9f %.3f %llu %llu %.9f %d %s\n", result.seconds, PeakRssMb(),
                static_cast<unsigned long long>(result.parts),
                static_cast<unsigned long long>(result.mails), result.saveSeconds,
                result.ok ? 1 : 0,
                result.error.c_str());
    return 0;
}

Run Spawn(const std::string& engine, const Case& c, const std::string& corpus,
          const std::string& out, const std::string& manifest) {
    fs::remove_all(out);
    fs::create_directories(out);
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        std::exit(3);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFd[1], 1);
        ::close(pipeFd[0]);
        ::close(pipeFd[1]);
        const char* args[] = {"host_job",       "--child",        engine.c_str(),
                              c.name.c_str(),   corpus.c_str(),   out.c_str(),
                              manifest.c_str(), nullptr};
        ::execv("/proc/self/exe", const_cast<char**>(args));
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFd[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(pipeFd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Run run;
    std::istringstream in(text);
    unsigned long long parts = 0, mails = 0;
    int ok = 0;
    if (!(in >> run.job.seconds >> run.rssMb >> parts >> mails >> run.job.saveSeconds >> ok) || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        run.job.ok = false;
        run.job.error = "the child failed (status " + std::to_string(status) + ")";
        return run;
    }
    run.job.parts = parts;
    run.job.mails = mails;
    run.job.ok = ok != 0;
    std::getline(in >> std::ws, run.job.error);
    return run;
}

Run Best(int reps, const std::string& engine, const Case& c, const std::string& corpus,
         const std::string& out, const std::string& manifest) {
    Run best;
    for (int i = 0; i < reps; ++i) {
        Run run = Spawn(engine, c, corpus, out, manifest);
        if (!run.job.ok)
            return run;
        if (i == 0 || run.job.seconds < best.job.seconds)
            best = run;
    }
    return best;
}

void Row(const std::string& title, const std::string& engine, const Run& run, double mb,
         size_t files, double peer, double limit, bool showFiles, double rssBound = 0,
         double floor = 0) {
    if (!run.job.ok) {
        std::printf("| %s | %s | failed: %s | | | | | | | | |\n", title.c_str(), engine.c_str(),
                    run.job.error.c_str());
        return;
    }
    const double s = run.job.seconds;
    // Below 10 ms with three decimals: the saves take a fraction of one.
    std::printf("| %s | %s | %.*f | %.0f | %.0f | %.1f | ", title.c_str(), engine.c_str(),
                s < 0.01 ? 3 : 1, s * 1e3, mb / s, static_cast<double>(files) / s, run.rssMb);
    if (showFiles)
        std::printf("%llu / %llu", static_cast<unsigned long long>(run.job.parts),
                    static_cast<unsigned long long>(run.job.mails));
    std::printf(" | ");
    if (peer > 0)
        std::printf("%.2f", s / peer);
    std::printf(" | ");
    if (limit > 0)
        std::printf("%.2f", s / limit);
    std::printf(" | ");
    if (rssBound > 0)
        std::printf("%.2f", run.rssMb / rssBound);
    std::printf(" | ");
    if (floor > 0)
        std::printf("%.2f", s / floor);
    std::printf(" |\n");
    std::fflush(stdout);
}

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> names;
    std::stringstream in(list);
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty())
            names.push_back(name);
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 7 && std::string(argv[1]) == "--child")
        return Child(argv + 2);
    std::vector<std::string> names;
    int reps = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--cases")
            names = Split(argv[i + 1]);
        else if (option == "--reps")
            reps = std::max(1, std::atoi(argv[i + 1]));
    }
    const std::string root = Folder();
    const std::string out = root + "/out";
    std::printf("host_job: library %s, folder %s, fastest of %d runs per row\n", Library().c_str(),
                root.c_str(), reps);
    if (!HaveGmime())
        std::printf("host_job: built without GMime (libgmime-3.0-dev): the peer rows are skipped\n");
    {
        const std::string none = root + "/none";
        fs::create_directories(none);
        const Run idle = Spawn("idle", Cases().front(), none, out, none + ".manifest");
        std::printf("host_job: a process of this program that does no job peaks at %.1f MB RSS; "
                    "the RSS bound (mail + largest file written) does not include it\n",
                    idle.rssMb);
        const Run loaded = Spawn("loaded", Cases().front(), none, out, none + ".manifest");
        if (loaded.job.ok)
            std::printf("host_job: with the library loaded and one object created and released "
                        "it peaks at %.1f MB RSS\n",
                        loaded.rssMb);
    }
    std::printf(
        "\n| case | engine | ms | MB/s | mails/s | peak RSS MB | files / messages | x GMime+write | "
        "x limit | x RSS bound | x floor |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Case& c : Cases()) {
        if (!names.empty() && std::find(names.begin(), names.end(), c.name) == names.end())
            continue;
        const std::string corpus = root + "/corpus/" + c.name;
        const std::vector<std::string> files = MakeCorpus(c, corpus);
        uintmax_t bytes = 0, largestMail = 0;
        for (const std::string& file : files) {
            bytes += fs::file_size(file);
            largestMail = std::max(largestMail, fs::file_size(file));
        }
        const double mb = static_cast<double>(bytes) / 1e6;
        const std::string manifest = root + "/" + c.name + ".manifest";
        const Run record = Spawn("record", c, corpus, out, manifest);
        if (!record.job.ok) {
            Row(c.name, "pellori", record, mb, files.size(), 0, 0, true);
            continue;
        }
        // The saved mail outlives the output folder: the save floors write it again.
        if (!Scans(c.work)) {
            std::error_code ignored;
            fs::copy_file(out + "/saved.eml", manifest + ".saved",
                          fs::copy_options::overwrite_existing, ignored);
        }
        uint64_t largestOut = 0, written = 0;
        for (const Output& o : LoadManifest(manifest)) {
            largestOut = std::max(largestOut, o.size);
            written += o.size;
        }
        const Run read = Best(reps, "read", c, corpus, out, manifest);
        const Run readBlocks = Best(reps, "read-blocks", c, corpus, out, manifest);
        const Run write = Best(reps, "write", c, corpus, out, manifest);
        const double limit = read.job.ok && write.job.ok ? read.job.seconds + write.job.seconds : 0;
        Run gmime, gmimeWrite;
        if (HaveGmime()) {
            gmime = Best(reps, "gmime", c, corpus, out, manifest);
            gmimeWrite = Best(reps, "gmime-write", c, corpus, out, manifest);
        }
        // The floors. The uuencode floor handles the one block of its case.
        const bool uuFloor = c.name == "uu5";
        Run filesFloor, conversionFloor, saveFloor, saveFloorReplace;
        if (Scans(c.work)) {
            filesFloor = Best(reps, "files-floor", c, corpus, out, manifest);
            if (uuFloor)
                conversionFloor = Best(reps, "uu-floor", c, corpus, out, manifest);
        } else {
            saveFloor = Best(reps, "save-floor", c, corpus, out, manifest);
            saveFloorReplace = Best(reps, "save-floor-replace", c, corpus, out, manifest);
        }
        const Run pellori = Best(reps, "pellori", c, corpus, out, manifest);
        const double peer = HaveGmime() && gmimeWrite.job.ok ? gmimeWrite.job.seconds : 0;
        const std::string title = c.title + " (" + std::to_string(bytes / 1000000) + " MB in, " +
                                  std::to_string(written / 1000000) + " MB out)";
        Row(title, "read (limit)", read, mb, files.size(), 0, 0, false);
        Row(title, "write decoded (limit)", write, mb, files.size(), 0, 0, false);
        Run sum = read;
        sum.job.seconds = limit;
        sum.rssMb = std::max(read.rssMb, write.rssMb);
        Row(title, "read + write (limit)", sum, mb, files.size(), 0, 0, false);
        // Beside the limit, not part of it: the reads the library must make.
        Row(title, "read in 4096-byte blocks (as Open reads)", readBlocks, mb, files.size(), 0,
            limit, false);
        if (HaveGmime()) {
            Row(title, "GMime parse+decode", gmime, mb, files.size(), 0, limit, true);
            Row(title, "GMime parse+decode+write", gmimeWrite, mb, files.size(), 0, limit, true);
        }
        // The least a host job can hold: the mail and the largest file it writes.
        const double rssBound = static_cast<double>(largestMail + largestOut) / 1048576.0;
        double floor = 0;
        if (Scans(c.work)) {
            Row(title, "files opened, read, created as required (floor)", filesFloor, mb,
                files.size(), peer, limit, true);
            floor = filesFloor.job.ok ? filesFloor.job.seconds : 0;
            if (uuFloor) {
                Row(title, "same + uudecode, base64 into the rebuilt text, all held (floor)",
                    conversionFloor, mb, files.size(), peer, limit, true, rssBound);
                floor = conversionFloor.job.ok ? conversionFloor.job.seconds : 0;
            }
        }
        if (!Scans(c.work)) {
            // The save alone beside the write of the saved bytes (the write
            // limit writes exactly them).
            const auto save = [](Run run) {
                run.job.seconds = run.job.saveSeconds;
                return run;
            };
            if (HaveGmime())
                Row(title, "GMime save alone", save(gmimeWrite), mb, files.size(), 0,
                    write.job.seconds, false);
            Row(title, "save floor: built, read back, written new (x limit: to the write)",
                saveFloor, mb, files.size(), 0, write.job.seconds, false);
            Row(title, "save floor: same, beside the target and renamed over it", saveFloorReplace,
                mb, files.size(), 0, write.job.seconds, false);
            Row(title, "Pellori SaveAs alone (x limit: to the write; x floor: to a new target's)",
                save(pellori), mb, files.size(), HaveGmime() ? gmimeWrite.job.saveSeconds : 0,
                write.job.seconds, false, 0, saveFloor.job.ok ? saveFloor.job.seconds : 0);
        }
        Row(title, "Pellori host job", pellori, mb, files.size(), peer, limit, true, rssBound,
            floor);
    }
    fs::remove_all(out);
    return 0;
}
