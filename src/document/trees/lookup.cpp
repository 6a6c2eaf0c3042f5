// Reading name and number trees.
#include "document/trees/nodes.h"
#include "document/trees/tree.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

using namespace tree_nodes;

// A node met twice is an internal error without a severity class.
constexpr KSErrorCode kErrTreeLoops = KSErrorNumber(kErrInternal);

enum class Side { kBelow, kAbove };

// The index, among `count` ascending numbers, of the nearest to `number` on that side, or -1.
template <typename NumberAt>
int32_t Nearest(int32_t count, int32_t number, Side side, NumberAt number_at) {
  int32_t low = 0;
  for (int32_t high = count; low < high;) {
    const int32_t middle = low + (high - low) / 2;
    const int32_t there = number_at(middle).AsInt().value_or(0);
    if (side == Side::kBelow ? there <= number : there < number) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (side == Side::kBelow) return low - 1;
  return low < count ? low : -1;
}

std::optional<TreeEntry> FindNearest(CosDict node, int32_t number, Side side) {
  for (int depth = 0; node.Has(atoms::Kids); ++depth) {
    if (depth == limits::kNameTreeDepth) return std::nullopt;
    const CosArray kids = node.FindArray(atoms::Kids);
    node = kids[Nearest(kids.size(), number, side, [&](int32_t i) {
      return CosDict(kids[i]).FindArray(atoms::Limits)[side == Side::kBelow ? 0 : 1];
    })];
  }
  const CosArray pairs = node.FindArray(atoms::Nums);
  const int32_t index =
      Nearest(pairs.size() / 2, number, side, [&](int32_t i) { return pairs[2 * i]; });
  if (index < 0 || !pairs[2 * index].AsInt()) return std::nullopt;
  return TreeEntry{pairs[2 * index], pairs[2 * index + 1]};
}

bool Walk(CosDict node, CosObjSet& visited, size_t depth,
          FunctionRef<bool(CosValue, CosValue)> visit) {
  CheckDepth(depth);
  Require(node.IsDict(), kErrInternal);
  Require(visited.insert(node).second, kErrTreeLoops);
  if (const CosArray pairs = ArrayOf(node, node.Has(atoms::Names) ? atoms::Names : atoms::Nums)) {
    Require(visited.insert(pairs).second, kErrTreeLoops);
    for (int32_t i = 0; i + 1 < pairs.size(); i += 2) {
      if (!visit(pairs[i], pairs[i + 1])) return false;
    }
    return true;
  }
  for (const CosValue kid : ArrayOf(node, atoms::Kids)) {
    if (!Walk(kid, visited, depth + 1, visit)) return false;
  }
  return true;
}

}  // namespace

TreeKey TreeKey::Of(CosValue key) {
  if (const auto name = key.AsString()) return *name;
  Require(key.IsInteger());
  return CosIntegerValue(key);
}

KSAtom TreeKey::leaf_key() const { return name_ ? atoms::Names : atoms::Nums; }

int TreeKey::Compare(CosValue stored) const {
  const TreeKey other = Of(stored);
  Require(name_.has_value() == other.name_.has_value());
  return name_ ? name_->compare(*other.name_)
               : (number_ > other.number_) - (number_ < other.number_);
}

bool TreeKey::Matches(CosValue stored) const {
  if (name_) return stored.AsString() == name_;
  return stored.IsInteger() && CosIntegerValue(stored) == number_;
}

std::optional<CosValue> PDNTreeGetEntry(CosDict node, TreeKey key) {
  for (size_t depth = 0; !node.Has(key.leaf_key()); ++depth) {
    CheckDepth(depth);
    const CosArray kids = ArrayOf(node, atoms::Kids);
    const SearchResult kid = SearchKids(kids, key);
    if (!kid.found) return std::nullopt;
    node = kids[kid.index];
  }
  const CosArray pairs = ArrayOf(node, key.leaf_key());
  const SearchResult pair = SearchFirstPair(pairs, key);
  return pair.found ? std::optional(pairs[2 * pair.index + 1]) : std::nullopt;
}

std::optional<TreeEntry> PDNumTreeFloor(CosDict root, int32_t number) {
  return FindNearest(root, number, Side::kBelow);
}

std::optional<TreeEntry> PDNumTreeCeiling(CosDict root, int32_t number) {
  return FindNearest(root, number, Side::kAbove);
}

CosValue PDNumTreeGetLastKey(CosDict node) {
  for (int depth = 0; node && depth < limits::kNameTreeDepth; ++depth) {
    const CosArray pairs = node.FindArray(atoms::Nums);
    if (pairs.size() >= 2) return pairs[pairs.size() / 2 * 2 - 2];
    const CosArray kids = node.FindArray(atoms::Kids);
    node = kids[kids.size() - 1];
  }
  return {};
}

void PDNTreeEnum(CosDict root, FunctionRef<bool(CosValue key, CosValue value)> visit) {
  Require(root.IsDict());
  CosObjSet visited;
  Walk(root, visited, 0, visit);
}

}  // namespace zolf
