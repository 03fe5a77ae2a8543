#include "SafeName.h"

#include "ToolText.h"

namespace tool {

namespace {

constexpr size_t kMaxUnits = 100;
constexpr size_t kMaxBytes = 150;
constexpr size_t kMaxExtension = 16;

bool IsReserved(char16_t c) {
    return c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' ||
           c == u'*' || c == u'/' || c == u'\\';
}

char16_t Upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// CON, PRN, AUX, NUL, COM0-9, LPT0-9 (and the superscript digits Windows
// also takes), CONIN$, CONOUT$: Windows opens the device whatever the
// extension, so "con.txt" is the console too.
bool IsDeviceName(const std::u16string& name) {
    std::u16string stem = name.substr(0, name.find(u'.'));
    while (!stem.empty() && stem.back() == u' ') stem.pop_back();
    for (char16_t& c : stem) c = Upper(c);
    if (stem == u"CON" || stem == u"PRN" || stem == u"AUX" || stem == u"NUL" ||
        stem == u"CONIN$" || stem == u"CONOUT$")
        return true;
    if (stem.size() == 4 && (stem.compare(0, 3, u"COM") == 0 || stem.compare(0, 3, u"LPT") == 0)) {
        const char16_t d = stem[3];
        return (d >= u'0' && d <= u'9') || d == u'\u00B9' || d == u'\u00B2' || d == u'\u00B3';
    }
    return false;
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// Drops characters from the end of `text` until it fits both bounds,
// never leaving half a surrogate pair.
void CutToFit(std::u16string* text, size_t units, size_t bytes) {
    while (!text->empty() && (text->size() > units || Utf8(*text).size() > bytes)) {
        text->pop_back();
        if (!text->empty() && IsHighSurrogate(text->back()))
            text->pop_back();
    }
}

}  // namespace

std::u16string SafeFileName(const std::u16string& name) {
    // The last path component, in the form of either build.
    const size_t slash = name.find_last_of(u"/\\");
    std::u16string out = slash == std::u16string::npos ? name : name.substr(slash + 1);

    std::u16string cleaned;
    for (size_t i = 0; i < out.size(); ++i) {
        const char16_t c = out[i];
        if (IsHighSurrogate(c) && i + 1 < out.size() && out[i + 1] >= 0xDC00 &&
            out[i + 1] <= 0xDFFF) {
            cleaned += c;
            cleaned += out[++i];
        } else if ((c >= 0xD800 && c <= 0xDFFF) || IsReserved(c) || IsHiddenEffect(c)) {
            cleaned += u'_';
        } else {
            cleaned += c;
        }
    }
    out = cleaned;
    // Windows drops trailing dots and spaces (so "x.exe." would be "x.exe"
    // there); a leading dot hides the file natively and makes "." and "..".
    while (!out.empty() && (out.back() == u'.' || out.back() == u' ')) out.pop_back();
    while (!out.empty() && out.front() == u' ') out.erase(out.begin());
    if (out.empty() || out.find_first_not_of(u'_') == std::u16string::npos)
        return u"";
    if (out.front() == u'.')
        out.insert(out.begin(), u'_');
    if (IsDeviceName(out))
        out.insert(out.begin(), u'_');

    // Long names: the stem is cut, the extension kept when it is short.
    if (out.size() > kMaxUnits || Utf8(out).size() > kMaxBytes) {
        const size_t dot = out.rfind(u'.');
        std::u16string extension;
        if (dot != std::u16string::npos && dot > 0 && out.size() - dot <= kMaxExtension)
            extension = out.substr(dot);
        std::u16string stem = out.substr(0, out.size() - extension.size());
        CutToFit(&stem, kMaxUnits - extension.size(), kMaxBytes - Utf8(extension).size());
        while (!stem.empty() && (stem.back() == u'.' || stem.back() == u' ')) stem.pop_back();
        out = stem + extension;
    }
    return out;
}

std::u16string NameSet::Key(const std::u16string& name) {
    std::u16string key = name;
    for (char16_t& c : key) c = Upper(c);
    return key;
}

std::u16string NameSet::Take(const std::u16string& name) {
    std::u16string candidate = name;
    const size_t dot = name.rfind(u'.');
    const std::u16string stem =
        dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::u16string extension = name.substr(stem.size());
    for (unsigned n = 2; m_taken.count(Key(candidate)) != 0; ++n) {
        const std::string number = std::to_string(n);
        candidate = stem;
        candidate += u'~';
        candidate.append(number.begin(), number.end());
        candidate += extension;
    }
    m_taken.insert(Key(candidate));
    return candidate;
}

}  // namespace tool
