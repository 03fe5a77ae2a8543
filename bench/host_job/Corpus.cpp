#include "Corpus.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace hostjob {

const char kReplacement[58] = "This attachment was removed because it carried malware.\r\n";

namespace {

namespace fs = std::filesystem;

using Random = std::mt19937_64;

std::string RandomBytes(Random& random, size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; i += 8) {
        const uint64_t r = random();
        for (size_t k = 0; k < 8 && i + k < n; ++k)
            bytes[i + k] = static_cast<char>(r >> (8 * k));
    }
    return bytes;
}

// Base64 in lines of 76 characters ended by CR LF.
std::string Base64(const std::string& bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve(bytes.size() / 57 * 78 + 80);
    size_t column = 0;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (n > 1)
            v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (n > 2)
            v |= static_cast<uint8_t>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[v & 63] : '=';
        column += 4;
        if (column == 76) {
            out += "\r\n";
            column = 0;
        }
    }
    if (column != 0)
        out += "\r\n";
    return out;
}

// Quoted-printable with soft line breaks before 76 characters.
std::string QuotedPrintable(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 11 / 10);
    size_t column = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\r\n";
            column = 0;
            ++i;
            continue;
        }
        const bool plain = (c >= 33 && c <= 126 && c != '=') || c == ' ';
        const size_t width = plain ? 1 : 3;
        if (column + width > 75) {
            out += "=\r\n";
            column = 0;
        }
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '=';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        column += width;
    }
    return out;
}

// Text of words in lines ended by CR LF, with some Latin-1 letters and signs.
std::string Prose(Random& random, size_t n) {
    static const char* const kWords[] = {
        "the",    "invoice", "for",     "March",  "is",      "attached", "please", "review",
        "and",    "send",    "it",      "back",   "caf\xe9", "na\xefve", "r\xe9sum\xe9",
        "total=", "100%",    "meeting", "agenda", "notes",   "Gr\xfc\xdf" "e"};
    std::string text;
    text.reserve(n + 100);
    size_t line = 0;
    while (text.size() < n) {
        const char* word = kWords[random() % std::size(kWords)];
        text += word;
        line += std::char_traits<char>::length(word) + 1;
        if (line > 60 + random() % 30) {
            text += "\r\n";
            line = 0;
        } else {
            text += ' ';
        }
    }
    return text + "\r\n";
}

std::string Headers(Random& random, size_t i, const std::string& subject) {
    static const char* const kNames[] = {
        "\"Anna Berg\"", "=?UTF-8?B?SsO2cmcgTcO8bGxlcg==?=", "=?ISO-8859-1?Q?Ren=E9e_Fran=E7ois?=",
        "Chris Doe", "=?UTF-8?Q?Zo=C3=AB_Smith?="};
    const std::string n = std::to_string(i);
    std::string h;
    for (int k = 0; k < 3; ++k)
        h += "Received: from relay" + std::to_string(k) + ".example.net (relay" +
             std::to_string(k) + ".example.net [192.0.2." + std::to_string(k + 1) +
             "])\r\n\tby mx.example.org with ESMTP id " + std::to_string(random() % 1000000) +
             "; Mon, 2 Mar 2026 10:0" + std::to_string(k) + ":00 +0000\r\n";
    h += "From: " + std::string(kNames[i % std::size(kNames)]) + " <sender" + n +
         "@example.com>\r\n";
    h += "To: \"Receiver\" <receiver@example.org>, other" + n + "@example.org\r\n";
    h += "Subject: " + subject + "\r\n";
    h += "Date: Mon, 2 Mar 2026 10:15:" + std::to_string(10 + i % 50) + " +0100\r\n";
    h += "Message-ID: <" + n + ".bench@example.com>\r\n";
    h += "MIME-Version: 1.0\r\n";
    return h;
}

std::string Subject(size_t i) {
    switch (i % 4) {
        case 0: return "Invoice " + std::to_string(i) + " for March";
        case 1: return "=?UTF-8?B?UmVjaG51bmcgZsO8ciBNw6RyeiA=?=" + std::to_string(i);
        case 2: return "=?ISO-8859-1?Q?R=E9union_du_lundi?= " + std::to_string(i);
        default: return "Re: notes of the meeting " + std::to_string(i);
    }
}

std::string AttachmentPart(const std::string& boundary, const std::string& name,
                           const std::string& bytes) {
    return "--" + boundary + "\r\nContent-Type: application/octet-stream; name=\"" + name +
           "\"\r\nContent-Disposition: attachment; filename=\"" + name +
           "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64(bytes);
}

std::string TextPart(const std::string& boundary, const std::string& subtype,
                     const std::string& text) {
    return "--" + boundary + "\r\nContent-Type: text/" + subtype +
           "; charset=\"iso-8859-1\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
           QuotedPrintable(text);
}

std::string AttachmentMail(Random& random) {
    std::string mail = Headers(random, 0, "Quarterly figures") +
                       "Content-Type: multipart/mixed; boundary=\"=_outer_1\"\r\n\r\n" +
                       TextPart("=_outer_1", "plain", Prose(random, 2000));
    for (int i = 0; i < 6; ++i)
        mail += AttachmentPart("=_outer_1", "figures" + std::to_string(i) + ".bin",
                               RandomBytes(random, 6000000));
    return mail + "--=_outer_1--\r\n";
}

std::string QuotedPrintableMail(Random& random) {
    return Headers(random, 1, "A long report") +
           "Content-Type: text/plain; charset=\"iso-8859-1\"\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
           QuotedPrintable(Prose(random, 18500000));
}

std::string Html(Random& random, size_t n) {
    std::string prose = Prose(random, n);
    return "<html><body><p>\r\n" + prose + "</p></body></html>\r\n";
}

std::string SmallMail(Random& random, size_t i) {
    std::string mail = Headers(random, i, Subject(i)) +
                       "Content-Type: multipart/mixed; boundary=\"=_mix\"\r\n\r\n"
                       "--=_mix\r\nContent-Type: multipart/alternative; boundary=\"=_alt\"\r\n\r\n" +
                       TextPart("=_alt", "plain", Prose(random, 2000 + random() % 1000)) +
                       TextPart("=_alt", "html", Html(random, 2800 + random() % 1200)) +
                       "--=_alt--\r\n";
    if (i % 2 == 0)
        mail += AttachmentPart("=_mix", "scan" + std::to_string(i) + ".pdf",
                               RandomBytes(random, 4000 + random() % 4000));
    return mail + "--=_mix--\r\n";
}

// A text body that carries a uuencoded file between two paragraphs.
std::string UuencodeMail(Random& random) {
    std::string mail = Headers(random, 2, "The file you asked for") +
                       "Content-Type: text/plain; charset=\"us-ascii\"\r\n\r\n"
                       "Here is the file.\r\n\r\nbegin 644 archive.bin\r\n";
    const std::string bytes = RandomBytes(random, 3650000);
    auto enc = [](unsigned v) { return static_cast<char>(v == 0 ? '`' : v + 32); };
    for (size_t i = 0; i < bytes.size(); i += 45) {
        const size_t n = std::min<size_t>(45, bytes.size() - i);
        mail += enc(static_cast<unsigned>(n));
        for (size_t k = 0; k < n; k += 3) {
            uint32_t v = 0;
            for (size_t j = 0; j < 3; ++j)
                v = (v << 8) | (k + j < n ? static_cast<uint8_t>(bytes[i + k + j]) : 0);
            for (int s = 18; s >= 0; s -= 6)
                mail += enc((v >> s) & 63);
        }
        mail += "\r\n";
    }
    return mail + "`\r\nend\r\n\r\nRegards,\r\nChris\r\n";
}

// One multipart/mixed of n parts: small text parts and small attachments by turns.
std::string ManyPartsMail(Random& random, size_t n) {
    std::string mail = Headers(random, 3, "Many parts") +
                       "Content-Type: multipart/mixed; boundary=\"=_many\"\r\n\r\n";
    for (size_t i = 0; i < n; ++i) {
        if (i % 2 == 0)
            mail += "--=_many\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\n\r\nPart " +
                    std::to_string(i) + " of the mail.\r\n";
        else
            mail += AttachmentPart("=_many", "item" + std::to_string(i) + ".dat",
                                   RandomBytes(random, 100 + random() % 100));
    }
    return mail + "--=_many--\r\n";
}

// One multipart/mixed of n tiny parts, a line each: parts without a header
// field (text bodies) and named attachments by turns, then one base64
// attachment.
std::string TinyPartsMail(Random& random, size_t n) {
    std::string mail = Headers(random, 5, "Tiny parts") +
                       "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n";
    for (size_t i = 0; i < n; ++i) {
        if (i % 2 == 0)
            mail += "--B\r\n\r\nx\r\n";
        else
            mail += "--B\r\nContent-Type: application/octet-stream; name=\"f" + std::to_string(i) +
                    ".bin\"\r\n\r\nx\r\n";
    }
    return mail + AttachmentPart("B", "last.exe", RandomBytes(random, 64)) + "--B--\r\n";
}

// A text body of n inline uuencoded files of three bytes each (15 MB for
// 400,000): the conversion makes parts of them within the part bound and the
// tree's budget, the rest one attachment of its raw bytes.
std::string UuencodeBlocksMail(Random& random, size_t n) {
    std::string mail = Headers(random, 6, "Many uuencoded files") +
                       "Content-Type: text/plain; charset=\"us-ascii\"\r\n\r\nSee attached.\r\n";
    for (size_t i = 0; i < n; ++i)
        mail += "begin 644 f" + std::to_string(i) + ".txt\r\n#86)C\r\n`\r\nend\r\n";
    return mail;
}

// Messages inside messages: each level a text part and the next message.
std::string NestedMail(Random& random, size_t depth) {
    std::string inner = Headers(random, depth, "Level " + std::to_string(depth)) +
                        "Content-Type: text/plain\r\n\r\nThe innermost text.\r\n";
    for (size_t level = depth; level-- > 0;) {
        const std::string b = "=_level" + std::to_string(level);
        inner = Headers(random, level, "Level " + std::to_string(level)) +
                "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n--" + b +
                "\r\nContent-Type: text/plain\r\n\r\nText of level " + std::to_string(level) +
                ".\r\n--" + b + "\r\nContent-Type: message/rfc822\r\n\r\n" + inner + "--" + b +
                "--\r\n";
    }
    return inner;
}

// A text and n small attachments: the mail whose attachments the host removes
// or replaces before it saves (two sizes, to show the cost grows with n alone).
std::string SaveMail(Random& random, size_t n) {
    const char* subject = n == 4000 ? "Four thousand attachments" : "Many attachments";
    std::string mail = Headers(random, 4, subject) +
                       "Content-Type: multipart/mixed; boundary=\"=_save\"\r\n\r\n" +
                       TextPart("=_save", "plain", Prose(random, 500));
    for (size_t i = 0; i < n; ++i)
        mail += AttachmentPart("=_save", "doc" + std::to_string(i) + ".pdf",
                               RandomBytes(random, 800 + random() % 400));
    return mail + "--=_save--\r\n";
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string FileName(size_t i) {
    char name[32];
    std::snprintf(name, sizeof name, "mail%05zu.eml", i);
    return name;
}

}  // namespace

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"attach50", "50 MB mail, base64 attachments", Work::Scan},
        {"qp20", "20 MB quoted-printable text", Work::Scan},
        {"small10k", "10,000 small mails", Work::Scan},
        {"uu5", "5 MB inline uuencode", Work::Scan},
        {"parts10k", "one mail, 10,000 parts", Work::Scan},
        {"nest10", "nested messages, 10 deep", Work::Scan},
        {"nest100", "nested messages, 100 deep", Work::Scan},
        {"nest1000", "nested messages, 1,000 deep", Work::Scan},
        {"parts100k", "one mail, 100,000 parts", Work::Scan},
        {"tiny100k", "one mail, 100,000 tiny parts, every getter", Work::ScanEvery},
        {"uu400k", "one text, 400,000 inline uuencoded files", Work::Scan},
        {"remove1k", "save, 1,000 attachments removed", Work::SaveRemoved},
        {"remove4k", "save, 4,000 attachments removed", Work::SaveRemoved},
        {"replace1k", "save, 1,000 attachments replaced", Work::SaveReplaced},
        {"replace4k", "save, 4,000 attachments replaced", Work::SaveReplaced},
    };
    return cases;
}

std::vector<std::string> CorpusFiles(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".eml")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> MakeCorpus(const Case& c, const std::string& folder) {
    const fs::path dir(folder);
    if (fs::exists(dir / "complete"))
        return CorpusFiles(folder);
    fs::remove_all(dir);
    fs::create_directories(dir);
    uint64_t seed = 1469598103934665603ULL;  // FNV-1a of the name: the same on every machine
    for (const char ch : c.name)
        seed = (seed ^ static_cast<uint8_t>(ch)) * 1099511628211ULL;
    Random random(seed);
    const std::string& n = c.name;
    if (n == "attach50") {
        WriteFile(dir / FileName(0), AttachmentMail(random));
    } else if (n == "qp20") {
        WriteFile(dir / FileName(0), QuotedPrintableMail(random));
    } else if (n == "small10k") {
        for (size_t i = 0; i < 10000; ++i)
            WriteFile(dir / FileName(i), SmallMail(random, i));
    } else if (n == "uu5") {
        WriteFile(dir / FileName(0), UuencodeMail(random));
    } else if (n == "parts10k") {
        WriteFile(dir / FileName(0), ManyPartsMail(random, 10000));
    } else if (n == "parts100k") {
        WriteFile(dir / FileName(0), ManyPartsMail(random, 100000));
    } else if (n == "tiny100k") {
        WriteFile(dir / FileName(0), TinyPartsMail(random, 100000));
    } else if (n == "uu400k") {
        WriteFile(dir / FileName(0), UuencodeBlocksMail(random, 400000));
    } else if (n.rfind("nest", 0) == 0) {
        WriteFile(dir / FileName(0), NestedMail(random, std::stoul(n.substr(4))));
    } else if (n == "remove1k" || n == "replace1k") {
        WriteFile(dir / FileName(0), SaveMail(random, 1000));
    } else {
        WriteFile(dir / FileName(0), SaveMail(random, 4000));
    }
    WriteFile(dir / "complete", "");
    return CorpusFiles(folder);
}

}  // namespace hostjob
