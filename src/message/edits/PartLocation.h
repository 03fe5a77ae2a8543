// Where nodes stand in a tree, found from the tree's top.
//
// The records keep pointers to the nodes of the tree they were made from.
// Edits take nodes out of that tree (a removed part, the old contents of a
// replaced body), so a record's pointer says nothing about where its node
// stands now, or whether it is still part of the mail. The editing code
// therefore never follows a record's pointer to find its place: it searches
// the tree from the top for the pointer, and touches the node only once it
// was found there. The searches compare pointers and never dereference a
// target; they use no recursion, so a tree of any depth is searched.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace mime {
class Body;
class Message;
class Node;
}  // namespace mime

struct CPartLocation {
    // The nearest message that holds the node (the node itself when it is a
    // message); none when no message stands above it.
    mime::Message* pMessage = nullptr;
    // The body that holds the node as one of its parts, and its position
    // there; none and -1 for a message or the top itself.
    mime::Body* pHolder = nullptr;
    int nPosition = -1;
};

using CNodeSet = std::unordered_set<const mime::Node*>;
using CNodeLocations = std::unordered_map<const mime::Node*, CPartLocation>;

// Searches the tree under `top` for every node of `targets` in one walk and
// adds those found to *pLocations. With bBelowFound false nothing below a
// node found is searched (a target inside another target goes with it);
// with true every target in the tree is found.
void LocateNodes(mime::Node& top, const CNodeSet& targets, CNodeLocations* pLocations,
                 bool bBelowFound = false);

// Where every node of a mail's tree stands, found in one walk and kept while
// the tree's parts and messages stand where they stood (the top message's
// structure stamp): the replacements look up each attachment they are
// given, and a walk from the top for each one made replacing every
// attachment of a mail quadratic in their number. Like the searches above it
// never dereferences a target. Must be cleared when the tree goes.
class CLocationIndex {
public:
    // Where pTarget stands in the tree under `top`, or none when it is not
    // in that tree.
    const CPartLocation* Find(mime::Message& top, const mime::Node* pTarget);
    void Clear();

private:
    const mime::Message* m_pTop = nullptr;
    uint64_t m_nStamp = 0;
    CNodeLocations m_mapLocation;
};
