// Helpers shared by the tests of every layer.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// The path of a file under tests/fixtures, in the form this build opens.
std::u16string FixturePath(std::string_view name);
// The bytes of a fixture; fails the current test when it cannot be read.
std::string ReadFixture(std::string_view name);
// A new empty folder for the current test (ends in the separator).
std::u16string NewTempFolder();
// Reads or writes a whole file through the platform layer; false on failure.
bool ReadWholeFile(std::u16string_view path, std::string* bytes);
bool WriteWholeFile(std::u16string_view path, std::string_view bytes);

}  // namespace testsupport
