// dlopen of libpellori.so from the tool's own folder.
#include "HostLibrary.h"
#include "ToolText.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace tool {

namespace {

// The link names the running executable, so the result does not depend on the current folder. If
// it cannot be read, "." stands in.
std::string OwnFolder() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0)
        return ".";
    // readlink writes no terminator, so its return value is the only record of the length.
    path.resize(static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string Widen(const std::string& text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t code = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c >> 5) == 6 || (c >> 4) == 14 || (c >> 3) == 30) {
            length = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
            // Keeps the payload bits of the lead byte. For E2 82 AC the length is 3 and the mask
            // 0x0F, so code goes from 2 to 0x82 and then to 0x20AC.
            code = c & (0x7F >> length);
            // Checked before the loop, so a sequence cut off by the end of the text is never read
            // past it.
            bool valid = i + length <= text.size();
            for (size_t k = 1; valid && k < length; ++k) {
                const unsigned char next = static_cast<unsigned char>(text[i + k]);
                valid = (next >> 6) == 2;
                code = (code << 6) | (next & 0x3F);
            }
            if (!valid || code > 0x10FFFF) {
                code = 0xFFFD;
                // Only the lead byte is given up, and the next byte is read afresh: C3 41 becomes
                // U+FFFD followed by "A".
                length = 1;
            }
        }
        if (code >= 0x10000) {
            // Splits the code into a surrogate pair: 0x1F600 leaves 0xF600, which gives D83D and
            // DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

}  // namespace

PELLORI_CREATE_MIME_MESSAGE LoadPellori(std::string* error) {
    const std::string path = OwnFolder() + "/libpellori.so";
    // RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_LOCAL keeps the
    // library's symbols out of the lookup for others.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        *error = dlerror();
        return nullptr;
    }
    void* symbol = dlsym(module, PELLORI_CREATE_MIME_MESSAGE_NAME);
    if (symbol == nullptr) {
        *error = dlerror();
        return nullptr;
    }
    // The library stays loaded for the life of the tool.
    PELLORI_CREATE_MIME_MESSAGE create = nullptr;
    // Copies the bits because C++ does not guarantee a cast from an object pointer to a function
    // pointer.
    std::memcpy(&create, &symbol, sizeof create);
    return create;
}

std::vector<std::u16string> WideArguments(int argc, char** argv) {
    std::vector<std::u16string> words;
    for (int i = 0; i < argc; ++i) words.push_back(Widen(argv[i]));
    return words;
}

bool ReadWholeFile(const std::u16string& path, std::string* bytes) {
    FILE* file = std::fopen(Utf8(path).c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, got);
    // fread returns 0 both at the end and on an error, so ferror must tell them apart before the
    // file is closed.
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

void WriteOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace tool
