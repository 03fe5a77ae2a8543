// A message: the top of a mail tree, or a message nested in a message/rfc822
// body.
//
// Use:
//     auto msg = std::make_unique<mime::Message>(std::move(bytes));
//     msg->setRepairSink(&sink);   // optional
//     msg->parse();
//     ... msg->headers(), msg->body() ...
//     msg->assemble();  std::string_view out = msg->getString();
// The message shares the bytes it was built over with every node of the
// parsed tree; no body is copied.
#pragma once

#include <memory>

#include "mime/Entity.h"

namespace mime {

class Message : public Entity {
public:
    Message();
    // Built over a copy (or a move) of `content`; `parent` is none for the top
    // message (a nested message is made by its body).
    explicit Message(String content, Node* parent = nullptr);
    // Built over shared bytes without copying them.
    explicit Message(std::shared_ptr<const String> content, Node* parent = nullptr);
    ~Message() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

    // The sink that receives the repairs of this tree (nested messages use
    // their top message's sink). Not owned; may be none.
    void setRepairSink(RepairSink* sink) { m_sink = sink; }
    RepairSink* sink() const { return m_sink; }

private:
    RepairSink* m_sink = nullptr;
    friend class Node;
};

}  // namespace mime
