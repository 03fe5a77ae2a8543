// An entity: a header block and a body (a message or a body part).
//
// Use: entity.headers() and entity.body() give the two halves; parse() splits
// the entity's text into them (and the body into its parts), assemble()
// rebuilds what changed. After parse, a header block or body that was not
// found has empty text.
#pragma once

#include <memory>

#include "mime/Node.h"

namespace mime {

class Headers;
class Body;

class Entity : public Node {
public:
    ~Entity() override;

    Headers& headers() { return *m_headers; }
    const Headers& headers() const { return *m_headers; }
    Body& body() { return *m_body; }
    const Body& body() const { return *m_body; }

    void parse() override;
    void assemble() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

    // The bytes between the header block and the body as parsed (the empty
    // line), or empty when there was none.
    std::string_view separator() const;

    // Levels of nested messages above this entity (0 in the top message).
    int messageDepth() const;
    // Levels of multipart bodies above this entity inside its message.
    int multipartDepth() const;
    // Entities from this one up to the top (1 for a top message).
    int entityDepth() const;

protected:
    Entity();
    void assembleChildren() override;
    void writeChildren(String& out) const override;

private:
    void chooseDuplicates();
    void reconcileBoundary();

    std::unique_ptr<Headers> m_headers;
    std::unique_ptr<Body> m_body;
    size_t m_separatorBegin = 0;
    size_t m_separatorLength = 0;
    bool m_hasSeparator = false;

    friend class Body;
};

}  // namespace mime
