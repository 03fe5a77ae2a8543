// The floors: the least the library's required behaviour costs beyond the
// limits, done with plain system calls and, for the codecs, the library's own
// codec functions (mime::UudecodeState, mime::Base64EncodeState), so that what
// the library takes above a floor is what its own work adds.
//
// - Files as the library must make them: each mail opened for reading with
//   read and write shared (one shared lock on its share bytes, one look for
//   another open's locks), its size asked, its bytes read in 4096-byte blocks;
//   each written file created new, readable and writable and shared with
//   nobody (one shared lock on all five share bytes), written with one call,
//   closed. These are the calls the library's posix file layer makes for the
//   host job, in that order.
// - An inline uuencoded file: the mail read as above, the block uudecoded,
//   its base64 written once into the rebuilt text of the mail (a
//   multipart/mixed of the text without the block and the new part), the
//   decoded file and the text body written as above. All three (mail, rebuilt
//   text, decoded file) are held at the end, as a tree that keeps its text and
//   an extraction of the file hold them: that is the memory floor.
// - A save: the saved bytes built in memory with one pass, read back for the
//   boundary of the rebuilt body (every delimiter line counted), written to a
//   new file; either to the target itself (a new target, as the bench's
//   target is) or to a file beside it that is then renamed over the target
//   (a target that exists).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "Jobs.h"
#include "mime/Base64.h"
#include "mime/Uuencode.h"

namespace hostjob {

namespace {

using Clock = std::chrono::steady_clock;

// Where the library's posix file layer keeps its share modes: shared locks on
// bytes far beyond any real file size (reading 0, deny delete 1, deny write 2,
// writing 3, deny read 4).
constexpr off_t kLockBase = static_cast<off_t>(0x7FFFFFFF00000000LL);

bool Lock(int fd, short type, int command, off_t first, off_t count) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockBase + first;
    lock.l_len = count;
    return ::fcntl(fd, command, &lock) == 0;
}

// A mail opened, sized and read as Open reads it: its status (a file, and
// its size), read and write shared (a shared lock on "reading" and "deny
// delete"), then one look for any other open's lock, and 4096-byte reads
// appended to memory reserved to that size.
bool ReadMail(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ok = ok && Lock(fd, F_RDLCK, F_OFD_SETLK, 0, 2);
    struct flock other {};
    other.l_type = F_WRLCK;
    other.l_whence = SEEK_SET;
    other.l_start = kLockBase;
    other.l_len = 5;
    ok = ok && ::fcntl(fd, F_OFD_GETLK, &other) == 0 && other.l_type == F_UNLCK;
    ok = ok && ReadInBlocks(fd, static_cast<size_t>(st.st_size), bytes);
    ::close(fd);
    return ok;
}

// A file created as the library creates a part file: new, for reading and
// writing, shared with nobody (one shared lock on all five share bytes),
// written with one call and closed.
bool WriteNewFile(const std::string& path, const char* bytes, size_t size) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = Lock(fd, F_RDLCK, F_OFD_SETLK, 0, 5);
    ok = ok && ::write(fd, bytes, size) == static_cast<ssize_t>(size);
    return ::close(fd) == 0 && ok;
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The first line at or after `from` that starts with `word`: its start, or npos.
size_t LineStarting(std::string_view text, std::string_view word, size_t from) {
    for (size_t at = from; (at = text.find(word, at)) != std::string_view::npos; ++at)
        if (at == 0 || text[at - 1] == '\n')
            return at;
    return std::string_view::npos;
}

size_t NextLine(std::string_view text, size_t at) {
    const size_t lf = text.find('\n', at);
    return lf == std::string_view::npos ? text.size() : lf + 1;
}

}  // namespace

JobResult RunFilesFloor(const std::vector<std::string>& files, const std::vector<Output>& outputs) {
    JobResult result;
    uint64_t largest = 0;
    for (const Output& output : outputs)
        largest = std::max(largest, output.size);
    // Touched before the clock starts, as decoded bytes would be.
    const std::string bytes(static_cast<size_t>(largest), 'x');
    std::string mail;
    const auto start = Clock::now();
    for (const std::string& file : files) {
        if (!ReadMail(file, mail)) {
            result.ok = false;
            result.error = "cannot read " + file;
            return result;
        }
        ++result.mails;
    }
    for (const Output& output : outputs) {
        if (!WriteNewFile(output.path, bytes.data(), output.size)) {
            result.ok = false;
            result.error = "cannot write " + output.path;
            return result;
        }
        ++result.parts;
    }
    result.seconds = Since(start);
    return result;
}

JobResult RunUuencodeFloor(const std::vector<std::string>& files, const std::string& out) {
    JobResult result;
    std::string mail, rebuilt;
    mime::String decoded;
    const auto start = Clock::now();
    for (const std::string& file : files) {
        if (!ReadMail(file, mail)) {
            result.ok = false;
            result.error = "cannot read " + file;
            return result;
        }
        ++result.mails;
        const std::string_view text(mail);
        const size_t headerEnd = text.find("\r\n\r\n");
        const size_t begin = LineStarting(text, "begin ", 0);
        const size_t endLine = begin == std::string_view::npos ? begin : LineStarting(text, "end", begin);
        if (headerEnd == std::string_view::npos || endLine == std::string_view::npos) {
            result.ok = false;
            result.error = "no uuencoded block in " + file;
            return result;
        }
        const size_t blockEnd = NextLine(text, endLine);
        const std::string_view block = text.substr(begin, blockEnd - begin);
        const std::string_view headers = text.substr(0, headerEnd + 2);
        const size_t bodyStart = headerEnd + 4;

        mime::UudecodeState uu;
        uu.init();
        decoded.clear();
        decoded.reserve(block.size() / 4 * 3 + 64);
        uu.step(block, decoded);
        uu.finish(decoded);
        const std::string name = uu.fileName;

        // The rebuilt mail: its header (the Content-Type now a multipart's),
        // the text without the block, and the new base64 part, encoded
        // straight into place.
        static const char kBoundary[] = "=_floor_boundary";
        const std::string textHeader =
            std::string("--") + kBoundary + "\r\nContent-Type: text/plain\r\n\r\n";
        const std::string partHeader =
            std::string("\r\n--") + kBoundary +
            "\r\nContent-Type: application/octet-stream; name=\"" + name +
            "\"\r\nContent-Disposition: attachment; filename=\"" + name +
            "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        const std::string close = std::string("--") + kBoundary + "--\r\n";
        const size_t encodedRoom = mime::Base64EncodeState::maxStepOutput(decoded.size()) +
                                   mime::Base64EncodeState::kMaxFinishOutput;
        rebuilt.clear();
        rebuilt.reserve(headers.size() + 80 + textHeader.size() + (text.size() - bodyStart) +
                        partHeader.size() + encodedRoom + close.size());
        rebuilt.append(headers);
        rebuilt.append("Content-Type: multipart/mixed; boundary=\"");
        rebuilt.append(kBoundary);
        rebuilt.append("\"\r\n\r\n");
        rebuilt.append(textHeader);
        const size_t textBody = rebuilt.size();
        rebuilt.append(text.substr(bodyStart, begin - bodyStart));
        rebuilt.append(text.substr(blockEnd));
        const size_t textBodyEnd = rebuilt.size();
        rebuilt.append(partHeader);
        const size_t encodedAt = rebuilt.size();
        rebuilt.resize(encodedAt + encodedRoom);
        mime::Base64EncodeState b64;
        b64.init(true);
        size_t n = b64.step(decoded, rebuilt.data() + encodedAt);
        n += b64.finish(rebuilt.data() + encodedAt + n);
        rebuilt.resize(encodedAt + n);
        rebuilt.append(close);

        const std::string prefix = out + "/f" + std::to_string(result.mails);
        if (!WriteNewFile(prefix + "a0", decoded.data(), decoded.size()) ||
            !WriteNewFile(prefix + "b0", rebuilt.data() + textBody, textBodyEnd - textBody)) {
            result.ok = false;
            result.error = "cannot write " + prefix;
            return result;
        }
        result.parts += 2;
    }
    result.seconds = Since(start);
    return result;
}

JobResult RunSaveFloor(const std::string& savedCopy, const std::string& out, bool replace) {
    JobResult result;
    std::string source;
    if (!ReadWhole(savedCopy, source)) {
        result.ok = false;
        result.error = "no copy of the saved mail at " + savedCopy;
        return result;
    }
    // The boundary of the rebuilt body, from the saved mail's header.
    std::string delimiter = "--";
    const size_t at = source.find("boundary=");
    if (at != std::string::npos) {
        size_t from = at + 9;
        const bool quoted = from < source.size() && source[from] == '"';
        from += quoted ? 1 : 0;
        const size_t to = source.find_first_of(quoted ? "\"" : ";\r\n", from);
        delimiter += source.substr(from, to - from);
    }
    const std::string target = out + "/saved.eml";
    const std::string beside = target + ".~floor";
    const auto start = Clock::now();
    std::string saved;
    saved.reserve(source.size());
    saved.append(source);
    // Read back: every line that starts with the delimiter, counted (a
    // search for the line feed and the delimiter together: a search for the
    // delimiter alone stops at every hyphen of the header fields).
    size_t delimiters = 0;
    const std::string lineDelimiter = "\n" + delimiter;
    if (delimiter.size() > 2) {
        delimiters += saved.compare(0, delimiter.size(), delimiter) == 0 ? 1 : 0;
        for (const char* p = saved.data(); (p = static_cast<const char*>(::memmem(
                                                 p, saved.data() + saved.size() - p,
                                                 lineDelimiter.data(), lineDelimiter.size())));
             ++p)
            ++delimiters;
    }
    const std::string& first = replace ? beside : target;
    bool ok = WriteNewFile(first, saved.data(), saved.size());
    if (ok && replace)
        ok = ::rename(beside.c_str(), target.c_str()) == 0;
    result.saveSeconds = result.seconds = Since(start);
    result.mails = 1;
    result.parts = 1;
    if (!ok || (delimiter.size() > 2 && delimiters == 0)) {
        result.ok = false;
        result.error = "the save floor could not write " + target;
    }
    return result;
}

}  // namespace hostjob
