// Encoded words: the B and Q decodings, and the reading of the text around
// and between words.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "DecodeTest.h"
#include "decode/EncodedWords.h"
#include "mime/EncodedWord.h"
#include "mime/Field.h"
#include "mime/Text.h"

namespace {

// One row: text goes in, and want is the expected result as raw bytes, still in the character set
// of each word.
struct DecodeCase {
    const char* name;
    std::string text;
    std::string want;
};

// The B row shows that no character set is converted: x9Gxuw== gives the bytes C7 D1 B1 BB as they
// are. In Q text '_' becomes a space and =E9 one byte. Blanks between two adjacent words vanish,
// even a folded line, while blanks next to plain text stay. What does not parse as a word is kept
// as written.
TEST(DecodeEncodedWords, DecodesWordsAndKeepsTheTextAroundThem) {
    const std::vector<DecodeCase> cases = {
        {"B", "=?utf-8?B?SGVsbG8=?=", "Hello"},
        {"Q", "=?iso-8859-1?Q?caf=E9_au_lait?=", "caf\xE9 au lait"},
        {"lower-case encoding", "=?utf-8?b?SGk=?=", "Hi"},
        {"bytes stay in the word's character set",
         "=?ks_c_5601-1987?B?x9Gxuw==?=", "\xC7\xD1\xB1\xBB"},
        {"Q text that starts with '='", "=?utf-8?Q?=41=42?=", "AB"},
        {"two words and a space", "=?utf-8?Q?a?= =?utf-8?Q?b?=", "ab"},
        {"two words and a folded line", "=?utf-8?Q?a?=\r\n\t=?utf-8?B?Yg==?=", "ab"},
        {"plain word first", "Hello =?utf-8?B?V29ybGQ=?=", "Hello World"},
        {"plain word last", "=?utf-8?B?SGk=?= Smith", "Hi Smith"},
        {"plain text between words", "=?utf-8?Q?a?= and =?utf-8?Q?b?=", "a and b"},
        {"no space around", "x=?utf-8?Q?y?=z", "xyz"},
        {"no word", "Plain Name", "Plain Name"},
        {"empty", "", ""},
        {"a start and nothing else", "=?", "=?"},
        {"no encoding", "=?broken", "=?broken"},
        {"unknown encoding", "=?utf-8?X?abc?=", "=?utf-8?X?abc?="},
        {"space in the charset", "=?utf 8?Q?a?=", "=?utf 8?Q?a?="},
        {"a broken candidate before a word", "=?a b =?utf-8?Q?c?=", "=?a b c"},
        {"no charset before the language", "=?*en?Q?a?=", "=?*en?Q?a?="},
        {"a word that is not closed", "x =?utf-8?Q?abc", "x abc"},
        {"starts that are no words, then a word", "=?a=?a=?*?Q?=?utf-8?Q?b?=", "=?a=?a=?*?Q?b"},
    };
    for (const DecodeCase& c : cases) {
        // Decoding rewrites its argument, so it works on a copy and the message can still show the
        // input.
        std::string text = c.text;
        DecodeEncodedWords(text);
        EXPECT_EQ(text, c.want) << c.name << ": DecodeEncodedWords(\"" << c.text << "\")";
    }
}

// The loops visit 4 + 16 + ... + 65536 = 87380 texts.
TEST(SplitEncodedWords, EveryShortTextOfWordSyntaxIsReadSafely) {
    // Every text of up to eight bytes over the bytes that make words: the
    // index arithmetic around starts, heads and ends meets every case, with
    // exact-size buffers for the sanitizers to watch.
    const char alphabet[] = {'=', '?', 'Q', 'a'};
    std::string text;
    std::vector<size_t> digits;
    for (size_t length = 1; length <= 8; ++length) {
        digits.assign(length, 0);
        for (;;) {
            text.resize(length);
            // digits holds one alphabet index per position, so the text is a number in base 4 with
            // its lowest digit first.
            for (size_t i = 0; i < length; ++i) text[i] = alphabet[digits[i]];
            const std::vector<CEncodedWordPiece> pieces = SplitEncodedWords(text);
            size_t plainBytes = 0;
            bool hasWord = false;
            for (const CEncodedWordPiece& piece : pieces) {
                hasWord = hasWord || piece.bEncodedWord;
                if (!piece.bEncodedWord) {
                    plainBytes += piece.strText.size();
                    // A plain piece must be a run of the input's own bytes, and all plain pieces
                    // together may not exceed it.
                    ASSERT_NE(text.find(piece.strText), std::string::npos) << text;
                }
            }
            ASSERT_LE(plainBytes, text.size()) << text;
            std::string decoded = text;
            DecodeEncodedWords(decoded);
            // Where the split finds no word, decoding must change nothing, so the two functions
            // have to agree on what a word is.
            if (!hasWord) {
                ASSERT_EQ(decoded, text) << "a text without words changed";
            }
            // Counts up by one with carry: digits {3, 0}, the text "a=", become {0, 1}, the text
            // "=?". A carry out of the last digit leaves i equal to length, which ends this
            // length.
            size_t i = 0;
            while (i < length && ++digits[i] == std::size(alphabet)) digits[i++] = 0;
            if (i == length)
                break;
        }
    }
}

TEST(SplitEncodedWords, NamesEachWordsCharacterSet) {
    const std::vector<CEncodedWordPiece> pieces =
        SplitEncodedWords("=?UTF-8?B?YQ==?= x =?iso-8859-2*pl?Q?=B1?=");
    // The checks below index three pieces, so a wrong count has to stop the test here.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_TRUE(pieces[0].bEncodedWord);
    EXPECT_EQ(pieces[0].strCharset, "UTF-8");
    EXPECT_EQ(pieces[0].strText, "a");
    EXPECT_FALSE(pieces[1].bEncodedWord);
    EXPECT_EQ(pieces[1].strText, " x ");
    EXPECT_TRUE(pieces[2].bEncodedWord);
    EXPECT_EQ(pieces[2].strCharset, "iso-8859-2");  // without the language
    EXPECT_EQ(pieces[2].strText, "\xB1");
}

// The MIME library's word parser, its Subject field bodies and the decoding
// of names take a word at the same places: a head one of them took and
// another did not would show the host one text and the scanner another.
TEST(EncodedWordHeads, EveryReaderTakesTheSameWords) {
    const struct {
        const char* name;
        std::string text;
        bool word;
    } cases[] = {
        {"a word", "=?utf-8?Q?a?=", true},
        {"with a language", "=?utf-8*en?Q?a?=", true},
        {"lower-case encoding", "=?utf-8?b?YQ==?=", true},
        {"a long charset name", "=?" + std::string(100, 'x') + "?Q?a?=", true},
        {"8-bit bytes in the charset", "=?\xE9t\xE9?Q?a?=", true},
        {"no charset before the language", "=?*en?Q?a?=", false},
        {"no charset", "=??Q?a?=", false},
        {"DEL in the charset", "=?utf\x7F" "8?Q?a?=", false},
        {"tab in the charset", "=?utf\t8?Q?a?=", false},
        {"unknown encoding", "=?utf-8?X?a?=", false},
        {"no third '?'", "=?utf-8?Qa?=", false},
    };
    for (const auto& c : cases) {
        mime::EncodedWord word(c.text);
        word.parse();
        EXPECT_EQ(word.isEncoded(), c.word) << c.name << ": the word parser";

        mime::Field field("Subject", c.text);
        const auto* subject = mime::node_cast<mime::Text>(&field.fieldBody());
        ASSERT_NE(subject, nullptr);
        ASSERT_GE(subject->numEncodedWords(), 1);
        EXPECT_EQ(subject->encodedWordAt(0).isEncoded(), c.word) << c.name << ": a Subject";

        const std::vector<CEncodedWordPiece> pieces = SplitEncodedWords(c.text);
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(pieces[0].bEncodedWord, c.word) << c.name << ": a name";
    }
}

}  // namespace
