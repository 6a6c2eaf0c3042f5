// Adding to and removing from name and number trees.
#include "cos/objects/utilities.h"
#include "document/trees/nodes.h"
#include "document/trees/tree.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/notifications.h"

namespace zolf {
namespace {

using namespace tree_nodes;

// Of a leaf's pairs, or of an inner node's kids.
constexpr int32_t kMaxMembers = 64;

// A node above the one in hand, and which of its kids was taken.
struct Step {
  CosDict node;
  int32_t index;
};

CosValue CopyKey(CosDoc doc, CosValue key) {
  const auto name = key.AsString();
  return name ? CosValue::NewString(doc, *name) : CosValue::Int(CosIntegerValue(key));
}

// The least and greatest key under a node; null for an empty one.
std::pair<CosValue, CosValue> KeyRange(CosDict node, KSAtom leaf_key) {
  if (const CosArray pairs = node.FindArray(leaf_key))
    return {pairs[0], pairs[pairs.size() / 2 * 2 - 2]};
  const CosArray kids = node.FindArray(atoms::Kids);
  if (kids.empty()) return {};
  return {Limit(kids[0], 0), Limit(kids[kids.size() - 1], 1)};
}

// The root has no /Limits, and gets none.
void UpdateLimits(CosDict node, KSAtom leaf_key) {
  const CosArray limits = node.FindArray(atoms::Limits);
  if (!limits) return;
  const auto [least, greatest] = KeyRange(node, leaf_key);
  if (!least || !greatest) return;
  if (!CosObjEqualValue(limits[0], least)) limits.Put(0, CopyKey(node.Doc(), least));
  if (!CosObjEqualValue(limits[1], greatest)) limits.Put(1, CopyKey(node.Doc(), greatest));
}

// A new node that takes the elements from `begin` on out of `from`.
CosDict MoveToNewNode(CosArray from, int32_t begin, KSAtom array_key, KSAtom leaf_key) {
  const CosDoc doc = from.Doc();
  const CosArray array = CosArray::New(doc);
  const CosDict node = CosDict::New(doc, {{array_key, array}, {atoms::Limits, CosArray::New(doc)}},
                                    CosKind::kIndirect);
  const Vector<CosObj> moved(CosArray::Iterator(from, begin), from.end());
  from.Resize(begin);
  array.InsertRange(0, moved);
  UpdateLimits(node, leaf_key);
  return node;
}

// Halves a node that has grown too large into two new ones. `parent` is null for the root, which
// keeps its identity; any other node is left out of the tree with an empty array.
void SplitIfFull(CosDict node, const Step* parent, KSAtom leaf_key) {
  const KSAtom array_key = node.Has(atoms::Kids) ? atoms::Kids : leaf_key;
  const int32_t width = array_key == atoms::Kids ? 1 : 2;
  const CosArray array = node.FindArray(array_key);
  const int32_t members = array.size() / width;
  if (members <= kMaxMembers) return;

  const CosDict upper = MoveToNewNode(array, members / 2 * width, array_key, leaf_key);
  const CosDict lower = MoveToNewNode(array, 0, array_key, leaf_key);
  if (parent) {
    const CosArray kids = parent->node.FindArray(atoms::Kids);
    kids.RemoveAt(parent->index);
    const CosObj halves[] = {lower, upper};
    return kids.InsertRange(parent->index, halves);
  }
  node.Remove(array_key);
  node.Put(atoms::Kids, CosArray::New(node.Doc(), {lower, upper}));
}

void NotifyRemoved(CosDict root, CosValue key) {
  if (key.IsString()) {
    Broadcast(kPDNameTreeNameRemoved, root.handle(), key.handle());
  } else {
    Broadcast(kPDNumTreeNumRemoved, root.handle(), CosIntegerValue(key));
  }
}

void PutPair(CosDict root, CosArray pairs, CosValue key, CosValue value, IfPresent if_present) {
  const TreeKey sought = TreeKey::Of(key);
  const SearchResult pair = SearchPairs(pairs, sought);
  if (pair.found) {
    Require(if_present == IfPresent::kReplace, kErrInternal);
    NotifyRemoved(root, pairs[2 * pair.index]);
    pairs.Put(2 * pair.index + 1, value);
    if (pairs[2 * pair.index] != key) pairs.Put(2 * pair.index, key);
    return;
  }
  const bool goes_behind = pair.index < 0 || sought.Compare(pairs[2 * pair.index]) > 0;
  const CosObj entry[] = {key, value};
  pairs.InsertRange(2 * (pair.index + goes_behind), entry);
}

}  // namespace

void PDNTreePutEntry(CosDict root, CosValue key, CosValue value, IfPresent if_present) {
  const TreeKey sought = TreeKey::Of(key);
  Require(value && root.IsDict());
  const KSAtom leaf_key = sought.leaf_key();

  Vector<Step> path;
  CosDict node = root;
  for (CosArray kids; !node.Has(leaf_key) && !(kids = ArrayOf(node, atoms::Kids)).empty();) {
    CheckDepth(path.size());
    path.push_back({node, SearchKids(kids, sought).index});
    node = kids[path.back().index];
  }
  // A node without kids becomes a leaf.
  if (!ArrayOf(node, leaf_key)) node.Remove(atoms::Kids);
  PutPair(root, node.EnsureArray(leaf_key), key, value, if_present);

  for (; !path.empty(); node = path.back().node, path.pop_back()) {
    SplitIfFull(node, &path.back(), leaf_key);
    UpdateLimits(node, leaf_key);
  }
  SplitIfFull(root, nullptr, leaf_key);
  UpdateLimits(root, leaf_key);
}

void PDNTreeRemoveEntry(CosDict root, TreeKey key, IfMissing if_missing) {
  Require(root.IsDict(), kErrInternal);
  const KSAtom leaf_key = key.leaf_key();
  const auto report_missing = [&] { Require(if_missing == IfMissing::kIgnore, kErrInternal); };

  Vector<Step> path;
  CosDict node = root;
  while (!node.Has(leaf_key)) {
    CheckDepth(path.size());
    const CosArray kids = ArrayOf(node, atoms::Kids);
    if (!kids) return;
    const SearchResult kid = SearchKids(kids, key);
    if (!kid.found) return report_missing();
    path.push_back({node, kid.index});
    node = kids[kid.index];
  }
  const CosArray pairs = ArrayOf(node, leaf_key);
  const SearchResult pair = SearchPairs(pairs, key);
  if (!pair.found) return report_missing();
  const CosValue removed_key = pairs[2 * pair.index];
  pairs.RemoveRange(2 * pair.index, 2);

  // Nodes that are left empty go, except the root.
  for (KSAtom array_key = leaf_key;; array_key = atoms::Kids) {
    const bool emptied = node.FindArray(array_key).empty();
    if (emptied) {
      node.Remove(array_key);
      node.Remove(atoms::Limits);
    }
    UpdateLimits(node, leaf_key);
    if (path.empty()) break;
    node = path.back().node;
    if (emptied) node.FindArray(atoms::Kids).RemoveAt(path.back().index);
    path.pop_back();
  }
  NotifyRemoved(root, removed_key);
}

}  // namespace zolf
