// What the query tests share as a host: a mail loaded from a fixture or from
// text, the texts the getters return as strings that print readably, and a
// folder of its own for the files the extraction writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "HostFixture.h"
#include "pellori/Pellori.h"

namespace query_test {

using DWORD = PELLORI_DWORD;
using WCHAR = PELLORI_WCHAR;
using HostString = std::basic_string<WCHAR>;

// A text as the host passes it.
HostString Wide(std::u16string_view text);
// A returned text; none for a null pointer.
std::optional<std::u16string> Returned(const WCHAR* text);
// UTF-8 of a returned text for messages: "(null)" for none, else quoted.
std::string Show(const std::optional<std::u16string>& text);
std::string Show(const WCHAR* text);
// The bytes of a fixture under tests/fixtures.
std::string ReadFixture(std::string_view name);
// The bytes of a file; none when it cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// Bytes as text for messages, control and high bytes as \xNN.
std::string Printable(std::string_view bytes);

class QueryTest : public HostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Parses the fixture (or the text) through SetBuffer and ParseBuffer and
    // expects the parse to succeed.
    void Load(std::string_view fixture);
    void LoadText(std::string_view mail);

    // A path in the test's own folder, and the same as the host passes it.
    std::filesystem::path PathOf(std::string_view name) const { return m_folder / name; }
    static HostString HostPath(const std::filesystem::path& path);

    std::filesystem::path m_folder;
};

}  // namespace query_test
