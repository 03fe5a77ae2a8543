// The parts of one message's body by name, for the replacements: a host that
// replaces every attachment of a mail names each one, and reading every
// part's names again for each of them made the replacements quadratic.
//
// Two tiers, each searched as a search from the front would take it: the
// direct parts of the body, then the parts below them (body by body, each
// body's parts before the parts below them). A tier holds the plain names
// (ASCII without encoded words, which match only themselves in any ASCII
// letter case) in a table, each with the parts that carry it in order, and
// keeps the other parts in a list that is searched part by part, so the
// first part that matches is the same one a search from the front finds.
//
// The index is made again whenever the parts stand otherwise than when it
// was made (by the structure stamp of the tree's top message). A part that
// no longer carries a name it was filed under is passed over; a part that
// takes a new name must be reported with Renamed. Must be cleared when the
// tree goes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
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

    // The first direct part of `body` that has the name, or none; nStamp is
    // the structure stamp of the tree the body stands in.
    mime::BodyPart* FindFirst(mime::Body& body, uint64_t nStamp, const std::u16string& strName,
                              PlainNames plainNames, HasName hasName);
    // The first part below the direct parts that has the name, or none.
    mime::BodyPart* FindDeeper(mime::Body& body, uint64_t nStamp, const std::u16string& strName,
                               PlainNames plainNames, HasName hasName);
    // The part has new names now (a part the index does not hold clears it).
    void Renamed(mime::BodyPart& part, PlainNames plainNames);
    void Clear();

private:
    // The parts with one plain name, by their rank in the tier; those before
    // m_nHead no longer carry it.
    struct CRanks {
        std::vector<int> arrayRank;
        size_t nHead = 0;
    };
    struct CTier {
        std::vector<mime::BodyPart*> arrayPart;  // in the order of a search from the front
        std::vector<int> arrayOther;             // ranks of the other parts, in order
        std::unordered_map<std::string, CRanks> mapName;
    };

    void Build(mime::Body& body, uint64_t nStamp, PlainNames plainNames);
    mime::BodyPart* Search(CTier& tier, const std::u16string& strName, HasName hasName);
    static void File(CTier& tier, int nRank, PlainNames plainNames);

    mime::Body* m_pBody = nullptr;
    uint64_t m_nStamp = 0;
    CTier m_direct;
    CTier m_deeper;
    // Each part's tier (true for the deeper one) and rank, for Renamed.
    std::unordered_map<const mime::BodyPart*, std::pair<bool, int>> m_mapRank;
};
