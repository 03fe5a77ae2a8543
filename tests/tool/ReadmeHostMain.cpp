// Runs the README's host example (cut out of README.md at configure time)
// on a sample mail: the code a newcomer copies must compile against the
// header alone and do what the README says it does.
//   test_tool_readme_host MAIL FOLDER/   (the sample has two attachments)
#include <cstdio>
#include <string>

#include "HostLibrary.h"
#include "pellori/Pellori.h"

int ScanMail(PELLORI_CREATE_MIME_MESSAGE create, const std::u16string& mail,
             const std::u16string& folder);

int main(int argc, char** argv) {
    const std::vector<std::u16string> args = tool::WideArguments(argc, argv);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: test_tool_readme_host MAIL FOLDER/\n");
        return 2;
    }
    std::string error;
    const PELLORI_CREATE_MIME_MESSAGE create = tool::LoadPellori(&error);
    if (create == nullptr) {
        std::fprintf(stderr, "cannot load the library: %s\n", error.c_str());
        return 1;
    }
    tool::RemoveTree(args[2]);
    tool::MakeFolder(args[2]);
    const int written = ScanMail(create, args[1], args[2]);
    const int64_t first = tool::FileSize(args[2] + u"0");
    const int64_t second = tool::FileSize(args[2] + u"1");
    tool::RemoveTree(args[2]);
    // figures.csv decodes to 40 bytes, report.pdf to 54.
    if (written != 2 || first != 40 || second != 54) {
        std::fprintf(stderr, "the README's scan wrote %d files of %lld and %lld bytes, want 2 of 40 and 54\n",
                     written, static_cast<long long>(first), static_cast<long long>(second));
        return 1;
    }
    const int missing = ScanMail(create, args[2] + u"missing.eml", args[2]);
    if (missing != -1) {
        std::fprintf(stderr, "the README's scan of a missing mail gave %d, want -1\n", missing);
        return 1;
    }
    std::printf("the README's host example scanned the sample\n");
    return 0;
}
