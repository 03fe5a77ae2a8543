// An entity: a header block and a body (a message or a body part).
//
// Use: entity.headers() and entity.body() give the two halves; parse() splits
// the entity's text into them (and the body into its parts), assemble()
// rebuilds what changed. After parse, a header block or body that was not
// found has empty text.
#pragma once

#include <memory>
#include <vector>

#include "mime/Body.h"
#include "mime/Headers.h"
#include "mime/Library.h"
#include "mime/Node.h"

namespace mime {

class Entity : public Node {
public:
    ~Entity() override;

    Headers& headers() { return m_headers; }
    const Headers& headers() const { return m_headers; }
    Body& body() { return m_body; }
    const Body& body() const { return m_body; }

    void parse() override;
    void assemble() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

    // The bytes between the header block and the body as parsed (the empty
    // line), or empty when there was none.
    std::string_view separator() const;

    // The bound the parse of this entity met, or Bound::None. An entity at a
    // bound keeps the rest of its bytes whole in its body, unsplit, so that
    // its user can hand them on as one piece: a body part keeps no header
    // field and its body is all its bytes; a message keeps the fields read
    // before the bound (a message needs its header block) and its body holds
    // the rest (with the rest of the header block, when the budget ran out
    // in it).
    Bound bound() const { return m_bound; }

    // Levels of nested messages above this entity (0 in the top message).
    int messageDepth() const;
    // Levels of multipart bodies above this entity inside its message.
    int multipartDepth() const;
    // Entities from this one up to the top (1 for a top message).
    int entityDepth() const;

    // False when the last assembly rebuilt a multipart body here or below
    // for which no boundary reads back as written: its text, read again,
    // would split elsewhere (another Content-Type field of its entity shows
    // more in the lines it keeps), so the text is no copy of the tree to
    // hand on. True for a tree never rebuilt.
    bool readsBackAsWritten() const;

protected:
    Entity();
    void assembleChildren() override;
    void writeChildren(String& out) const override;

private:
    // What writeChildren writes before the body: the header block and the
    // line that ends it.
    void writeHead(String& out) const;

    void chooseDuplicates();
    void reconcileBoundary();
    // The multipart bodies inside this entity's body, depth first.
    void collectInnerBodies(std::vector<Body*>& out) const;
    // True when every multipart body inside this entity's body reads back
    // as it would now be written (its boundary, parts and close line).
    bool innerBodiesReadBack() const;
    // Stops the parse at a bound: the bytes from `bodyBegin` on become the
    // body, kept whole (a body part keeps none of its fields: bodyBegin 0).
    void keepWhole(Bound bound, size_t bodyBegin);

    // Held in place: an entity always has exactly these two, made with it.
    Headers m_headers;
    Body m_body;
    size_t m_separatorBegin = 0;
    size_t m_separatorLength = 0;
    bool m_hasSeparator = false;
    Bound m_bound = Bound::None;
    bool m_restOfHeadersInBody = false;  // the budget ran out in the header block
    bool m_boundaryUnsound = false;      // no boundary read back at the last rebuild

    friend class Body;
    friend class Node;
};

}  // namespace mime
