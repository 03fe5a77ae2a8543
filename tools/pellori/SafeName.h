// File names for parts written into a folder the user chose. A name taken
// from a mail is the sender's text: it must never leave the folder, replace
// a file already written, name a device, or hide what it is on a terminal.
#pragma once

#include <set>
#include <string>

namespace tool {

// The sender's name made safe as one file name in a folder, in both builds:
// only its last path component; control, bidirectional and
// Windows-reserved characters (< > : " | ? *) as '_'; no leading dot or
// space, no trailing dot or space; a device name (CON, NUL, COM1, LPT1, ...,
// with or without an extension) gets a leading '_'; at most 100 UTF-16 units
// and 150 UTF-8 bytes, the extension kept. Empty when nothing is left.
std::u16string SafeFileName(const std::u16string& name);

// The names of one folder, compared as Windows compares them (ASCII case
// ignored), so that two parts never share a file in either build.
class NameSet {
public:
    // Takes `name`, or "stem~2.ext", "stem~3.ext", ... when it is taken.
    std::u16string Take(const std::u16string& name);
    void Reserve(const std::u16string& name) { m_taken.insert(Key(name)); }

private:
    static std::u16string Key(const std::u16string& name);
    std::set<std::u16string> m_taken;
};

}  // namespace tool
