// Finding one's way through the nodes of a name or number tree; shared by reading and editing.
#pragma once

#include <cstdint>

#include "document/trees/tree.h"

namespace zolf::tree_nodes {

struct SearchResult {
  int32_t index;  // of the match, or else of the last one examined; -1 if there are none
  bool found;
};

// Binary searches: for the kid whose /Limits hold the key, and for the key's pair in a leaf.
SearchResult SearchKids(CosArray kids, const TreeKey& key);
SearchResult SearchPairs(CosArray pairs, const TreeKey& key);
// The first pair of a leaf that holds the key, the one that a put replaces: a leaf may hold a key
// more than once, and in a sorted leaf its pairs sit together.
SearchResult SearchFirstPair(CosArray pairs, const TreeKey& key);

// Null if the key is absent. Raises kErrInternal for a value that is no array.
CosArray ArrayOf(CosDict node, KSAtom key);
// The least (0) or greatest (1) key under a node. Raises if it has no /Limits.
CosValue Limit(CosValue node, int32_t which);
// Raises kErrInternal if a walk has gone too deep, as it does in a loop.
void CheckDepth(size_t depth);

}  // namespace zolf::tree_nodes
