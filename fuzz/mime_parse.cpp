// Parses random bytes as a mail: walks every node, checks that the unchanged
// tree assembles to exactly the input, then rebuilds every multipart body
// from its parts and checks that the rebuilt mail parses to the same
// structure. Runs under libFuzzer, and as a replay of the seeds in the
// ordinary test run (tests/mime).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MarkRebuilt.h"
#include "mime/Mime.h"

namespace {

// Aborting, rather than returning a failure, is what makes libFuzzer record the input as a crash;
// unlike assert, the check also stays active when NDEBUG is defined.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "mime_parse: %s\n", what);
        std::abort();
    }
}

// Running total that gives each accessor result a use. Its value has no meaning, and being
// unsigned it may wrap.
size_t g_sink = 0;

void Touch(std::string_view text) {
    g_sink += text.size();
}

// Recurses through the address types: an address list leads to mailboxes or groups, a group to its
// mailbox list, and that to single mailboxes. Classes without a case only have their text read.
void WalkFieldBody(const mime::FieldBody& body) {
    Touch(body.getString());
    switch (body.class_().id()) {
        case mime::ClassId::MediaType:
        case mime::ClassId::DispositionType: {
            const auto& p = static_cast<const mime::ParameterizedFieldBody&>(body);
            for (int i = 0; i < p.numParameters(); ++i) {
                Touch(p.parameterAt(i).getString());
                Touch(p.parameterAt(i).value());
            }
            // Looked up whether or not the field has such a parameter, so the lookup of an absent
            // name is exercised too.
            Touch(p.parameterValue("name"));
            Touch(p.parameterValue("filename"));
            // The case is shared with DispositionType, for which the cast gives null and the type
            // accessors are skipped.
            if (const auto* t = mime::node_cast<mime::MediaType>(&body)) {
                Touch(t->type());
                Touch(t->subtype());
                g_sink += static_cast<size_t>(t->typeAsEnum());
            }
            break;
        }
        case mime::ClassId::Text: {
            const auto& t = static_cast<const mime::Text&>(body);
            std::string raw;
            for (int i = 0; i < t.numEncodedWords(); ++i) {
                raw += t.encodedWordAt(i).getString();
                Touch(t.encodedWordAt(i).decodedText());
            }
            // The words must join up to the whole text with no gap or overlap; a text with no
            // words passes only if it is empty.
            Check(raw == body.getString(), "text words do not cover the field body");
            break;
        }
        case mime::ClassId::AddressList: {
            const auto& list = static_cast<const mime::AddressList&>(body);
            for (int i = 0; i < list.numAddresses(); ++i) {
                WalkFieldBody(list.addressAt(i));
            }
            break;
        }
        case mime::ClassId::Group:
            WalkFieldBody(static_cast<const mime::Group&>(body).mailboxList());
            break;
        case mime::ClassId::MailboxList: {
            const auto& list = static_cast<const mime::MailboxList&>(body);
            for (int i = 0; i < list.numMailboxes(); ++i) {
                WalkFieldBody(list.mailboxAt(i));
            }
            break;
        }
        case mime::ClassId::Mailbox: {
            const auto& m = static_cast<const mime::Mailbox&>(body);
            Touch(m.encodedDisplayName());
            Touch(m.localPart());
            Touch(m.domain());
            break;
        }
        case mime::ClassId::DateTime: {
            const auto& d = static_cast<const mime::DateTime&>(body);
            g_sink += static_cast<size_t>(d.asCalendarTime() + d.year() + d.second());
            break;
        }
        default:
            break;
    }
}

// Depth first: an entity's own headers and body come before its parts, then before a nested
// message.
void Walk(const mime::Entity& entity) {
    const mime::Headers& headers = entity.headers();
    Touch(headers.getString());
    for (int i = 0; i < headers.numFields(); ++i) {
        Touch(headers.fieldAt(i).fieldName());
        WalkFieldBody(headers.fieldAt(i).fieldBody());
    }
    const mime::Body& body = entity.body();
    Touch(body.getString());
    for (int i = 0; i < body.numBodyParts(); ++i) {
        Walk(body.bodyPartAt(i));
    }
    if (body.message()) {
        Walk(*body.message());
    }
}

// Type, part count and leaf sizes of every entity.
std::string Structure(const mime::Entity& entity) {
    // With no content type chosen anywhere, a multipart holding leaves of 5 and 12 bytes gives
    // "[:5,:12,]".
    std::string out;
    if (const mime::Field* f = entity.headers().chosenContentType()) {
        const auto& t = static_cast<const mime::MediaType&>(f->fieldBody());
        out += std::to_string(t.typeAsEnum());
    }
    const mime::Body& body = entity.body();
    // A nested message is tested first, then parts; a multipart in which no part was found
    // therefore counts as a leaf with its size.
    if (body.message()) {
        out += "{" + Structure(*body.message()) + "}";
    } else if (body.numBodyParts() > 0) {
        out += "[";
        for (int i = 0; i < body.numBodyParts(); ++i) {
            out += Structure(body.bodyPartAt(i)) + ",";
        }
        out += "]";
    } else {
        out += ":" + std::to_string(body.getString().size());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    mime::Message message(input);
    message.parse();
    Walk(message);
    message.assemble();
    Check(message.getString() == input, "unchanged assembly differs from the input");

    std::string before = Structure(message);
    rebuild::MarkBodies(message);
    message.assemble();
    if (!message.readsBackAsWritten()) {
        return 0;  // said so: a host's save of it is refused
    }
    std::string rebuilt(message.getString());
    mime::Message again(rebuilt);
    again.parse();
    Walk(again);
    if (Structure(again) != before) {
        std::fprintf(stderr, "before: %s\nafter:  %s\n", before.c_str(), Structure(again).c_str());
        Check(false, "the rebuilt mail parses to another structure");
    }
    return 0;
}
