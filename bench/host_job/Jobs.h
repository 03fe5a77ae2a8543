// The work each row of the table times, one function per engine. Each runs
// in a process of its own (see HostJob.cpp), so that its peak RSS is its own.
#ifndef PELLORI_BENCH_HOST_JOB_JOBS_H
#define PELLORI_BENCH_HOST_JOB_JOBS_H

#include <cstdint>
#include <string>
#include <vector>

#include "Corpus.h"

namespace hostjob {

// A file the job wrote, and its size: what the write limit writes again.
struct Output {
    std::string path;
    uint64_t size = 0;
};

struct JobResult {
    double seconds = 0;
    uint64_t parts = 0;  // files written (parts, or saved mails)
    uint64_t mails = 0;  // messages seen, nested ones included
    double saveSeconds = 0;  // of that, the saves (the cases that save)
    bool ok = true;
    std::string error;
};

// The host's job through the library's table: load the library, create the
// object, and per mail Open, every subject and From name (every getter of
// every message and part for Work::ScanEvery), every attachment and text
// body written to `out`, Close. When `record` is given, every file
// written is listed there with its size (outside the timing).
JobResult RunPellori(const Case& c, const std::vector<std::string>& files, const std::string& out,
                     const std::string& library, std::vector<Output>* record);

// The limits: reading each mail file whole; writing the bytes the library
// wrote, to the same names.
JobResult RunRead(const std::vector<std::string>& files);
// Not a limit but what the library must do instead of the whole read: each
// mail read in 4096-byte blocks, appended to memory reserved to its size.
JobResult RunReadBlocks(const std::vector<std::string>& files);
JobResult RunWrite(const std::vector<Output>& outputs);

// The floors (Floors.cpp): the least the library's required behaviour costs,
// beside the limits. The files of a job as the library must open, read and
// create them (share locks, 4096-byte reads); an inline uuencoded file turned
// into a base64 part of the rebuilt mail and its file and text written; a
// save of the bytes the library saved (a copy at `savedCopy`) built once,
// read back for its boundary and written new, to the target itself or, with
// `replace`, beside it and renamed over it.
JobResult RunFilesFloor(const std::vector<std::string>& files, const std::vector<Output>& outputs);
JobResult RunUuencodeFloor(const std::vector<std::string>& files, const std::string& out);
JobResult RunSaveFloor(const std::string& savedCopy, const std::string& out, bool replace);

// The library loaded and one object created and released: what the process
// holds before any mail.
JobResult RunLoaded(const std::string& library);

// The peer: GMime parses each mail from memory and decodes every leaf, to
// files in `out` when `write`, else to a null stream.
bool HaveGmime();
JobResult RunGmime(const Case& c, const std::vector<std::string>& files, const std::string& out,
                   bool write);

// Reads a whole file into `bytes`; false when it cannot.
bool ReadWhole(const std::string& path, std::string& bytes);

// Reads an open file to its end in 4096-byte reads, as the library reads a
// mail, into `bytes` (made room for `size` bytes first); false on a read error.
bool ReadInBlocks(int fd, size_t size, std::string& bytes);

// Asks for large pages for memory a whole mail is read into, as the library
// does: the limit and the peer read into memory prepared the same way.
void AdviseLargeBuffer(void* buffer, size_t size);

}  // namespace hostjob

#endif
