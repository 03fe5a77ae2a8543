#include "message/edits/NamedParts.h"

#include <algorithm>
#include <climits>

#include "mime/Body.h"
#include "mime/BodyPart.h"

namespace {

// The name with its ASCII letters in lower case, or false when it holds a
// character beyond ASCII (no plain name can match it).
bool PlainKey(const std::u16string& strName, std::string* pKey) {
    pKey->clear();
    pKey->reserve(strName.size());
    for (const char16_t c : strName) {
        if (c >= 0x80)
            return false;
        pKey->push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c));
    }
    return true;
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
                                           const std::u16string& strName, PlainNames plainNames,
                                           HasName hasName) {
    if (m_pBody != &body || m_nStamp != nStamp)
        Build(body, nStamp, plainNames);
    return Search(m_direct, strName, hasName);
}

mime::BodyPart* CNamedPartIndex::FindDeeper(mime::Body& body, uint64_t nStamp,
                                            const std::u16string& strName, PlainNames plainNames,
                                            HasName hasName) {
    if (m_pBody != &body || m_nStamp != nStamp)
        Build(body, nStamp, plainNames);
    return Search(m_deeper, strName, hasName);
}

mime::BodyPart* CNamedPartIndex::Search(CTier& tier, const std::u16string& strName,
                                        HasName hasName) {
    int nFirst = INT_MAX;
    std::string strKey;
    if (PlainKey(strName, &strKey)) {
        const auto it = tier.mapName.find(strKey);
        if (it != tier.mapName.end()) {
            // A part renamed since it was filed under the name is passed
            // over for good: each one costs one comparison in all.
            CRanks& ranks = it->second;
            while (ranks.nHead < ranks.arrayRank.size() &&
                   !hasName(*tier.arrayPart[static_cast<size_t>(ranks.arrayRank[ranks.nHead])],
                            strName))
                ++ranks.nHead;
            if (ranks.nHead < ranks.arrayRank.size())
                nFirst = ranks.arrayRank[ranks.nHead];
        }
    }
    // A part whose name needs the full comparison, before the first plain one.
    for (const int nOther : tier.arrayOther) {
        if (nOther > nFirst)
            break;
        if (hasName(*tier.arrayPart[static_cast<size_t>(nOther)], strName)) {
            nFirst = nOther;
            break;
        }
    }
    if (nFirst == INT_MAX)
        return nullptr;
    return tier.arrayPart[static_cast<size_t>(nFirst)];
}

void CNamedPartIndex::Renamed(mime::BodyPart& part, PlainNames plainNames) {
    const auto it = m_mapRank.find(&part);
    if (it == m_mapRank.end()) {
        Clear();
        return;
    }
    CTier& tier = it->second.first ? m_deeper : m_direct;
    const int nRank = it->second.second;
    std::vector<std::string> arrayName;
    if (!plainNames(part, &arrayName)) {
        InsertRank(tier.arrayOther, 0, nRank);
        return;
    }
    for (const std::string& strName : arrayName) {
        CRanks& ranks = tier.mapName[strName];
        InsertRank(ranks.arrayRank, ranks.nHead, nRank);
    }
}

void CNamedPartIndex::Clear() {
    m_pBody = nullptr;
    m_nStamp = 0;
    m_direct = CTier();
    m_deeper = CTier();
    m_mapRank.clear();
}

void CNamedPartIndex::File(CTier& tier, int nRank, PlainNames plainNames) {
    std::vector<std::string> arrayName;
    if (!plainNames(*tier.arrayPart[static_cast<size_t>(nRank)], &arrayName)) {
        tier.arrayOther.push_back(nRank);
        return;
    }
    for (const std::string& strName : arrayName) {
        std::vector<int>& arrayRank = tier.mapName[strName].arrayRank;
        if (arrayRank.empty() || arrayRank.back() != nRank)
            arrayRank.push_back(nRank);
    }
}

void CNamedPartIndex::Build(mime::Body& body, uint64_t nStamp, PlainNames plainNames) {
    Clear();
    const int nParts = body.numBodyParts();
    m_direct.arrayPart.reserve(static_cast<size_t>(nParts));
    for (int i = 0; i < nParts; ++i) {
        m_direct.arrayPart.push_back(&body.bodyPartAt(i));
        m_mapRank.emplace(&body.bodyPartAt(i), std::make_pair(false, i));
        File(m_direct, i, plainNames);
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
            File(m_deeper, nRank, plainNames);
        }
        for (int i = nBelow - 1; i >= 0; --i) stack.push_back(&pBody->bodyPartAt(i).body());
    }
    m_pBody = &body;
    m_nStamp = nStamp;
}
