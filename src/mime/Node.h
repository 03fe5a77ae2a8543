// The node of the mail tree and the class identity of every node.
//
// Use: every part of a parsed mail (message, header block, field, field body,
// body, body part, address...) is a Node. getString() is the node's text: a
// view of the bytes the node was parsed from until someone changes it.
// setString() replaces the text and parses it again; assemble() rebuilds the
// text of a changed node from its children (an unchanged node keeps its exact
// bytes). class_() tells the concrete class apart:
//     if (body.class_().isA(mime::ClassId::Mailbox)) ...
//     switch (body.class_().id()) { case mime::ClassId::DateTime: ... }
// The view returned by getString() stays valid until the node is changed,
// assembled or destroyed.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "mime/MimeString.h"
#include "mime/Repair.h"

namespace mime {

class Message;

// A range of shared bytes: what a node's text (and a kept preamble) is made of.
struct TextSlice {
    std::shared_ptr<const String> buffer;
    size_t begin = 0;
    size_t length = 0;

    std::string_view view() const {
        return buffer ? std::string_view(*buffer).substr(begin, length) : std::string_view();
    }
    TextSlice sub(size_t from, size_t count) const { return {buffer, begin + from, count}; }
    static TextSlice Own(String text);
};

// One value per class of the tree. The order is fixed; add at the end.
enum class ClassId : int {
    Node = 1,
    Entity,
    Message,
    BodyPart,
    Headers,
    Field,
    Body,
    FieldBody,
    Unstructured,
    Text,
    Address,
    Mailbox,
    Group,
    MailboxList,
    AddressList,
    DateTime,
    ParameterizedFieldBody,
    MediaType,
    TransferEncodingType,
    DispositionType,
    Parameter,
};

// The identity of a node's class: its id, its name and its base class.
class Class {
public:
    constexpr Class(ClassId id, const char* name, const Class* base)
        : m_id(id), m_name(name), m_base(base) {}
    ClassId id() const { return m_id; }
    const char* name() const { return m_name; }
    const Class* base() const { return m_base; }
    // True when this class is the class `id` or derives from it.
    bool isA(ClassId id) const;

private:
    ClassId m_id;
    const char* m_name;
    const Class* m_base;
};

class Node {
public:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    virtual ~Node();

    // The node's text: its bytes as parsed, or as set or assembled last.
    // (Inline: the parser and the index ask for it at every turn.)
    std::string_view getString() const { return m_text.view(); }
    // Replaces the text and parses it into children at once; the parent
    // counts as changed and is rebuilt by the next assembly.
    void setString(String text);
    // The node that holds this one, or none for a root.
    Node* parent() const { return m_parent; }

    // Parses the text into children (children made earlier are discarded).
    virtual void parse() = 0;
    // Rebuilds the text from the children when this node or one below it
    // changed; an unchanged node keeps its text.
    virtual void assemble();

    virtual const Class& class_() const = 0;
    static const Class& staticClass();

    // True when the node (or one below it) changed since the last parse or
    // assembly.
    bool isModified() const { return m_modified; }
    // Marks this node and every node above it as changed.
    void setModified();

    // Byte offset of this node's text in the buffer it was parsed from (the
    // mail, for a parsed node); used in repair reports.
    size_t offset() const { return m_text.begin; }

    // Writes the node as assemble() would make it, without changing the node
    // (used for deep copies and to measure).
    void writeTo(String& out) const;
    // True when the text writeTo would write holds `needle`; the body of an
    // entity that stands as it is gets searched in place, not copied.
    bool writtenContains(std::string_view needle) const;

    // The repair sink of the tree this node belongs to (installed on its top
    // message), or none.
    RepairSink* repairSink() const;

protected:
    Node() = default;

    void setParent(Node* parent) { m_parent = parent; }

    // The slice [begin, begin+length) of this node's text.
    TextSlice slice(size_t begin, size_t length) const { return m_text.sub(begin, length); }
    const TextSlice& textSlice() const { return m_text; }
    // Sets the text without parsing.
    void setTextSlice(TextSlice text) { m_text = std::move(text); }
    void clearModified() { m_modified = false; }
    // Counts a change to where parts or nested messages stand on the top
    // message of this node's tree (Message::structureStamp); none for a
    // tree without a message on top.
    void noteStructureChange();

    // Assembles the children (before writeChildren of a changed node).
    virtual void assembleChildren() {}
    // Appends the assembled form of the children; called for a changed node.
    // The default writes the node's text unchanged.
    virtual void writeChildren(String& out) const;

    // Reports a repair at a position of this node's text.
    void report(RepairKind kind, size_t position) const;
    // Takes `cost` bytes from the memory budget of the tree's top message;
    // false (reported once) when the budget is spent. Always true outside
    // a parsed tree.
    bool takeBudget(size_t cost) const;
    // The same for one more entity: the budget keeps room for as many
    // entities as the part bound allows, however tiny they are, and takes
    // from itself only past them.
    bool takeEntityBudget() const;

private:
    TextSlice m_text;
    Node* m_parent = nullptr;
    bool m_modified = false;
    // Assembled inside an assembly that is still going on: the node's text
    // is written once, by the outermost node, into the text of that node
    // (see assemble()); until then writeTo writes it from its children.
    bool m_pending = false;

    friend class AssemblyRun;

    // The parser's internal access (ParseSupport.h).
    friend struct NodeAccess;
};

// The node as class T when it is one (by class identity), else none.
template <class T>
T* node_cast(Node* node) {
    return node && node->class_().isA(T::staticClass().id()) ? static_cast<T*>(node) : nullptr;
}
template <class T>
const T* node_cast(const Node* node) {
    return node && node->class_().isA(T::staticClass().id()) ? static_cast<const T*>(node)
                                                             : nullptr;
}

}  // namespace mime
