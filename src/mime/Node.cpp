// The node base: shared text slices, change marks and class identity.
#include "mime/Node.h"

#include "mime/AssemblyRun.h"
#include "mime/Body.h"
#include "mime/Entity.h"
#include "mime/Library.h"
#include "mime/Message.h"
#include "mime/ParseSupport.h"

namespace mime {

bool Class::isA(ClassId id) const {
    for (const Class* c = this; c != nullptr; c = c->m_base) {
        if (c->m_id == id) {
            return true;
        }
    }
    return false;
}

TextSlice TextSlice::Own(String text) {
    TextSlice slice;
    slice.length = text.size();
    // An empty text keeps a null buffer, which view() turns into an empty view.
    if (!text.empty()) {
        slice.buffer = std::make_shared<const String>(std::move(text));
    }
    return slice;
}

const Class& Node::staticClass() {
    static const Class c(ClassId::Node, "Node", nullptr);
    return c;
}

Node::~Node() = default;

namespace {

// Whether parts or a nested message stand in the node's body (or in the
// node, when it is a body).
bool HoldsEntities(const Node& node) {
    const Body* body = node_cast<Body>(&node);
    if (const Entity* entity = node_cast<Entity>(&node)) {
        body = &entity->body();
    }
    return body != nullptr && (body->numBodyParts() > 0 || body->message() != nullptr);
}

}  // namespace

void Node::setString(String text) {
    m_text = TextSlice::Own(std::move(text));
    const bool held = HoldsEntities(*this);
    parse();
    if (held || HoldsEntities(*this)) {
        noteStructureChange();
    }
    m_modified = false;
    if (m_parent != nullptr) {
        m_parent->setModified();
    }
}

void Node::noteStructureChange() {
    Node* top = this;
    while (top->m_parent != nullptr) {
        top = top->m_parent;
    }
    if (Message* message = node_cast<Message>(top)) {
        ++message->m_structure;
    }
}

void Node::setModified() {
    // All the way up: a node made changed while detached (a new field or
    // part) keeps its mark when it is attached, and its new ancestors must
    // learn of it too.
    for (Node* n = this; n != nullptr; n = n->m_parent) {
        n->m_modified = true;
    }
}

thread_local AssemblyRun* AssemblyRun::s_current = nullptr;

AssemblyRun::AssemblyRun(Node& top) : m_top(top), m_outer(s_current) {
    s_current = this;
}

AssemblyRun::~AssemblyRun() {
    s_current = m_outer;
    // Left by an exception: the nodes are rebuilt by the next assembly.
    for (Node* node : m_pending) {
        if (node->m_pending) {
            node->m_pending = false;
            node->m_modified = true;
        }
    }
}

bool AssemblyRun::holds(const Node& node) const {
    for (const Node* n = &node; n != nullptr; n = n->parent()) {
        if (n == &m_top) {
            return true;
        }
    }
    return false;
}

bool AssemblyRun::defers(const Node& node) {
    const ClassId id = node.class_().id();
    return id == ClassId::Body || node.class_().isA(ClassId::Entity);
}

void AssemblyRun::addPending(Node& node) {
    node.m_pending = true;
    m_pending.push_back(&node);
}

void AssemblyRun::noteWritten(const Node& node, const String& out, size_t begin) {
    if (&out == m_out && node.m_pending) {
        m_written.push_back({const_cast<Node*>(&node), begin, out.size() - begin});
    }
}

String AssemblyRun::takeScratch() {
    String text = std::move(m_scratch);
    m_scratch = String();
    text.clear();
    return text;
}

void AssemblyRun::returnScratch(String&& text) {
    if (text.capacity() > m_scratch.capacity()) {
        m_scratch = std::move(text);
    }
}

void AssemblyRun::run() {
    m_top.assembleChildren();
    String out = takeScratch();
    m_out = &out;
    m_top.writeChildren(out);
    m_out = nullptr;
    TextSlice text = TextSlice::Own(std::move(out));
    for (const Written& w : m_written) {
        if (w.node->m_pending) {
            w.node->m_text = text.sub(w.begin, w.length);
            w.node->m_pending = false;
        }
    }
    // The rest were written into copies only (or not at all): each takes
    // its own text, as written from its children.
    for (Node* node : m_pending) {
        if (node->m_pending) {
            String own;
            node->writeChildren(own);
            node->m_text = TextSlice::Own(std::move(own));
            node->m_pending = false;
        }
    }
    m_pending.clear();
    m_top.m_text = std::move(text);
    m_top.m_modified = false;
}

void Node::assemble() {
    if (!m_modified) {
        return;
    }
    const SettingsReading reading;
    AssemblyRun* run = AssemblyRun::current();
    if (run == nullptr || !run->holds(*this)) {
        AssemblyRun own(*this);
        own.run();
        return;
    }
    if (&run->top() == this) {
        run->run();
        return;
    }
    assembleChildren();
    if (AssemblyRun::defers(*this)) {
        // Written by the outermost node, with this one's bytes in place.
        m_modified = false;
        run->addPending(*this);
        return;
    }
    String out;
    writeChildren(out);
    m_text = TextSlice::Own(std::move(out));
    m_modified = false;
}

void Node::writeTo(String& out) const {
    AssemblyRun* run = AssemblyRun::current();
    const size_t begin = out.size();
    if (m_modified || m_pending) {
        const SettingsReading reading;
        writeChildren(out);
    } else {
        out.append(getString());
    }
    if (run != nullptr) {
        run->noteWritten(*this, out, begin);
    }
}

bool Node::writtenContains(std::string_view needle) const {
    if (needle.empty()) {
        return true;
    }
    if (!m_modified && !m_pending) {
        return getString().find(needle) != std::string_view::npos;
    }
    const Entity* entity = node_cast<Entity>(this);
    const Body* body = entity ? &entity->body() : nullptr;
    if (body == nullptr || body->m_modified || body->m_pending) {
        String text;
        writeTo(text);
        return text.find(needle) != String::npos;
    }
    // As writeChildren writes it: the head, then the body as it stands; the
    // needle may also stand across the two.
    const SettingsReading reading;
    String head;
    entity->writeHead(head);
    const std::string_view rest = body->getString();
    if (head.find(needle) != String::npos || rest.find(needle) != std::string_view::npos) {
        return true;
    }
    const size_t keep = needle.size() - 1;
    String seam = head.substr(head.size() > keep ? head.size() - keep : 0);
    seam.append(rest.substr(0, keep));
    return seam.find(needle) != String::npos;
}

void Node::writeChildren(String& out) const {
    out.append(getString());
}

RepairSink* Node::repairSink() const {
    // Only the root counts: a nested message's own sink is passed over, and a detached subtree
    // whose root is not a message has none.
    const Node* top = this;
    while (top->m_parent != nullptr) {
        top = top->m_parent;
    }
    if (const Message* message = node_cast<Message>(top)) {
        return message->sink();
    }
    return nullptr;
}

namespace {

// The top message of the node's tree when it keeps a budget, else none.
Message* BudgetHolder(const Node* node) {
    while (node->parent() != nullptr) {
        node = node->parent();
    }
    Message* message = const_cast<Message*>(node_cast<Message>(node));
    return message && message->budgetGiven() != 0 ? message : nullptr;
}

}  // namespace

bool Node::takeEntityBudget() const {
    Message* message = BudgetHolder(this);
    if (message && message->m_entitiesLeft > 0) {
        --message->m_entitiesLeft;
        return true;
    }
    return takeBudget(parse::kEntityCost);
}

bool Node::takeBudget(size_t cost) const {
    Message* message = BudgetHolder(this);
    if (!message) {
        return true;
    }
    if (message->m_budget < cost) {
        if (message->m_budget != 0) {
            message->m_budget = 0;
            report(RepairKind::NodeBudget, 0);
        }
        return false;
    }
    message->m_budget -= cost;
    return true;
}

void Node::report(RepairKind kind, size_t position) const {
    if (RepairSink* sink = repairSink()) {
        // Turns the position into an offset in the shared buffer: position 5 in a node that begins
        // at 200 is reported as 205.
        sink->onRepair(kind, m_text.begin + position);
    }
}

}  // namespace mime
