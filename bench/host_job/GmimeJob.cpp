// The peer: the same host job done with GMime 3. Each mail is read into
// memory and parsed from there; every subject and From name is read; every
// leaf's content is decoded, written to a file of the output folder or,
// without writing, to a null stream. Built only where GMime is installed.
#include "Jobs.h"

#if defined(PELLORI_BENCH_GMIME)

#include <fcntl.h>
#include <gmime/gmime.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace hostjob {

namespace {

using Clock = std::chrono::steady_clock;

struct Walk {
    std::string out;
    bool write = false;
    JobResult* result = nullptr;
    size_t touched = 0;
    size_t leaves = 0;  // names the output files, one name per file of the case
};

void Message(Walk& walk, GMimeMessage* message);

bool WriteLeaf(Walk& walk, GMimePart* part) {
    if (const char* name = g_mime_part_get_filename(part))
        walk.touched += std::strlen(name);
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (content == nullptr)
        return true;
    GMimeStream* stream = nullptr;
    if (walk.write) {
        const std::string path = walk.out + "/g" + std::to_string(walk.leaves);
        stream = g_mime_stream_fs_open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644, nullptr);
    } else {
        stream = g_mime_stream_null_new();
    }
    if (stream == nullptr)
        return false;
    const bool ok = g_mime_data_wrapper_write_to_stream(content, stream) >= 0;
    g_mime_stream_flush(stream);
    g_object_unref(stream);
    ++walk.leaves;
    ++walk.result->parts;
    return ok;
}

bool Object(Walk& walk, GMimeObject* object) {
    if (object == nullptr)
        return true;
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (inner != nullptr)
            Message(walk, inner);
        return true;
    }
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        const int n = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < n; ++i)
            if (!Object(walk, g_mime_multipart_get_part(multipart, i)))
                return false;
        return true;
    }
    if (GMIME_IS_PART(object))
        return WriteLeaf(walk, GMIME_PART(object));
    return true;
}

void Message(Walk& walk, GMimeMessage* message) {
    ++walk.result->mails;
    if (const char* subject = g_mime_message_get_subject(message))
        walk.touched += std::strlen(subject);
    if (InternetAddressList* from = g_mime_message_get_from(message)) {
        const int n = internet_address_list_length(from);
        for (int i = 0; i < n; ++i)
            if (const char* name = internet_address_get_name(internet_address_list_get_address(from, i)))
                walk.touched += std::strlen(name);
    }
    Object(walk, g_mime_message_get_mime_part(message));
}

// Every attachment of the outer multipart removed, or its content replaced.
bool Edit(GMimeMessage* message, Work work) {
    GMimeObject* body = g_mime_message_get_mime_part(message);
    if (body == nullptr || !GMIME_IS_MULTIPART(body))
        return false;
    GMimeMultipart* multipart = GMIME_MULTIPART(body);
    for (int i = g_mime_multipart_get_count(multipart); i-- > 0;) {
        GMimeObject* child = g_mime_multipart_get_part(multipart, i);
        if (!GMIME_IS_PART(child) || !g_mime_part_is_attachment(GMIME_PART(child)))
            continue;
        if (work == Work::SaveRemoved) {
            g_mime_multipart_remove_at(multipart, i);
            continue;
        }
        GMimeStream* bytes = g_mime_stream_mem_new_with_buffer(kReplacement, sizeof kReplacement - 1);
        GMimeDataWrapper* content =
            g_mime_data_wrapper_new_with_stream(bytes, GMIME_CONTENT_ENCODING_DEFAULT);
        g_mime_part_set_content(GMIME_PART(child), content);
        g_mime_part_set_content_encoding(GMIME_PART(child), GMIME_CONTENT_ENCODING_BASE64);
        g_object_unref(content);
        g_object_unref(bytes);
    }
    return true;
}

// The whole file read straight into the array the memory stream will own.
GByteArray* ReadArray(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    GByteArray* array = nullptr;
    if (::fstat(fd, &st) == 0) {
        array = g_byte_array_sized_new(static_cast<guint>(st.st_size));
        AdviseLargeBuffer(array->data, static_cast<size_t>(st.st_size));
        g_byte_array_set_size(array, static_cast<guint>(st.st_size));
        size_t at = 0;
        while (at < array->len) {
            const ssize_t n = ::read(fd, array->data + at, array->len - at);
            if (n <= 0)
                break;
            at += static_cast<size_t>(n);
        }
        if (at != array->len) {
            g_byte_array_unref(array);
            array = nullptr;
        }
    }
    ::close(fd);
    return array;
}

}  // namespace

bool HaveGmime() { return true; }

JobResult RunGmime(const Case& c, const std::vector<std::string>& files, const std::string& out,
                   bool write) {
    JobResult result;
    Walk walk;
    walk.out = out;
    walk.write = write;
    walk.result = &result;
    const auto start = Clock::now();
    g_mime_init();
    for (const std::string& file : files) {
        GByteArray* array = ReadArray(file);
        if (array == nullptr) {
            result.ok = false;
            result.error = "cannot read " + file;
            break;
        }
        GMimeStream* stream = g_mime_stream_mem_new_with_byte_array(array);
        GMimeParser* parser = g_mime_parser_new_with_stream(stream);
        GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
        if (message == nullptr) {
            result.ok = false;
            result.error = "GMime did not parse " + file;
        } else if (Scans(c.work)) {
            Message(walk, message);
        } else {
            ++result.mails;
            const std::string path = out + "/saved.eml";
            GMimeStream* saved =
                g_mime_stream_fs_open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644, nullptr);
            const bool edited = Edit(message, c.work);
            const auto saveStart = Clock::now();
            if (!edited || saved == nullptr ||
                g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, saved) < 0) {
                result.ok = false;
                result.error = "GMime could not save";
            }
            if (saved != nullptr) {
                g_mime_stream_flush(saved);
                g_object_unref(saved);
            }
            result.saveSeconds +=
                std::chrono::duration<double>(Clock::now() - saveStart).count();
            ++result.parts;
        }
        if (message != nullptr)
            g_object_unref(message);
        g_object_unref(parser);
        g_object_unref(stream);
        if (!result.ok)
            break;
    }
    g_mime_shutdown();
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

}  // namespace hostjob

#else

namespace hostjob {

bool HaveGmime() { return false; }

JobResult RunGmime(const Case&, const std::vector<std::string>&, const std::string&, bool) {
    JobResult result;
    result.ok = false;
    result.error = "built without GMime";
    return result;
}

}  // namespace hostjob

#endif
