// COM and the ISO-2022-JP conversion of the posix build. There is no COM;
// iconv's ISO-2022-JP reads the text. It is stricter than the Windows MLang
// object with broken text: a bad escape sequence or a raw 8-bit byte fails
// the conversion here, where MLang skips the escape or reads the byte as a
// half-width katakana.
#include <iconv.h>

#include <cerrno>

#include "platform/Platform.h"

namespace platform {

namespace {

constexpr int32_t kEFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kEOutOfMemory = static_cast<int32_t>(0x8007000Eu);

class Iconv {
public:
    Iconv() : m_cd(iconv_open("UTF-16LE", "ISO-2022-JP")) {}
    ~Iconv() {
        if (ok())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

void AppendLittleEndian(std::u16string* out, const char* bytes, size_t count) {
    for (size_t i = 0; i + 1 < count; i += 2)
        out->push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
}

}  // namespace

ComApartment::ComApartment() : m_hr(0) {}
ComApartment::~ComApartment() = default;

int32_t ConvertIso2022JpToUtf16(std::string_view bytes, std::u16string* out,
                                Iso2022JpStep* reached) {
    if (reached)
        *reached = Iso2022JpStep::None;
    if (!out)
        return static_cast<int32_t>(0x80070057u);  // E_INVALIDARG
    out->clear();
    Iconv cd;
    if (!cd.ok())
        return kEFail;
    if (reached)
        *reached = Iso2022JpStep::Initialized;

    std::u16string text;
    char chunk[4096];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    // The input, then a flush that returns the converter to its initial state.
    for (bool flushing = false;;) {
        char* put = chunk;
        size_t putLeft = sizeof chunk;
        const size_t rc = flushing ? iconv(cd.get(), nullptr, nullptr, &put, &putLeft)
                                   : iconv(cd.get(), &in, &inLeft, &put, &putLeft);
        const int error = rc == static_cast<size_t>(-1) ? errno : 0;
        AppendLittleEndian(&text, chunk, sizeof chunk - putLeft);
        if (error == E2BIG)
            continue;
        if (error == ENOMEM)
            return kEOutOfMemory;
        if (error != 0)
            return kEFail;  // broken or cut-off text, as MLang's sizing call
        if (flushing)
            break;
        flushing = true;
    }
    if (reached)
        *reached = Iso2022JpStep::Sized;
    if (text.empty())
        return 0;
    *out = std::move(text);
    if (reached)
        *reached = Iso2022JpStep::Converted;
    return 0;
}

}  // namespace platform
