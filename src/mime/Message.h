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

#include <cstdint>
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

    // Parses; a top message first sets the tree's memory budget (below).
    void parse() override;

    // The memory the parse of a top message may give its nodes: a small
    // multiple of the mail's size with a floor, so that no mail (however
    // many tiny fields or words it has) makes a tree much larger than
    // itself, and beside it room for as many entities as the part bound
    // (kMaxBodyParts) allows, so that every mail within that bound is
    // split whole however tiny its parts. Past it, what is left of a body,
    // header block or field stays in one node (reported as NodeBudget); no
    // byte is dropped.
    static constexpr size_t kBudgetPerByte = 8;
    static constexpr size_t kBudgetFloor = size_t{8} << 20;
    // The budget the last parse of this top message started with, and what
    // is left of it (both 0 before a parse and for a nested message).
    size_t budgetGiven() const { return m_budgetGiven; }
    size_t budgetLeft() const { return m_budget; }
    // For a part its user adds to the parsed tree (a converted uuencoded
    // block): takes what the part, `fields` header fields with a parameter
    // each and `textBytes` bytes of text cost; false, taking nothing more,
    // once the budget is spent. Always true for a tree not parsed.
    bool takeBudgetForPart(size_t fields, size_t textBytes);

    // Counts the changes to where the tree's parts and nested messages stand
    // (a part added, removed or moved, a body or entity read again from new
    // text, a parse): a user that keeps where nodes stand in this tree knows
    // by it whether that still holds. Other edits (a field's text, a leaf's
    // content) leave it as it is. Counted on the top message of the tree.
    uint64_t structureStamp() const { return m_structure; }

private:
    RepairSink* m_sink = nullptr;
    uint64_t m_structure = 0;
    size_t m_budget = 0;
    size_t m_budgetGiven = 0;
    size_t m_entitiesLeft = 0;
    friend class Node;
};

}  // namespace mime
