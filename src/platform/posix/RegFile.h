// The registry editor's text export format (.reg), read and written by the
// posix stand-in of the registry. Only HKEY_LOCAL_MACHINE is kept; key paths
// are stored without the root ("Software\Quellsoft\Marl").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {

struct RegValue {
    std::u16string name;  // empty for the default value (@)
    uint32_t type = 0;    // REG_*
    std::string data;     // raw bytes, as RegQueryValueExW returns them
};

struct RegKey {
    std::u16string path;
    std::vector<RegValue> values;
};

struct RegFile {
    std::vector<RegKey> keys;

    // The key with this path (compared without regard to ASCII case), or null.
    RegKey* Find(std::u16string_view path);
    const RegKey* Find(std::u16string_view path) const;
    // True when the key or any key beneath it exists (keys exist as parents
    // of the keys written in the file, as in the registry).
    bool Exists(std::u16string_view path) const;
    // Finds or adds the key. The reference lasts until the next Add.
    RegKey& Add(std::u16string_view path);
    // Removes the key and every key beneath it.
    void Remove(std::u16string_view path);
};

// The value with this name (ASCII case ignored), or null.
RegValue* FindValue(RegKey& key, std::u16string_view name);
const RegValue* FindValue(const RegKey& key, std::u16string_view name);

// A key path as the registry compares it: no leading or trailing '\', runs
// of '\' made one.
std::u16string NormalizeKeyPath(std::u16string_view path);

// Reads a .reg file: "Windows Registry Editor Version 5.00" or "REGEDIT4"
// first, then [key] sections, value lines and ; comments, in UTF-8 or
// UTF-16LE with a byte order mark. A line that cannot be read is skipped;
// the rest of the file still counts. A file without the header line gives
// no keys, as the registry editor would import none.
RegFile ParseRegFile(std::string_view bytes);

// Writes the keys in the same format (UTF-8, version 5.00 header).
std::string FormatRegFile(const RegFile& file);

}  // namespace platform::posix
