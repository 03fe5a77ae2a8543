// The .reg reader and writer behind the posix registry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "foundation/Text.h"
#include "platform/Platform.h"
#include "platform/posix/RegFile.h"
#include "support/TestSupport.h"

namespace {

using platform::posix::FindValue;
using platform::posix::ParseRegFile;
using platform::posix::RegFile;
using platform::posix::RegKey;

// The bytes of a stored text: UTF-16 with the low byte first, then a two-byte terminator.
// Text(u"default") is 16 bytes for 7 characters.
std::string Text(std::u16string_view text) {
    std::string data;
    for (char16_t c : text) {
        data.push_back(static_cast<char>(c & 0xFF));
        data.push_back(static_cast<char>(c >> 8));
    }
    data.append(2, '\0');
    return data;
}

// The four bytes of a number, low byte first on any host: Dword(10) is 0a 00 00 00.
std::string Dword(uint32_t n) {
    std::string data;
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>(n >> (8 * i)));
    return data;
}

// Makes zero bytes and unprintable ones visible in a failure message. The loop variable is
// unsigned, so that FF prints as "ff" and not sign-extended as "ffffffff".
std::string Hex(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) out += foundation::Format("%02x ", c);
    return out;
}

// Every form the registry editor writes, and the lines it would refuse,
// which are skipped one by one.
const char kSample[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; settings of the debug log\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quellsoft\\Marl]\r\n"
    "\"DebugLog\"=dword:00000001\r\n"
    "\"DebugLogType\"=dword:6\r\n"
    "\"DebugLogPath\"=\"C:\\\\logs\\\\\\\"q\\\"\"\r\n"
    "@=\"default\"\r\n"
    "\"Blob\"=hex:01,02,\\\r\n"
    "  03,ff\r\n"
    "\"Expand\"=hex(2):25,00,54,00,00,00\r\n"
    "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
    "\"Empty\"=hex:\r\n"
    "\"Spaced\" = HEX(3):0a ,\\\r\n"
    "   0b\r\n"
    "\"Broken1\"=dword:123456789\r\n"
    "\"Broken2\"=dword:xyz\r\n"
    "\"Broken3\"=hex:1,zz\r\n"
    "\"Broken4\"=\"unclosed\r\n"
    "\"Broken5\"=\"text\" trailing\r\n"
    "\"Broken6\"=qword:1\r\n"
    "no equals sign at all\r\n"
    "\"Removed\"=dword:1\r\n"
    "\"Removed\"=-\r\n"
    "\"Twice\"=dword:1\r\n"
    "\"twice\"=dword:2\r\n"
    "\"AfterBroken\"=dword:0000000a\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Quellsoft\\Marl]\r\n"
    "\"OtherHive\"=dword:1\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Quellsoft\\Harbex\\]\r\n"
    "\"InstallPath\"=\"C:\\\\Program Files\\\\Harbex\\\\\"\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Gone]\r\n"
    "\"x\"=dword:1\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Gone\\Child]\r\n"
    "[-HKEY_LOCAL_MACHINE\\Software\\Gone]\r\n"
    "[broken key line\r\n"
    "\"Orphan\"=dword:1\r\n";

// Three checks work together on one key: the wanted values are there, the refused ones are not,
// and the count leaves no room for a value under some unexpected name.
TEST(RegFile, ReadsEveryFormAndSkipsBrokenLines) {
    const RegFile file = ParseRegFile(kSample);
    // Paths leave out the hive name, and their case does not matter: the sample writes
    // SOFTWARE\Quellsoft\Marl.
    const RegKey* marl = file.Find(u"software\\quellsoft\\MARL");
    ASSERT_NE(marl, nullptr);
    struct Want {
        std::u16string name;
        uint32_t type;
        std::string data;
    };
    // Data that holds zero bytes is given with its length, as a std::string made from a bare
    // literal ends at the first one. "Twice" and "twice" are one name, so the later line wins with
    // 2. Blob goes on over a line ending in a backslash and joins to 01 02 03 ff.
    const Want wants[] = {
        {u"DebugLog", platform::kRegDword, Dword(1)},
        {u"debuglogtype", platform::kRegDword, Dword(6)},
        {u"DebugLogPath", platform::kRegSz, Text(u"C:\\logs\\\"q\"")},
        {u"", platform::kRegSz, Text(u"default")},
        {u"Blob", platform::kRegBinary, std::string("\x01\x02\x03\xFF", 4)},
        {u"Expand", platform::kRegExpandSz, std::string("%\0T\0\0\0", 6)},
        {u"Multi", 7, std::string("a\0\0\0\0\0", 6)},
        {u"Empty", platform::kRegBinary, ""},
        {u"Spaced", platform::kRegBinary, "\x0a\x0b"},
        {u"Twice", platform::kRegDword, Dword(2)},
        {u"AfterBroken", platform::kRegDword, Dword(10)},
    };
    for (const Want& w : wants) {
        const auto* value = FindValue(*marl, w.name);
        ASSERT_NE(value, nullptr) << foundation::Utf16ToUtf8(w.name);
        EXPECT_EQ(value->type, w.type) << foundation::Utf16ToUtf8(w.name);
        EXPECT_EQ(Hex(value->data), Hex(w.data)) << foundation::Utf16ToUtf8(w.name);
    }
    // Besides the broken lines: Removed is set and then taken away by "=-", OtherHive has the same
    // path but under HKEY_CURRENT_USER, and Orphan follows a key line without its closing bracket,
    // so it must not fall to this key.
    for (const char16_t* absent : {u"Broken1", u"Broken2", u"Broken3", u"Broken4", u"Broken5",
                                   u"Broken6", u"Removed", u"OtherHive", u"Orphan"}) {
        EXPECT_EQ(FindValue(*marl, absent), nullptr) << foundation::Utf16ToUtf8(absent);
    }
    // A second entry for "twice" would pass the lookups above and show only here.
    EXPECT_EQ(marl->values.size(), std::size(wants));

    // The sample's key line ends in a backslash, which is not part of the path. In the value, the
    // doubled backslash before the closing quote is one escaped backslash and does not escape the
    // quote.
    const RegKey* harbex = file.Find(u"Software\\Quellsoft\\Harbex");
    ASSERT_NE(harbex, nullptr);
    const auto* install = FindValue(*harbex, u"InstallPath");
    ASSERT_NE(install, nullptr);
    EXPECT_EQ(install->data, Text(u"C:\\Program Files\\Harbex\\"));

    // Neither path has a key line of its own; they exist as parents of the keys beneath them.
    EXPECT_TRUE(file.Exists(u"Software\\Quellsoft"));
    EXPECT_TRUE(file.Exists(u"SOFTWARE"));
    // The "[-...]" line takes away the key and the child read before it.
    EXPECT_FALSE(file.Exists(u"Software\\Gone"));
    EXPECT_FALSE(file.Exists(u"Software\\Gone\\Child"));
    EXPECT_FALSE(file.Exists(u"Software\\Quell"));  // a prefix of a name is no key
}

// Without a header even well-formed lines give no keys. Both headers are accepted, also after a
// blank line, between spaces, and ended by a bare newline.
TEST(RegFile, NeedsItsHeaderLine) {
    const std::string body = "[HKEY_LOCAL_MACHINE\\Software\\A]\r\n\"v\"=dword:1\r\n";
    EXPECT_TRUE(ParseRegFile(body).keys.empty());
    EXPECT_TRUE(ParseRegFile("").keys.empty());
    EXPECT_TRUE(ParseRegFile(std::string(10000, '\0')).keys.empty());
    EXPECT_EQ(ParseRegFile("REGEDIT4\n" + body).keys.size(), 1u);
    EXPECT_EQ(ParseRegFile("\r\n  Windows Registry Editor Version 5.00  \n" + body).keys.size(),
              1u);
}

// FF FE announces UTF-16 with the low byte first. The bytes are built here and not with Text(),
// which would add a terminator to the file.
TEST(RegFile, ReadsUtf16WithByteOrderMark) {
    const std::u16string text = foundation::Utf8ToUtf16(kSample);
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    const RegFile file = ParseRegFile(bytes);
    const RegKey* marl = file.Find(u"Software\\Quellsoft\\Marl");
    ASSERT_NE(marl, nullptr);
    const auto* value = FindValue(*marl, u"DebugLogPath");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->data, Text(u"C:\\logs\\\"q\""));
    // A UTF-8 byte order mark is passed over as well.
    EXPECT_NE(
        ParseRegFile(std::string("\xEF\xBB\xBF") + kSample).Find(u"Software\\Quellsoft\\Marl"),
        nullptr);
}

// The values are chosen for what a plain line would lose, so the writer has to escape them or use
// another form. Order, names, types and bytes must all come back.
TEST(RegFile, WrittenFilesReadBackTheSame) {
    RegFile file;
    file.Add(u"");  // the root itself
    // The reference is used down to the end of the test, so no further Add comes after it.
    RegKey& key = file.Add(u"Software\\Quellsoft\\Marl");
    key.values.push_back({u"DebugLog", platform::kRegDword, Dword(0xDEADBEEF)});
    key.values.push_back({u"Path \"quoted\" \\", platform::kRegSz, Text(u"C:\\x \"y\" \uD55C")});
    key.values.push_back({u"", platform::kRegSz, Text(u"default")});
    // The quoted form reads back with a terminator, so these 4 bytes would return as 6.
    key.values.push_back({u"NoTerminator", platform::kRegSz, std::string("C\0:\0", 4)});
    // A line break inside quotes would split the value over two lines of the file.
    key.values.push_back({u"Lines", platform::kRegSz, Text(u"a\r\nb")});
    key.values.push_back({u"Long", platform::kRegBinary, std::string(100, '\x5A')});
    // The dword form reads back as four bytes, which would lose the length of 2.
    key.values.push_back({u"Short", platform::kRegDword, std::string("\x01\x02", 2)});

    const RegFile again = ParseRegFile(platform::posix::FormatRegFile(file));
    const RegKey* read = again.Find(u"Software\\Quellsoft\\Marl");
    ASSERT_NE(read, nullptr);
    // Must stop the test on a mismatch, as the loop indexes both lists by the same `i`.
    ASSERT_EQ(read->values.size(), key.values.size());
    for (size_t i = 0; i < key.values.size(); ++i) {
        EXPECT_EQ(read->values[i].name, key.values[i].name) << i;
        EXPECT_EQ(read->values[i].type, key.values[i].type) << i;
        EXPECT_EQ(Hex(read->values[i].data), Hex(key.values[i].data)) << i;
    }
}

// Through the public registry: the file named by PELLORI_REGISTRY, read at
// every open.
TEST(RegFile, RegistryKeyReadsTheNamedFile) {
    const std::u16string folder = testsupport::NewTempFolder();
    const std::u16string path = folder + u"settings.reg";
    ASSERT_TRUE(testsupport::WriteWholeFile(path, kSample));
    std::string previous;
    // Tells an unset variable from an empty one, so that the end of the test can put back either
    // state.
    const bool hadPrevious = platform::GetEnvironment("PELLORI_REGISTRY", &previous);
    ASSERT_EQ(::setenv("PELLORI_REGISTRY", foundation::Utf16ToUtf8(path).c_str(), 1), 0);

    platform::RegistryKey key;
    ASSERT_EQ(key.Open(u"Software\\Quellsoft\\Marl", true), 0u);
    uint32_t number = 0;
    EXPECT_EQ(key.QueryDword(u"AfterBroken", &number), 0u);
    EXPECT_EQ(number, 10u);

    // A header alone is a valid file without keys, so the next Open finds nothing. A deleted file
    // and an empty variable give the same code below.
    ASSERT_TRUE(testsupport::WriteWholeFile(path, "Windows Registry Editor Version 5.00\r\n"));
    EXPECT_EQ(key.QueryDword(u"AfterBroken", &number), 0u);  // the open key keeps its values
    EXPECT_EQ(key.Open(u"Software\\Quellsoft\\Marl", true), platform::kErrorFileNotFound);
    EXPECT_EQ(platform::DeleteFile(path), 0u);
    EXPECT_EQ(key.Open(u"Software\\Quellsoft\\Marl", true), platform::kErrorFileNotFound);
    ASSERT_EQ(::setenv("PELLORI_REGISTRY", "", 1), 0);
    EXPECT_EQ(key.Open(u"Software", true), platform::kErrorFileNotFound);
    // A named pipe or a folder in its place is no registry, and never waits.
    const std::string fifo = foundation::Utf16ToUtf8(folder) + "pipe.reg";
    // Nothing opens this pipe for writing, so an ordinary blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::setenv("PELLORI_REGISTRY", fifo.c_str(), 1), 0);
    EXPECT_EQ(key.Open(u"Software", true), platform::kErrorFileNotFound);
    ASSERT_EQ(::setenv("PELLORI_REGISTRY", foundation::Utf16ToUtf8(folder).c_str(), 1), 0);
    EXPECT_EQ(key.Open(u"Software", true), platform::kErrorFileNotFound);

    if (hadPrevious) {
        ::setenv("PELLORI_REGISTRY", previous.c_str(), 1);
    } else {
        ::unsetenv("PELLORI_REGISTRY");
    }
}

// Every cut and every single-byte change of the sample reads without harm,
// and the keys read always have well-formed paths.
TEST(RegFile, DamagedFilesReadSafely) {
    const std::string sample = kSample;
    // Characters with a meaning in the format, then a zero byte and FF, which occurs nowhere in
    // valid UTF-8.
    const char replacements[] = {'\\', '"', '[', ']', '\n', '\0', '=', '\xFF'};
    size_t keysSeen = 0;
    // An ASSERT returns only from this lambda, so the loops below go on with the next input after
    // a failure.
    const auto check = [&](const std::string& bytes) {
        const RegFile file = ParseRegFile(bytes);
        for (const RegKey& key : file.keys) {
            ++keysSeen;
            // An empty path is the root and well formed. It is tested first because front() and
            // back() need at least one character.
            ASSERT_TRUE(key.path.empty() || (key.path.front() != u'\\' && key.path.back() != u'\\'))
                << bytes;
            // Two separators in a row would mean a key with an empty name in the middle of the
            // path.
            ASSERT_EQ(key.path.find(u"\\\\"), std::u16string::npos) << bytes;
        }
    };
    // Runs from the empty file to the whole sample, so cuts also fall inside escapes, hex lists
    // and key lines.
    for (size_t cut = 0; cut <= sample.size(); ++cut) check(sample.substr(0, cut));
    for (size_t at = 0; at < sample.size(); ++at) {
        for (char c : replacements) {
            std::string damaged = sample;
            damaged[at] = c;
            check(damaged);
        }
    }
    // The checks sit in a loop over the keys, so a reader that returned none would otherwise pass.
    EXPECT_GT(keysSeen, 0u);
}

}  // namespace
