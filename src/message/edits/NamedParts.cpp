#include "message/edits/NamedParts.h"

#include <algorithm>

#include "mime/Body.h"
#include "mime/BodyPart.h"

namespace {

// The name with its ASCII letters in lower case: two names the comparison
// holds equal (ASCII letters in any case) are the same key.
std::u16string Folded(std::u16string strName) {
    for (char16_t& c : strName)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + (u'a' - u'A'));
    return strName;
}

// Adds nRank to the ranks from nFrom on, keeping them in order.
void InsertRank(std::vector<int>& arrayRank, size_t nFrom, int nRank) {
    const auto it = std::lower_bound(arrayRank.begin() + static_cast<std::ptrdiff_t>(nFrom),
                                     arrayRank.end(), nRank);
    if (it == arrayRank.end() || *it != nRank)
        arrayRank.insert(it, nRank);
}

}  // namespace

mime::BodyPart* CNamedPartIndex::FindFirst(mime::Body& body, uint64_t nStamp,
                                           const std::u16string& strName, NameReadings readings,
                                           HasName hasName) {
    if (m_pBody != &body || m_nStamp != nStamp)
        Build(body, nStamp, readings);
    return Search(m_direct, strName, hasName);
}

mime::BodyPart* CNamedPartIndex::FindDeeper(mime::Body& body, uint64_t nStamp,
                                            const std::u16string& strName, NameReadings readings,
                                            HasName hasName) {
    if (m_pBody != &body || m_nStamp != nStamp)
        Build(body, nStamp, readings);
    return Search(m_deeper, strName, hasName);
}

mime::BodyPart* CNamedPartIndex::Search(CTier& tier, const std::u16string& strName,
                                        HasName hasName) {
    const auto it = tier.mapName.find(Folded(strName));
    if (it == tier.mapName.end())
        return nullptr;
    // A part renamed since it was filed under the name is passed over for
    // good: each one costs one comparison in all.
    CRanks& ranks = it->second;
    while (ranks.nHead < ranks.arrayRank.size() &&
           !hasName(*tier.arrayPart[static_cast<size_t>(ranks.arrayRank[ranks.nHead])], strName))
        ++ranks.nHead;
    if (ranks.nHead == ranks.arrayRank.size())
        return nullptr;
    return tier.arrayPart[static_cast<size_t>(ranks.arrayRank[ranks.nHead])];
}

void CNamedPartIndex::Renamed(mime::BodyPart& part, NameReadings readings) {
    const auto it = m_mapRank.find(&part);
    if (it == m_mapRank.end()) {
        Clear();
        return;
    }
    File(it->second.first ? m_deeper : m_direct, it->second.second, readings, false);
}

void CNamedPartIndex::Clear() {
    m_pBody = nullptr;
    m_nStamp = 0;
    m_direct = CTier();
    m_deeper = CTier();
    m_mapRank.clear();
}

// Files the part of rank nRank under each of its readings: appended while
// the tier is built in order, else put in its place among the parts that
// are still filed there.
void CNamedPartIndex::File(CTier& tier, int nRank, NameReadings readings, bool bInOrder) {
    std::vector<std::u16string> arrayReading;
    readings(*tier.arrayPart[static_cast<size_t>(nRank)], &arrayReading);
    for (std::u16string& strReading : arrayReading) {
        CRanks& ranks = tier.mapName[Folded(std::move(strReading))];
        if (!bInOrder)
            InsertRank(ranks.arrayRank, ranks.nHead, nRank);
        else if (ranks.arrayRank.empty() || ranks.arrayRank.back() != nRank)
            ranks.arrayRank.push_back(nRank);
    }
}

void CNamedPartIndex::Build(mime::Body& body, uint64_t nStamp, NameReadings readings) {
    Clear();
    const int nParts = body.numBodyParts();
    m_direct.arrayPart.reserve(static_cast<size_t>(nParts));
    for (int i = 0; i < nParts; ++i) {
        m_direct.arrayPart.push_back(&body.bodyPartAt(i));
        m_mapRank.emplace(&body.bodyPartAt(i), std::make_pair(false, i));
        File(m_direct, i, readings, true);
    }
    // Below the direct parts, body by body, without entering forwarded mails
    // (they are messages of their own): each body's parts, then the bodies
    // of those parts in order.
    std::vector<mime::Body*> stack;
    for (int i = nParts - 1; i >= 0; --i) stack.push_back(&body.bodyPartAt(i).body());
    while (!stack.empty()) {
        mime::Body* pBody = stack.back();
        stack.pop_back();
        const int nBelow = pBody->numBodyParts();
        for (int i = 0; i < nBelow; ++i) {
            const int nRank = static_cast<int>(m_deeper.arrayPart.size());
            m_deeper.arrayPart.push_back(&pBody->bodyPartAt(i));
            m_mapRank.emplace(&pBody->bodyPartAt(i), std::make_pair(true, nRank));
            File(m_deeper, nRank, readings, true);
        }
        for (int i = nBelow - 1; i >= 0; --i) stack.push_back(&pBody->bodyPartAt(i).body());
    }
    m_pBody = &body;
    m_nStamp = nStamp;
}
