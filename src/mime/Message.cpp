// A message: an entity that may be the top of a tree.
#include "mime/Message.h"

#include "mime/Library.h"
#include "mime/ParseSupport.h"

namespace mime {

const Class& Message::staticClass() {
    static const Class c(ClassId::Message, "Message", &Entity::staticClass());
    return c;
}

Message::Message() = default;

Message::Message(String content, Node* parent) {
    NodeAccess::setText(*this, TextSlice::Own(std::move(content)));
    NodeAccess::setParent(*this, parent);
}

Message::Message(std::shared_ptr<const String> content, Node* parent) {
    TextSlice text;
    // The length must be read before the move below empties `content`. A null pointer gives an
    // empty text.
    text.length = content ? content->size() : 0;
    text.buffer = std::move(content);
    NodeAccess::setText(*this, std::move(text));
    NodeAccess::setParent(*this, parent);
}

Message::~Message() = default;

void Message::parse() {
    if (parent() == nullptr) {
        m_budget = kBudgetFloor + kBudgetPerByte * getString().size();
        m_budgetGiven = m_budget;
        m_entitiesLeft = kMaxBodyParts;
        // Every node of the tree is made anew.
        ++m_structure;
    }
    Entity::parse();
}

bool Message::takeBudgetForPart(size_t fields, size_t textBytes) {
    return takeBudget(fields * (parse::kFieldCost + parse::kItemCost) + textBytes) &&
           takeEntityBudget();
}

}  // namespace mime
