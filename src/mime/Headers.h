// The header block of an entity: its fields in order.
//
// Use:
//     for (int i = 0; i < headers.numFields(); ++i) { mime::Field& f = headers.fieldAt(i); ... }
//     if (headers.hasField("content-type")) { mime::MediaType& t = headers.contentType(); ... }
// contentType(), contentTransferEncoding(), contentDisposition() and subject()
// append the field when it is absent. When a mail has the field twice, they
// give the one the parser chose (the one that shows more, see Entity).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "mime/Node.h"

namespace mime {

class Field;
class FieldBody;
class MediaType;
class TransferEncodingType;
class DispositionType;
class Text;
class AddressList;
class MailboxList;
class Mailbox;
class DateTime;

class Headers : public Node {
public:
    Headers();
    ~Headers() override;

    // True when a field of that name exists (ASCII case ignored); a field
    // that an accessor made and nobody filled does not count.
    bool hasField(std::string_view name) const;
    int numFields() const { return static_cast<int>(m_fields.size()); }
    // The field at `index` (0 <= index < numFields()).
    Field& fieldAt(int index) { return *m_fields[static_cast<size_t>(index)]; }
    const Field& fieldAt(int index) const { return *m_fields[static_cast<size_t>(index)]; }
    // The first field of that name, or none.
    Field* findField(std::string_view name);
    const Field* findField(std::string_view name) const;
    // Removes the field and hands it back (none for a bad index).
    std::unique_ptr<Field> removeFieldAt(int index);
    // Appends a field (ownership passes to the header block).
    void addField(std::unique_ptr<Field> field);
    void addField(Field* field);
    // Inserts a field before `index` (appends when index >= numFields()).
    void insertFieldAt(int index, std::unique_ptr<Field> field);
    // Appends a new field with that name and body text; returns it.
    Field& addField(std::string_view name, std::string_view bodyText);

    // The field body of the (chosen) field of that name, created when absent.
    MediaType& contentType();
    TransferEncodingType& contentTransferEncoding();
    DispositionType& contentDisposition();
    Text& subject();
    FieldBody& fieldBody(std::string_view name);

    bool hasContentType() const { return hasField("Content-Type"); }
    bool hasContentTransferEncoding() const { return hasField("Content-Transfer-Encoding"); }
    bool hasContentDisposition() const { return hasField("Content-Disposition"); }

    // The field the parser chose among several of the same name (or the first).
    const Field* chosenContentType() const;
    const Field* chosenTransferEncoding() const;
    // The body of the chosen Content-Type field, or none without one.
    const MediaType* chosenMediaType() const;

    void parse() override;

    const Class& class_() const override { return staticClass(); }
    static const Class& staticClass();

protected:
    void assembleChildren() override;
    void writeChildren(String& out) const override;

private:
    Field& findOrCreate(std::string_view name, const Field* chosen);

    std::vector<std::unique_ptr<Field>> m_fields;
    TextSlice m_prefix;  // bytes before the first field (a byte order mark)
    const Field* m_chosenContentType = nullptr;
    const Field* m_chosenTransferEncoding = nullptr;
    // Where the last parse ran out of budget: the last field holds the rest
    // of the block from there (npos when it never ran out).
    size_t m_budgetStop = npos;

    friend class Entity;
};

}  // namespace mime
