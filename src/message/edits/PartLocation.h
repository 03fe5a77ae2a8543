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

// Searches the tree under `top` (a message, a body part or a body) for
// `pTarget`. True when it was found; *pLocation then says where.
bool LocateNode(mime::Node& top, const mime::Node* pTarget, CPartLocation* pLocation);

// Searches the tree under `top` for every node of `targets` in one walk and
// adds those found to *pLocations. With bBelowFound false nothing below a
// node found is searched (a target inside another target goes with it);
// with true every target in the tree is found.
void LocateNodes(mime::Node& top, const CNodeSet& targets, CNodeLocations* pLocations,
                 bool bBelowFound = false);
