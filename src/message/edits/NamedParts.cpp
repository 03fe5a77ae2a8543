#include "message/edits/NamedParts.h"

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

}  // namespace

mime::BodyPart* CNamedPartIndex::FindFirst(mime::Body& body, const std::u16string& strName,
                                           PlainNames plainNames, HasName hasName) {
    if (!Matches(body))
        Build(body, plainNames);
    int nFirst = INT_MAX;
    std::string strKey;
    if (PlainKey(strName, &strKey)) {
        const auto it = m_mapFirst.find(strKey);
        if (it != m_mapFirst.end())
            nFirst = it->second;
    }
    // A part whose name needs the full comparison, before the first plain one.
    for (const int nOther : m_arrayOther) {
        if (nOther > nFirst)
            break;
        if (hasName(body.bodyPartAt(nOther), strName))
            return &body.bodyPartAt(nOther);
    }
    if (nFirst == INT_MAX)
        return nullptr;
    if (hasName(body.bodyPartAt(nFirst), strName))
        return &body.bodyPartAt(nFirst);
    // The index no longer tells the truth (a name changed without Clear):
    // the search from the front decides.
    Clear();
    for (int i = 0; i < body.numBodyParts(); ++i)
        if (hasName(body.bodyPartAt(i), strName))
            return &body.bodyPartAt(i);
    return nullptr;
}

void CNamedPartIndex::Clear() {
    m_pBody = nullptr;
    m_arrayPart.clear();
    m_arrayOther.clear();
    m_mapFirst.clear();
}

bool CNamedPartIndex::Matches(mime::Body& body) const {
    if (m_pBody != &body || m_arrayPart.size() != static_cast<size_t>(body.numBodyParts()))
        return false;
    for (size_t i = 0; i < m_arrayPart.size(); ++i)
        if (m_arrayPart[i] != &body.bodyPartAt(static_cast<int>(i)))
            return false;
    return true;
}

void CNamedPartIndex::Build(mime::Body& body, PlainNames plainNames) {
    Clear();
    const int nParts = body.numBodyParts();
    m_arrayPart.reserve(static_cast<size_t>(nParts));
    std::vector<std::string> arrayName;
    for (int i = 0; i < nParts; ++i) {
        mime::BodyPart& part = body.bodyPartAt(i);
        m_arrayPart.push_back(&part);
        arrayName.clear();
        if (!plainNames(part, &arrayName)) {
            m_arrayOther.push_back(i);
            continue;
        }
        for (const std::string& strName : arrayName)
            m_mapFirst.emplace(strName, i);  // the first part of a name stays
    }
    m_pBody = &body;
}
