// COM and the ISO-2022-JP conversion of the posix build. There is no COM.
// The text is read as the MLang object that the Windows build runs under wine
// reads it, so that both builds give the same text for the same bytes,
// broken ones included:
// - ESC followed by '$' or 'K' shifts to JIS X 0208, any other escape back to
//   single bytes; '$' and '(' take one more byte with them (ESC $ B, ESC ( J);
// - shifted bytes are taken in pairs and turned into Shift_JIS arithmetically,
//   whatever they are; single bytes pass as they are (8-bit bytes thus read
//   as half-width katakana);
// - the result is read as code page 932; a text that ends inside an escape
//   or inside a pair, or that gives nothing, fails with E_FAIL; an empty text
//   succeeds with no text.
#include <string>

#include "platform/Platform.h"

namespace platform {

namespace {

constexpr int32_t kEFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kEInvalidArg = static_cast<int32_t>(0x80070057u);

// A JIS X 0208 pair as its Shift_JIS bytes.
void JisToShiftJis(unsigned char* first, unsigned char* second) {
    const unsigned c1 = *first;
    const unsigned c2 = *second;
    const unsigned row = c1 < 95 ? 112 : 176;
    const unsigned cell = (c1 % 2) ? 31 + (c2 > 95 ? 1 : 0) : 126;
    *first = static_cast<unsigned char>(((c1 + 1) >> 1) + row);
    *second = static_cast<unsigned char>(c2 + cell);
}

// False when the text ends inside an escape sequence or a pair.
bool Iso2022JpToShiftJis(std::string_view in, std::string* out) {
    bool shifted = false;
    for (size_t i = 0; i < in.size(); ++i) {
        auto c = static_cast<unsigned char>(in[i]);
        if (c == 0x1B) {
            if (++i >= in.size())
                return false;
            const char kind = in[i];
            if (kind == '$' || kind == '(')
                ++i;  // the escape's last byte is passed over
            shifted = kind == '$' || kind == 'K';
            continue;
        }
        if (!shifted) {
            out->push_back(static_cast<char>(c));
            continue;
        }
        if (++i >= in.size())
            return false;
        auto c2 = static_cast<unsigned char>(in[i]);
        JisToShiftJis(&c, &c2);
        out->push_back(static_cast<char>(c));
        out->push_back(static_cast<char>(c2));
    }
    return true;
}

}  // namespace

ComApartment::ComApartment() : m_hr(0) {}
ComApartment::~ComApartment() = default;

int32_t ConvertIso2022JpToUtf16(std::string_view bytes, std::u16string* out,
                                Iso2022JpStep* reached) {
    if (reached)
        *reached = Iso2022JpStep::None;
    if (!out)
        return kEInvalidArg;
    out->clear();
    if (reached)
        *reached = Iso2022JpStep::Initialized;
    if (bytes.empty()) {
        // Nothing to convert is sized as no text, not as a failure.
        if (reached)
            *reached = Iso2022JpStep::Sized;
        return 0;
    }
    std::string shiftJis;
    if (!Iso2022JpToShiftJis(bytes, &shiftJis) || shiftJis.empty())
        return kEFail;
    std::u16string text;
    if (MultiByteToWide(932, 0, shiftJis, &text) != kErrorSuccess || text.empty())
        return kEFail;
    if (reached)
        *reached = Iso2022JpStep::Sized;
    *out = std::move(text);
    if (reached)
        *reached = Iso2022JpStep::Converted;
    return 0;
}

}  // namespace platform
