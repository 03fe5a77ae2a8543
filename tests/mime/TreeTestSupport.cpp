/*
 * Parses a mail for the tests and flattens the outcome into strings: Parse() fills the tree and
 * the sink, Structure() walks the tree recursively, and names() prints the sink's repairs for
 * failure messages.
 */
#include "TreeTestSupport.h"

namespace mimetest {

std::string RecordingSink::names() const {
    std::string out;
    for (const auto& r : repairs) {
        out += mime::RepairKindName(r.first);
        out += '@';
        out += std::to_string(r.second);
        out += ' ';
    }
    return out;
}

std::unique_ptr<mime::Message> Parse(const std::string& text, RecordingSink* sink) {
    auto message = std::make_unique<mime::Message>(text);
    // Set before parse(), or repairs reported while parsing would not reach the sink.
    message->setRepairSink(sink);
    message->parse();
    return message;
}

std::string Structure(const mime::Entity& entity) {
    std::string out;
    const mime::Field* f = entity.headers().chosenContentType();
    if (f) {
        const auto& t = static_cast<const mime::MediaType&>(f->fieldBody());
        out += t.type() + "/" + t.subtype();
    } else {
        out += "-";
    }
    const mime::Body& body = entity.body();
    // A nested message is looked for first, then parts; whatever has neither prints its body size
    // in bytes, so a multipart left whole reads "multipart/mixed 11".
    if (body.message()) {
        out += " {" + Structure(*body.message()) + "}";
    } else if (body.numBodyParts() > 0) {
        out += "[" + std::to_string(body.numBodyParts()) + "]";
        for (int i = 0; i < body.numBodyParts(); ++i) {
            out += " (" + Structure(body.bodyPartAt(i)) + ")";
        }
    } else {
        out += " " + std::to_string(body.getString().size());
    }
    return out;
}

}  // namespace mimetest
