// The direct parts of one body by name, for the replacements: a host that
// replaces every attachment of a mail names each one, and the parts' names
// are read once per body, not once per replacement, so that replacing them
// all stays linear in their number.
//
// The index holds the plain names (ASCII without encoded words, which match
// only themselves in any ASCII letter case) in a table and keeps the other
// parts in a list that is searched part by part, so the first part that
// matches is the same one a search from the front finds. It is rebuilt when
// the body's parts are no longer the ones it was built from, and must be
// cleared when a part's name changes or the tree goes.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace mime {
class Body;
class BodyPart;
}  // namespace mime

class CNamedPartIndex {
public:
    // The plain names of a part (each name as it stands, ASCII letters in
    // lower case), or false when one of its names needs the full comparison.
    using PlainNames = bool (*)(mime::BodyPart& part, std::vector<std::string>* pNames);
    // True when the part has the name, by the full comparison.
    using HasName = bool (*)(mime::BodyPart& part, const std::u16string& strName);

    // The first direct part of `body` that has the name, or none.
    mime::BodyPart* FindFirst(mime::Body& body, const std::u16string& strName,
                              PlainNames plainNames, HasName hasName);
    void Clear();

private:
    bool Matches(mime::Body& body) const;
    void Build(mime::Body& body, PlainNames plainNames);

    mime::Body* m_pBody = nullptr;
    std::vector<mime::BodyPart*> m_arrayPart;           // the parts it was built from
    std::vector<int> m_arrayOther;                      // positions of the other parts, in order
    std::unordered_map<std::string, int> m_mapFirst;    // plain name -> first position
};
