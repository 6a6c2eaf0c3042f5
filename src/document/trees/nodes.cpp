#include "document/trees/nodes.h"

#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::tree_nodes {
namespace {

template <typename Compare>
SearchResult Search(int32_t count, Compare compare) {
  int32_t middle = -1;
  for (int32_t low = 0, high = count - 1; low <= high;) {
    middle = low + (high - low) / 2;
    const int order = compare(middle);
    if (order == 0) return {middle, true};
    if (order < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return {middle, false};
}

}  // namespace

SearchResult SearchKids(CosArray kids, const TreeKey& key) {
  return Search(kids.size(), [&](int32_t i) {
    if (key.Compare(Limit(kids[i], 0)) < 0) return -1;
    return key.Compare(Limit(kids[i], 1)) > 0 ? 1 : 0;
  });
}

SearchResult SearchPairs(CosArray pairs, const TreeKey& key) {
  return Search(pairs.size() / 2, [&](int32_t i) { return key.Compare(pairs[2 * i]); });
}

SearchResult SearchFirstPair(CosArray pairs, const TreeKey& key) {
  SearchResult pair = SearchPairs(pairs, key);
  while (pair.found && pair.index > 0 && key.Matches(pairs[2 * (pair.index - 1)])) --pair.index;
  return pair;
}

CosArray ArrayOf(CosDict node, KSAtom key) {
  const CosValue value = node.Get(key);
  Require(value.IsNull() || value.IsArray(), kErrInternal);
  return value;
}

CosValue Limit(CosValue node, int32_t which) {
  return CosArrayGet(CosDictGet(node, atoms::Limits), which);
}

void CheckDepth(size_t depth) { Require(depth < limits::kNameTreeDepth, kErrInternal); }

}  // namespace zolf::tree_nodes
