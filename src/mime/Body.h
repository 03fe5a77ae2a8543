// The body of an entity: plain bytes, the parts of a multipart body, or the
// nested message of a message/rfc822 body.
//
// Use:
//     for (int i = 0; i < body.numBodyParts(); ++i) walk(body.bodyPartAt(i));
//     if (mime::Message* nested = body.message()) walk(*nested);
//     body.getString();   // the bytes as carried in the mail, still encoded
// Editing: addBodyPart() appends and takes ownership, removeBodyPartAt()
// hands the part back; assigning a body replaces the parts with copies of
// the other's parts (how a text body becomes multipart/mixed). A changed
// multipart body is rebuilt with the boundary of its entity's Content-Type
// (a new one is made when it has none); preamble and epilogue are kept.
#pragma once

#include <memory>
#include <vector>

#include "mime/Library.h"
#include "mime/Node.h"

namespace mime {

class BodyPart;
class MediaType;
class Message;

class Body : public Node {
public:
    Body();
    Body(const Body& other);
    // Replaces the parts (and preamble and epilogue) by copies of the other's.
    Body& operator=(const Body& other);
    // Takes the other's parts without copying them.
    Body& operator=(Body&& other);
    ~Body() override;

    int numBodyParts() const { return static_cast<int>(m_parts.size()); }
    BodyPart& bodyPartAt(int index) { return *m_parts[static_cast<size_t>(index)]; }
    const BodyPart& bodyPartAt(int index) const { return *m_parts[static_cast<size_t>(index)]; }
    // Appends the part; the body owns it from then on.
    void addBodyPart(std::unique_ptr<BodyPart> part);
    void addBodyPart(BodyPart* part);
    // Inserts before `index` (appends when index >= numBodyParts()).
    void insertBodyPartAt(int index, std::unique_ptr<BodyPart> part);
    // Takes the part out and hands it back (none for a bad index).
    std::unique_ptr<BodyPart> removeBodyPartAt(int index);
    // Takes the parts at these positions out in one pass, however many, and
    // hands them back in their order; bad and repeated positions are passed
    // over.
    std::vector<std::unique_ptr<BodyPart>> removeBodyPartsAt(std::vector<int> indexes);
    // Removes every part.
    void deleteBodyParts();

    // The nested message of a message/rfc822 body, or none.
    Message* message() { return m_message.get(); }
    const Message* message() const { return m_message.get(); }
    // Makes the body a nested message (ownership passes to the body).
    void setMessage(std::unique_ptr<Message> message);

    // Text before the first delimiter line (with the line end that precedes
    // it) and after the close delimiter line, as parsed.
    std::string_view preamble() const;
    std::string_view epilogue() const;
    void setPreamble(std::string_view text);
    void setEpilogue(std::string_view text);

    // The boundary the body was split at (or will be rebuilt with); empty for
    // a body that is not multipart.
    const String& boundary() const { return m_boundary; }
    // True when the body was split but its close delimiter was missing.
    bool closeDelimiterMissing() const { return m_closeMissing; }

    void parse() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

protected:
    void assembleChildren() override;
    void writeChildren(String& out) const override;

private:
    void split(const MediaType& type);
    void copyPartsFrom(const Body& other);

    std::vector<std::unique_ptr<BodyPart>> m_parts;
    std::unique_ptr<Message> m_message;
    String m_boundary;
    TextSlice m_preamble;
    TextSlice m_epilogue;
    bool m_closeMissing = false;
    bool m_closeLineEnd = true;  // the close delimiter line ended in a line end
    bool m_split = false;
    Bound m_bound = Bound::None;  // the bound the last parse stopped at
    // Written without a close line, as it was read: set by the entity when
    // only that reads back the same.
    bool m_omitClose = false;

    friend class Entity;
};

}  // namespace mime
