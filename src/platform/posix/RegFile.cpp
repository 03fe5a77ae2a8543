// Reading and writing the registry editor's .reg format.
//
//   file   = header CRLF *( section / value-line / comment / empty-line )
//   header = "Windows Registry Editor Version 5.00" / "REGEDIT4"
//   section = "[" ["-"] root ["\" path] "]"        ; "-" deletes the key
//   value-line = ( DQUOTE name DQUOTE / "@" ) "=" data
//   data   = DQUOTE text DQUOTE / "dword:" 1*8HEXDIG / "-"
//          / "hex" ["(" 1*HEXDIG ")"] ":" [byte *("," byte)]   ; "\" at the
//                                                  ; end of a line continues it
// In names and texts, \\ stands for \ and \" for ". Where the registry
// editor would refuse a line (a value before any key, bad hex, text after the
// closing quote), this reader skips that one line: a settings file with one
// bad line still gives every other setting.
#include "platform/posix/RegFile.h"

#include <algorithm>

#include "foundation/Text.h"
#include "platform/Platform.h"

namespace platform::posix {

namespace {

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Carriage returns count as blanks here because ParseRegFile splits the text at line feeds, so
// each line of a CRLF file still ends in one. The result is a view into the caller's text and
// lives no longer than it.
std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && (IsSpace(s.front()) || s.front() == u'\r')) s.remove_prefix(1);
    while (!s.empty() && (IsSpace(s.back()) || s.back() == u'\r')) s.remove_suffix(1);
    return s;
}

// The size test comes first, so a text shorter than the prefix is refused before the two are
// compared.
bool StartsWithIgnoreCase(std::u16string_view s, std::u16string_view prefix) {
    return s.size() >= prefix.size() &&
           foundation::EqualsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

// Gives -1 for a character that is no hex digit; callers test for that before they do arithmetic
// with the result.
int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Picks the encoding from the byte order mark: FF FE means UTF-16 little-endian, and anything else
// is read as UTF-8, with or without its own mark.
std::u16string DecodeText(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string text;
        text.reserve(bytes.size() / 2);
        // Starts behind the two mark bytes and joins low byte and high byte, so 41 00 becomes
        // U+0041. An odd byte left at the end is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        return text;
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return foundation::Utf8ToUtf16(bytes);
}

// Reads a quoted text starting after its opening quote; `*rest` gets what
// follows the closing quote. False when the quote is never closed.
bool ReadQuoted(std::u16string_view s, std::u16string* text, std::u16string_view* rest) {
    text->clear();
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c == u'"') {
            *rest = s.substr(i + 1);
            return true;
        }
        // Taking the escaped character together with its backslash keeps \" from closing the text.
        // A backslash before any other character stays as it is, so a\b is read as a\b, and so is
        // a\\b.
        if (c == u'\\' && i + 1 < s.size() && (s[i + 1] == u'\\' || s[i + 1] == u'"')) {
            text->push_back(s[++i]);
            continue;
        }
        text->push_back(c);
    }
    return false;
}

// Used for what follows a closing quote, where blanks and a comment are allowed but other text
// makes the line malformed.
bool EmptyOrComment(std::u16string_view s) {
    s = Trim(s);
    return s.empty() || s.front() == u';';
}

// Reads pairs of digits separated by commas, with blanks allowed around each pair: "0a, ff" gives
// the bytes 0A FF. A single digit is refused. On failure `data` may hold the bytes read so far, so
// the caller must drop it. An empty list is valid and gives no bytes, which FormatRegFile relies
// on for values without data.
bool ParseHexBytes(std::u16string_view s, std::string* data) {
    data->clear();
    s = Trim(s);
    if (s.empty())
        return true;
    while (true) {
        s = Trim(s);
        if (s.size() < 2)
            return false;
        const int hi = HexDigit(s[0]);
        const int lo = HexDigit(s[1]);
        if (hi < 0 || lo < 0)
            return false;
        data->push_back(static_cast<char>(hi * 16 + lo));
        s = Trim(s.substr(2));
        if (s.empty())
            return true;
        if (s.front() != u',')
            return false;
        s.remove_prefix(1);
        if (Trim(s).empty())
            return true;  // a trailing comma, as exports may leave
    }
}

// Parses "= data" of a value line into `value`; false when malformed.
// `*remove` is set for "-".
bool ParseData(std::u16string_view s, RegValue* value, bool* remove) {
    *remove = false;
    s = Trim(s);
    if (s.empty() || s.front() != u'=')
        return false;
    s = Trim(s.substr(1));
    if (s == u"-") {
        *remove = true;
        return true;
    }
    if (!s.empty() && s.front() == u'"') {
        std::u16string text;
        std::u16string_view rest;
        if (!ReadQuoted(s.substr(1), &text, &rest) || !EmptyOrComment(rest))
            return false;
        // Texts are stored as the registry holds them, in UTF-16 little-endian with a terminator:
        // "A" becomes 41 00 00 00. WritableAsText undoes this when the file is written.
        value->type = kRegSz;
        value->data.clear();
        for (char16_t c : text) {
            value->data.push_back(static_cast<char>(c & 0xFF));
            value->data.push_back(static_cast<char>(c >> 8));
        }
        value->data.append(2, '\0');
        return true;
    }
    if (StartsWithIgnoreCase(s, u"dword:")) {
        s = Trim(s.substr(6));
        // Eight digits fill 32 bits exactly, so this limit also keeps `number` from overflowing
        // below.
        if (s.empty() || s.size() > 8)
            return false;
        uint32_t number = 0;
        for (char16_t c : s) {
            const int digit = HexDigit(c);
            if (digit < 0)
                return false;
            number = number * 16 + static_cast<uint32_t>(digit);
        }
        value->type = kRegDword;
        value->data.clear();
        // Stored low byte first: dword:1f becomes 1F 00 00 00.
        for (int i = 0; i < 4; ++i) value->data.push_back(static_cast<char>(number >> (8 * i)));
        return true;
    }
    if (StartsWithIgnoreCase(s, u"hex")) {
        s.remove_prefix(3);
        uint32_t type = kRegBinary;
        if (!s.empty() && s.front() == u'(') {
            const size_t close = s.find(u')');
            // `close` is also the number of digits plus one. 1 therefore means empty parentheses,
            // and more than 9 means over eight digits, which would not fit the 32-bit type.
            if (close == std::u16string_view::npos || close == 1 || close > 9)
                return false;
            type = 0;
            for (char16_t c : s.substr(1, close - 1)) {
                const int digit = HexDigit(c);
                if (digit < 0)
                    return false;
                type = type * 16 + static_cast<uint32_t>(digit);
            }
            s.remove_prefix(close + 1);
        }
        if (s.empty() || s.front() != u':')
            return false;
        if (!ParseHexBytes(s.substr(1), &value->data))
            return false;
        value->type = type;
        return true;
    }
    return false;
}

// The counterpart of ReadQuoted: what is escaped here is exactly what that function unescapes, so
// names and texts survive a write and a read.
void AppendEscaped(std::u16string* out, std::u16string_view text) {
    for (char16_t c : text) {
        if (c == u'\\' || c == u'"')
            out->push_back(u'\\');
        out->push_back(c);
    }
}

// True when the data is a text the quoted form can carry: UTF-16 with one
// terminator at the end and no other NUL, no line break.
bool WritableAsText(const RegValue& value, std::u16string* text) {
    // Empty or odd-sized data cannot be whole UTF-16 units with a terminator; such values are
    // written in hex form instead, which keeps their bytes exactly.
    if (value.type != kRegSz || value.data.size() < 2 || value.data.size() % 2 != 0)
        return false;
    text->clear();
    for (size_t i = 0; i + 1 < value.data.size(); i += 2)
        text->push_back(
            static_cast<char16_t>(static_cast<unsigned char>(value.data[i]) |
                                  (static_cast<unsigned char>(value.data[i + 1]) << 8)));
    // `text` has at least one unit here, since the data is at least two bytes long, so back() is
    // valid.
    if (text->back() != u'\0')
        return false;
    text->pop_back();
    return std::none_of(text->begin(), text->end(),
                        [](char16_t c) { return c == u'\0' || c == u'\r' || c == u'\n'; });
}

}  // namespace

std::u16string NormalizeKeyPath(std::u16string_view path) {
    std::u16string out;
    for (char16_t c : path) {
        if (c == u'\\' && (out.empty() || out.back() == u'\\'))
            continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == u'\\') out.pop_back();
    return out;
}

// Finds only keys that have an entry of their own; a parent known just through its subkeys gives
// null, although Exists reports it. The pointer goes into `keys` and must not be kept across Add
// or Remove.
RegKey* RegFile::Find(std::u16string_view path) {
    for (RegKey& key : keys)
        if (foundation::EqualsIgnoreCase(key.path, path))
            return &key;
    return nullptr;
}

const RegKey* RegFile::Find(std::u16string_view path) const {
    // The cast is sound because the other overload changes nothing.
    return const_cast<RegFile*>(this)->Find(path);
}

bool RegFile::Exists(std::u16string_view path) const {
    if (path.empty())
        return true;  // the root itself
    for (const RegKey& key : keys) {
        if (foundation::EqualsIgnoreCase(key.path, path))
            return true;
        // A key also exists when something below it is listed: Software\App\Settings implies
        // Software\App. Requiring a backslash right after the prefix keeps Software\Application
        // from counting as a subkey of Software\App.
        if (key.path.size() > path.size() && key.path[path.size()] == u'\\' &&
            foundation::EqualsIgnoreCase(std::u16string_view(key.path).substr(0, path.size()),
                                         path))
            return true;
    }
    return false;
}

// Returns the existing entry when there is one, so a section that appears twice is merged. Parents
// get no entry of their own. The reference holds until `keys` next changes.
RegKey& RegFile::Add(std::u16string_view path) {
    if (RegKey* key = Find(path))
        return *key;
    keys.push_back(RegKey{std::u16string(path), {}});
    return keys.back();
}

// Removes the key with everything below it, by the same prefix rule as Exists; an empty path
// stands for the root and clears all keys. `path` must not view a string held in `keys`, since
// entries move while others are erased.
void RegFile::Remove(std::u16string_view path) {
    std::erase_if(keys, [&](const RegKey& key) {
        if (path.empty())
            return true;
        if (foundation::EqualsIgnoreCase(key.path, path))
            return true;
        return key.path.size() > path.size() && key.path[path.size()] == u'\\' &&
               foundation::EqualsIgnoreCase(std::u16string_view(key.path).substr(0, path.size()),
                                            path);
    });
}

// An empty name finds the default value, the one written as "@" in the file.
RegValue* FindValue(RegKey& key, std::u16string_view name) {
    for (RegValue& value : key.values)
        if (foundation::EqualsIgnoreCase(value.name, name))
            return &value;
    return nullptr;
}

const RegValue* FindValue(const RegKey& key, std::u16string_view name) {
    return FindValue(const_cast<RegKey&>(key), name);
}

RegFile ParseRegFile(std::string_view bytes) {
    RegFile file;
    const std::u16string text = DecodeText(bytes);
    std::vector<std::u16string_view> lines;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        // The lines are views into `text`, which therefore has to stay unchanged until parsing
        // ends.
        lines.push_back(std::u16string_view(text).substr(start, end - start));
        start = end + 1;
    }

    size_t i = 0;
    while (i < lines.size() && Trim(lines[i]).empty()) ++i;
    if (i == lines.size())
        return file;
    const std::u16string_view header = Trim(lines[i]);
    // Without a known header the result is an empty RegFile, with no sign that the bytes were
    // refused. Only blank lines may come before the header, not comments.
    if (!foundation::EqualsIgnoreCase(header, u"Windows Registry Editor Version 5.00") &&
        !foundation::EqualsIgnoreCase(header, u"REGEDIT4"))
        return file;

    // Index of the key that value lines go to, or -1 when they are skipped.
    long current = -1;
    for (++i; i < lines.size(); ++i) {
        std::u16string_view line = Trim(lines[i]);
        if (line.empty() || line.front() == u';')
            continue;

        if (line.front() == u'[') {
            // Reset before anything can fail, so that values below a malformed, foreign or deleted
            // section are skipped rather than added to the previous key.
            current = -1;
            // Searches from the right because a key name may itself contain a closing bracket.
            const size_t close = line.rfind(u']');
            if (close == std::u16string_view::npos)
                continue;
            std::u16string_view name = line.substr(1, close - 1);
            const bool remove = !name.empty() && name.front() == u'-';
            if (remove)
                name.remove_prefix(1);
            const size_t slash = name.find(u'\\');
            const std::u16string_view root = name.substr(0, slash);
            if (!foundation::EqualsIgnoreCase(root, u"HKEY_LOCAL_MACHINE") &&
                !foundation::EqualsIgnoreCase(root, u"HKLM"))
                continue;
            // The leading backslash kept by substr is dropped by NormalizeKeyPath. A root without
            // a path gives an empty path, the root key itself.
            const std::u16string path = NormalizeKeyPath(
                slash == std::u16string_view::npos ? std::u16string_view() : name.substr(slash));
            if (remove) {
                // Acts on the keys read so far, so sections take effect in file order: a key
                // deleted and then listed again starts out empty.
                file.Remove(path);
            } else {
                file.Add(path);
                current = static_cast<long>(file.Find(path) - file.keys.data());
            }
            continue;
        }

        // A value line: the name, then "=" and the data, which for hex forms
        // may continue over the following lines.
        RegValue value;
        std::u16string_view rest;
        if (line.front() == u'@') {
            rest = line.substr(1);
        } else if (line.front() == u'"') {
            if (!ReadQuoted(line.substr(1), &value.name, &rest))
                continue;
        } else {
            continue;
        }
        // A copy rather than a view, because continuation lines may be appended to it.
        std::u16string data(rest);
        const std::u16string_view afterEquals =
            Trim(Trim(data).empty() ? std::u16string_view() : Trim(data).substr(1));
        // Only hex data continues over lines; in other forms a backslash at the end is part of the
        // data.
        if (StartsWithIgnoreCase(afterEquals, u"hex")) {
            while (!Trim(data).empty() && Trim(data).back() == u'\\' && i + 1 < lines.size()) {
                // Cuts off the backslash and joins the next line: "=hex:01,\" followed by "  02"
                // becomes "=hex:01,02". Advancing `i` keeps the outer loop from reading the joined
                // lines again. On the last line of the file the backslash stays, and ParseData
                // then refuses the value.
                data.resize(data.rfind(u'\\'));
                data += Trim(lines[++i]);
            }
        }
        // Tested after the joining, so that the continuation lines of a skipped value are consumed
        // along with it.
        if (current < 0)
            continue;
        bool remove = false;
        if (!ParseData(data, &value, &remove))
            continue;
        RegKey& key = file.keys[static_cast<size_t>(current)];
        if (remove) {
            std::erase_if(key.values, [&](const RegValue& v) {
                return foundation::EqualsIgnoreCase(v.name, value.name);
            });
        } else if (RegValue* existing = FindValue(key, value.name)) {
            // A repeated name replaces type and data but keeps the first entry's position and
            // spelling.
            existing->type = value.type;
            existing->data = std::move(value.data);
        } else {
            key.values.push_back(std::move(value));
        }
    }
    return file;
}

// Writes keys and values in stored order as UTF-8 without a byte order mark, which DecodeText
// reads back through its last branch.
std::string FormatRegFile(const RegFile& file) {
    std::u16string out = u"Windows Registry Editor Version 5.00\r\n";
    for (const RegKey& key : file.keys) {
        out += u"\r\n[HKEY_LOCAL_MACHINE";
        if (!key.path.empty())
            out += u"\\" + key.path;
        out += u"]\r\n";
        for (const RegValue& value : key.values) {
            if (value.name.empty()) {
                out += u"@=";
            } else {
                out += u'"';
                AppendEscaped(&out, value.name);
                out += u"\"=";
            }
            std::u16string text;
            // A value of this type with any other size does not fit the dword form and falls
            // through to hex, so its bytes are not lost.
            if (value.type == kRegDword && value.data.size() == 4) {
                uint32_t number = 0;
                // Goes from the highest byte down, since the data is stored low byte first: 1F 00
                // 00 00 is written as 0000001f.
                for (int b = 3; b >= 0; --b)
                    number = (number << 8) | static_cast<unsigned char>(value.data[b]);
                out += foundation::Utf8ToUtf16(foundation::Format("dword:%08x", number));
            } else if (WritableAsText(value, &text)) {
                out += u'"';
                AppendEscaped(&out, text);
                out += u'"';
            } else {
                // Plain "hex:" is what ParseData reads as kRegBinary; any other type has to be
                // named in the parentheses to survive.
                out += value.type == kRegBinary
                           ? std::u16string(u"hex:")
                           : foundation::Utf8ToUtf16(foundation::Format("hex(%x):", value.type));
                for (size_t b = 0; b < value.data.size(); ++b) {
                    // Breaks the line before bytes 24, 48 and so on. The comma comes before the
                    // backslash, so joining the lines in ParseRegFile gives one unbroken list.
                    if (b > 0)
                        out += (b % 24 == 0) ? u",\\\r\n  " : u",";
                    out += foundation::Utf8ToUtf16(
                        foundation::Format("%02x", static_cast<unsigned char>(value.data[b])));
                }
            }
            out += u"\r\n";
        }
    }
    return foundation::Utf16ToUtf8(out);
}

}  // namespace platform::posix
