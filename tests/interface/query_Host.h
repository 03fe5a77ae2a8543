// What the query tests share as a host: a mail loaded from a fixture or from
// text, the texts the getters return as strings that print readably, and a
// folder of its own for the files the extraction writes.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "Host.h"
#include "pellori/Pellori.h"

namespace query_test {

using host_test::DWORD;
using host_test::HostString;
using host_test::ReadFile;
using host_test::ReadFixture;
using host_test::WCHAR;
using host_test::Wide;
using host_test::WriteFile;

// A returned text; none for a null pointer.
std::optional<std::u16string> Returned(const WCHAR* text);
// UTF-8 of a returned text for messages: "(null)" for none, else quoted.
std::string Show(const std::optional<std::u16string>& text);
std::string Show(const WCHAR* text);
// Bytes as text for messages, control and high bytes as \xNN.
std::string Printable(std::string_view bytes);

class QueryTest : public host_test::MailTest {
protected:
    QueryTest() : MailTest("pellori-query-") {}
};

}  // namespace query_test
