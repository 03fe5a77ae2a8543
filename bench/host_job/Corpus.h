// The corpus of the host job: one folder of mail files per case, made the
// same way on every run (fixed seeds), so that figures of two runs compare.
#ifndef PELLORI_BENCH_HOST_JOB_CORPUS_H
#define PELLORI_BENCH_HOST_JOB_CORPUS_H

#include <string>
#include <vector>

namespace hostjob {

// What the host does with the mails of a case.
enum class Work {
    Scan,         // open, subjects and From names, every part written, close
    ScanEvery,    // the same with every getter of every message and part
    SaveRemoved,  // open, remove every attachment, save, close
    SaveReplaced  // open, replace every attachment's content, save, close
};

struct Case {
    std::string name;   // short name, also the folder's name
    std::string title;  // what the table calls it
    Work work = Work::Scan;
};

// Whether the work writes the parts (and saves nothing).
inline bool Scans(Work work) { return work == Work::Scan || work == Work::ScanEvery; }

// The cases in the order the table shows them.
const std::vector<Case>& Cases();

// Writes the mails of `c` into `folder` (made if missing) unless they are
// there already, and returns their paths in the order the host takes them.
std::vector<std::string> MakeCorpus(const Case& c, const std::string& folder);

// The paths of a case's mails as MakeCorpus left them.
std::vector<std::string> CorpusFiles(const std::string& folder);

// The text a replaced attachment gets.
extern const char kReplacement[58];

}  // namespace hostjob

#endif
