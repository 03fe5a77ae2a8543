/*
 * Checks mime::EncodedWord from both sides. For parsing, a text goes in through the constructor,
 * parse() runs, and the getters give type, charset, language and decoded bytes. For assembling,
 * the setters fill an object, assemble() runs, and getString() gives the finished words. The two
 * splitting tests join these paths: they cut the assembled text at its spaces, parse each piece
 * with a new object and compare the joined results with the start text. The static qEncode() and
 * qDecode() are tested apart from any object, with their return codes.
 */
#include <gtest/gtest.h>

#include <string>

#include "CodecTestSupport.h"
#include "mime/EncodedWord.h"

using codectest::Show;

namespace {

// One row of the parse table: a text and the results its first encoded word should give.
struct ParseCase {
    const char* what;
    std::string in;
    // Expected in upper case even where the input has 'q' or 'b'.
    char type;  // 0: no encoded word
    std::string charset;
    std::string language;
    // With an encoded word this is that word's content alone, so "Re: =?utf-8?Q?x?=" gives "x".
    // Without one it equals the input. The bytes stay in the word's charset: =E9 under ISO-8859-1
    // gives the single byte E9, not UTF-8.
    std::string decoded;
};

// Shows how far a damaged word may go and still count. Once charset, encoding letter and the third
// question mark are there, the rest is decoded as far as it goes: in "Zm9v!!YmFy" the two '!' are
// skipped and "foo" and "bar" join. If one of those parts is missing or invalid, the search moves
// on to the next "=?", as in "=?bad =?utf-8?Q?ok?=".
TEST(EncodedWord, ParsesStrictAndBrokenWords) {
    const ParseCase cases[] = {
        // RFC 2047 section 8.
        {"Q", "=?US-ASCII?Q?Keith_Moore?=", 'Q', "US-ASCII", "", "Keith Moore"},
        {"Q with hex", "=?ISO-8859-1?Q?Keld_J=F8rn_Simonsen?=", 'Q', "ISO-8859-1", "",
         "Keld J\xf8rn Simonsen"},
        {"first word of a text", "=?ISO-8859-1?Q?Andr=E9?= Pirard", 'Q', "ISO-8859-1", "",
         "Andr\xe9"},
        {"B", "=?ISO-8859-1?B?SWYgeW91IGNhbiByZWFkIHRoaXMgeW8=?=", 'B', "ISO-8859-1", "",
         "If you can read this yo"},
        {"B two pads", "=?ISO-8859-2?B?dSB1bmRlcnN0YW5kIHRoZSBleGFtcGxlLg==?=", 'B', "ISO-8859-2",
         "", "u understand the example."},
        {"lower-case b", "=?iso-8859-8?b?7eXs+SDv4SDp7Oj08A==?=", 'B', "iso-8859-8", "",
         "\xed\xe5\xec\xf9\x20\xef\xe1\x20\xe9\xec\xe8\xf4\xf0"},
        {"lower-case q", "=?utf-8?q?caf=c3=a9?=", 'Q', "utf-8", "", "caf\xc3\xa9"},
        // RFC 2231 section 5.
        {"language", "=?US-ASCII*EN?Q?Keith_Moore?=", 'Q', "US-ASCII", "EN", "Keith Moore"},
        {"plain text unchanged", "Hello world", 0, "", "", "Hello world"},
        {"empty text", "", 0, "", "", ""},
        {"plain word before the word", "Re: =?utf-8?Q?x?=", 'Q', "utf-8", "", "x"},
        // Broken words decode as far as they can.
        {"missing close", "=?utf-8?Q?abc", 'Q', "utf-8", "", "abc"},
        {"missing close B", "=?utf-8?B?Zm9v", 'B', "utf-8", "", "foo"},
        {"close cut short", "=?utf-8?Q?abc?", 'Q', "utf-8", "", "abc"},
        {"bad base64", "=?utf-8?B?Zm9v!!YmFy?=", 'B', "utf-8", "", "foobar"},
        {"base64 without padding", "=?utf-8?B?Zg?=", 'B', "utf-8", "", "f"},
        {"unknown charset", "=?x-unknown?Q?abc?=", 'Q', "x-unknown", "", "abc"},
        {"space inside Q", "=?utf-8?Q?a b?=", 'Q', "utf-8", "", "a b"},
        {"space inside B", "=?utf-8?B?Zm9v YmFy?=", 'B', "utf-8", "", "foobar"},
        {"malformed hex in Q kept", "=?utf-8?Q?a=ZZb?=", 'Q', "utf-8", "", "a=ZZb"},
        {"empty encoded text",
         "=?utf-8?Q?"
         "?=",
         'Q', "utf-8", "", ""},
        {"broken candidate, then a word", "=?bad =?utf-8?Q?ok?=", 'Q', "utf-8", "", "ok"},
        // No encoded word at all: the text comes back unchanged.
        {"unknown encoding", "=?utf-8?X?abc?=", 0, "", "", "=?utf-8?X?abc?="},
        {"empty charset", "=??Q?abc?=", 0, "", "", "=??Q?abc?="},
        {"space in charset", "=?utf 8?Q?abc?=", 0, "", "", "=?utf 8?Q?abc?="},
        {"lone opener", "=?", 0, "", "", "=?"},
        {"no encoding", "=?utf-8?", 0, "", "", "=?utf-8?"},
        {"no third question mark", "=?utf-8?Q", 0, "", "", "=?utf-8?Q"},
    };
    for (const auto& c : cases) {
        mime::EncodedWord word(c.in);
        word.parse();
        EXPECT_EQ(word.encodingType(), c.type) << c.what << ": " << Show(c.in);
        // Unlike the type, the charset keeps the letter case of the input: iso-8859-8 stays lower
        // case.
        EXPECT_EQ(word.charset(), c.charset) << c.what << ": " << Show(c.in);
        EXPECT_EQ(word.language(), c.language) << c.what << ": " << Show(c.in);
        EXPECT_EQ(word.decodedText(), c.decoded)
            << c.what << ": parse(" << Show(c.in)
            << ").decodedText() = " << Show(word.decodedText()) << ", want " << Show(c.decoded);
        // The full text stays available, with whatever stands before and after the word.
        EXPECT_EQ(word.getString(), c.in) << "parse keeps the text";
    }
}

// Offsets count from the start of the text, and the end is one past the closing "?=". "Re: " takes
// 4 characters and the word 13, so it covers 4 up to but not including 17.
TEST(EncodedWord, ReportsWhereTheWordStands) {
    mime::EncodedWord word("Re: =?utf-8?Q?x?= tail");
    word.parse();
    EXPECT_EQ(word.wordBegin(), 4u);
    EXPECT_EQ(word.wordEnd(), 17u);
}

// Fixes what assemble() fills in or normalizes: 'b' is written as 'B', an empty charset becomes
// us-ascii, and empty text gives no word at all instead of an empty one.
TEST(EncodedWord, AssemblesValidWords) {
    struct Case {
        const char* what;
        std::string charset;
        std::string language;
        char type;
        std::string decoded;
        std::string want;
    } const cases[] = {
        {"Q", "UTF-8", "", 'Q', "caf\xc3\xa9 au lait", "=?UTF-8?Q?caf=C3=A9_au_lait?="},
        {"B", "utf-8", "", 'B', "foo", "=?utf-8?B?Zm9v?="},
        {"lower-case b", "utf-8", "", 'b', "fo", "=?utf-8?B?Zm8=?="},
        {"language", "US-ASCII", "EN", 'Q', "Keith Moore", "=?US-ASCII*EN?Q?Keith_Moore?="},
        {"no charset", "", "", 'Q', "a", "=?us-ascii?Q?a?="},
        {"specials encoded", "utf-8", "", 'Q', "a?b=c_d\"e(f)",
         "=?utf-8?Q?a=3Fb=3Dc=5Fd=22e=28f=29?="},
        {"empty text", "utf-8", "", 'Q', "", ""},
    };
    for (const auto& c : cases) {
        // A new object for each row, so that no language or charset carries over from the row
        // before.
        mime::EncodedWord word;
        word.setCharset(c.charset);
        word.setLanguage(c.language);
        word.setEncodingType(c.type);
        word.setDecodedText(c.decoded);
        // Builds the text from the values set above, so it has to come after the setters.
        word.assemble();
        EXPECT_EQ(word.getString(), c.want)
            << c.what << ": assemble(" << Show(c.decoded) << ") = " << Show(word.getString())
            << ", want " << Show(c.want);
    }
}

// A long text becomes several words of at most 75 characters, none of which
// splits a UTF-8 character; decoded one by one they give the text back.
TEST(EncodedWord, LongTextsSplitIntoWholeCharacterWords) {
    // Each round adds 10 bytes, 400 in all. In B the frame "=?UTF-8?B?" and "?=" takes 12 of the
    // 75 characters. Of the 63 left, base64 can use 60, which hold 45 bytes, so the text needs at
    // least 9 words.
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "\xe6\x97\xa5\xe6\x9c\xac x\xc3\xa9";  // 3-byte, 2-byte and 1-byte characters
    }
    for (char type : {'B', 'Q'}) {
        mime::EncodedWord word;
        word.setCharset("UTF-8");
        word.setEncodingType(type);
        word.setDecodedText(text);
        word.assemble();
        const std::string& all = word.getString();
        std::string joined;
        int words = 0;
        // Cutting at spaces works because a space inside the text cannot show up in the output: Q
        // writes it as '_' and base64 has no space.
        for (std::size_t at = 0; at < all.size();) {
            std::size_t space = all.find(' ', at);
            // The last word has no space after it. Without this step, npos + 1 would wrap to 0 and
            // the loop would start over; with it, the position ends past the text and the loop
            // stops.
            if (space == std::string::npos) {
                space = all.size();
            }
            const std::string one = all.substr(at, space - at);
            // RFC 2047 counts the whole word, charset and delimiters included, towards the 75.
            EXPECT_LE(one.size(), 75u) << Show(one);
            mime::EncodedWord w(one);
            w.parse();
            ASSERT_EQ(w.encodingType(), type) << Show(one);
            // The next check looks at the first byte, so an empty result has to end the test here.
            ASSERT_FALSE(w.decodedText().empty());
            // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80:
            // A5 gives 80, while the lead byte E6 gives C0 and 'x' gives 40.
            EXPECT_NE(static_cast<unsigned char>(w.decodedText()[0]) & 0xC0, 0x80)
                << "word starts inside a character: " << Show(one);
            joined += w.decodedText();
            ++words;
            at = space + 1;
        }
        // With a single word the splitting would not have been exercised.
        EXPECT_GT(words, 1) << type;
        // Equality also shows that the spaces between words are separators and not part of the
        // text.
        EXPECT_EQ(joined, text) << type;
    }
}

// Broken UTF-8 (a lead byte followed by a long run of continuation bytes)
// must not make one "character" too long for a word.
TEST(EncodedWord, BrokenUtf8KeepsWordsShort) {
    // Two runs of 41 bytes. Taken as one character, a run would need 123 characters in Q, where
    // each of these bytes becomes three, but a word has room for 63, that is 21 bytes. The run
    // must therefore be cut inside, which is why this test does not check how a word starts.
    const std::string text = "\xff" + std::string(40, '\x9d') + "\xe6" + std::string(40, '\x80');
    for (char type : {'B', 'Q'}) {
        mime::EncodedWord word;
        word.setCharset("utf-8");
        word.setEncodingType(type);
        word.setDecodedText(text);
        word.assemble();
        const std::string& all = word.getString();
        std::string joined;
        for (std::size_t at = 0; at < all.size();) {
            std::size_t space = all.find(' ', at);
            if (space == std::string::npos) {
                space = all.size();
            }
            const std::string one = all.substr(at, space - at);
            EXPECT_LE(one.size(), 75u) << type << ": " << Show(one);
            mime::EncodedWord w(one);
            w.parse();
            joined += w.decodedText();
            at = space + 1;
        }
        // Keeping words short must not drop or replace the invalid bytes.
        EXPECT_EQ(joined, text) << type;
    }
}

// The first table is used in both directions, so each row must be the exact form qEncode() writes.
// Line ends become =0D=0A, which keeps a word on one line.
TEST(EncodedWord, QEncodeAndQDecode) {
    struct Case {
        std::string decoded;
        std::string encoded;
    } const cases[] = {
        {"", ""},
        {"Keith Moore", "Keith_Moore"},
        {"a=b_c?d", "a=3Db=5Fc=3Fd"},
        {"caf\xc3\xa9", "caf=C3=A9"},
        {"line\r\nend", "line=0D=0Aend"},
        {"!*+-/", "!*+-/"},
    };
    for (const auto& c : cases) {
        std::string got;
        EXPECT_EQ(mime::EncodedWord::qEncode(c.decoded, got), 0);
        EXPECT_EQ(got, c.encoded) << "qEncode(" << Show(c.decoded) << ") = " << Show(got);
        // The string still holds the encoded text from the call above, so this passes only if
        // qDecode() replaces its output and does not append to it.
        EXPECT_EQ(mime::EncodedWord::qDecode(c.encoded, got), 0) << Show(c.encoded);
        EXPECT_EQ(got, c.decoded) << "qDecode(" << Show(c.encoded) << ") = " << Show(got);
    }
    // Malformed sequences are copied through as they stand, and the return value 1 reports them.
    struct Broken {
        std::string in;
        std::string want;
    } const broken[] = {
        {"a=ZZb", "a=ZZb"},
        {"end=", "end="},
        {"end=4", "end=4"},
        {"x=3d=3D", "x=="},  // lower-case hex is no error
    };
    for (const auto& b : broken) {
        std::string got;
        const int result = mime::EncodedWord::qDecode(b.in, got);
        EXPECT_EQ(got, b.want) << "qDecode(" << Show(b.in) << ") = " << Show(got);
        // The last row is well formed and the one that expects 0. Another well-formed row added to
        // this table would need this condition extended.
        EXPECT_EQ(result, b.in == "x=3d=3D" ? 0 : 1) << Show(b.in);
    }
}

}  // namespace
