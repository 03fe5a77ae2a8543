// The node base: shared text slices, change marks and class identity.
#include "mime/Node.h"

#include "mime/Body.h"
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

std::string_view Node::getString() const {
    return m_text.view();
}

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

void Node::assemble() {
    if (!m_modified) {
        return;
    }
    const SettingsReading reading;
    assembleChildren();
    String out;
    writeChildren(out);
    m_text = TextSlice::Own(std::move(out));
    m_modified = false;
}

void Node::writeTo(String& out) const {
    if (m_modified) {
        const SettingsReading reading;
        writeChildren(out);
    } else {
        out.append(getString());
    }
}

void Node::writeChildren(String& out) const {
    out.append(getString());
}

RepairSink* Node::repairSink() const {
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
        sink->onRepair(kind, m_text.begin + position);
    }
}

}  // namespace mime
