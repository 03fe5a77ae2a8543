// The parts of one message's body by name, for the replacements: a host that
// replaces every attachment of a mail names each one, and reading every
// part's names again for each of them made the replacements quadratic.
//
// Two tiers, each searched as a search from the front would take it: the
// direct parts of the body, then the parts below them (body by body, each
// body's parts before the parts below them). A tier files every part under
// each reading of its names (as the full comparison reads them: encoded
// words in their charsets, the ANSI code page, ...), ASCII letters in lower
// case, each with the parts that carry it in order; a name the host gives is
// looked up once and the first part filed under it that still has the name
// is the one a search from the front finds.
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
    // Every reading of the part's names that the full comparison accepts.
    using NameReadings = void (*)(mime::BodyPart& part, std::vector<std::u16string>* pReadings);
    // True when the part has the name, by the full comparison.
    using HasName = bool (*)(mime::BodyPart& part, const std::u16string& strName);

    // The first direct part of `body` that has the name, or none; nStamp is
    // the structure stamp of the tree the body stands in.
    mime::BodyPart* FindFirst(mime::Body& body, uint64_t nStamp, const std::u16string& strName,
                              NameReadings readings, HasName hasName);
    // The first part below the direct parts that has the name, or none.
    mime::BodyPart* FindDeeper(mime::Body& body, uint64_t nStamp, const std::u16string& strName,
                               NameReadings readings, HasName hasName);
    // The part has new names now (a part the index does not hold clears it).
    void Renamed(mime::BodyPart& part, NameReadings readings);
    void Clear();

private:
    // The parts filed under one name, by their rank in the tier; those
    // before nHead no longer carry it.
    struct CRanks {
        std::vector<int> arrayRank;
        size_t nHead = 0;
    };
    struct CTier {
        std::vector<mime::BodyPart*> arrayPart;  // in the order of a search from the front
        std::unordered_map<std::u16string, CRanks> mapName;
    };

    void Build(mime::Body& body, uint64_t nStamp, NameReadings readings);
    mime::BodyPart* Search(CTier& tier, const std::u16string& strName, HasName hasName);
    static void File(CTier& tier, int nRank, NameReadings readings, bool bInOrder);

    mime::Body* m_pBody = nullptr;
    uint64_t m_nStamp = 0;
    CTier m_direct;
    CTier m_deeper;
    // Each part's tier (true for the deeper one) and rank, for Renamed.
    std::unordered_map<const mime::BodyPart*, std::pair<bool, int>> m_mapRank;
};
