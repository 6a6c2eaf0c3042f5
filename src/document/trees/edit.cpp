// Adding to and removing from name and number trees.
#include "cos/objects/utilities.h"
#include "document/trees/nodes.h"
#include "document/trees/tree.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "runtime/slots.h"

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

// Whether the /Limits on the path of an edit are to be brought up to date. A key that comes or
// goes at either end of its leaf sets it, one in between clears it, and a new value for a key
// that is there leaves it as the thread's last edit set it. Limits that a file got too wide are
// thus kept until the edge of their leaf moves.
struct LimitsToUpdate {
  static constexpr Layer kLayer = Layer::kDocument;
  bool set = false;
};

bool& LimitsFlag() { return ThreadSlot<LimitsToUpdate>().set; }

// The root has no /Limits, and gets none.
void SetLimits(CosDict node, KSAtom leaf_key) {
  const CosArray limits = node.FindArray(atoms::Limits);
  if (!limits) return;
  const auto [least, greatest] = KeyRange(node, leaf_key);
  if (!least || !greatest) return;
  if (!CosObjEqualValue(limits[0], least)) limits.Put(0, CopyKey(node.Doc(), least));
  if (!CosObjEqualValue(limits[1], greatest)) limits.Put(1, CopyKey(node.Doc(), greatest));
}

void UpdateLimits(CosDict node, KSAtom leaf_key) {
  if (LimitsFlag()) SetLimits(node, leaf_key);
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
  SetLimits(node, leaf_key);
  return node;
}

// Two new nodes that share out the array of `node`, which is left empty.
std::pair<CosDict, CosDict> Halve(CosDict node, KSAtom array_key, KSAtom leaf_key) {
  const CosArray array = node.FindArray(array_key);
  const int32_t lower_size = array_key == atoms::Kids ? array.size() / 2 : array.size() / 4 * 2;
  const CosDict upper = MoveToNewNode(array, lower_size, array_key, leaf_key);
  return {MoveToNewNode(array, 0, array_key, leaf_key), upper};
}

void PutInPlaceOf(const Step& parent, std::pair<CosDict, CosDict> halves) {
  const CosArray kids = parent.node.FindArray(atoms::Kids);
  kids.RemoveAt(parent.index);
  const CosObj both[] = {halves.first, halves.second};
  kids.InsertRange(parent.index, both);
}

Step PopStep(Vector<Step>& path) {
  const Step step = path.back();
  path.pop_back();
  return step;
}

// Halves a leaf that has grown too large, then each node above that the halves overfill. The
// root keeps its identity: its array goes to the two new nodes, which become its kids; any other
// node that is halved is left out of the tree.
void SplitIfFull(CosDict root, CosDict leaf, Vector<Step>& path, KSAtom leaf_key) {
  if (leaf.FindArray(leaf_key).size() <= 2 * kMaxMembers) return;
  const std::pair<CosDict, CosDict> leaves = Halve(leaf, leaf_key, leaf_key);
  CosDict node = root;
  if (path.empty()) {
    root.Put(atoms::Kids, CosArray::New(root.Doc(), {leaves.first, leaves.second}));
    root.Remove(leaf_key);
  } else {
    const Step parent = PopStep(path);
    UpdateLimits(parent.node, leaf_key);
    PutInPlaceOf(parent, leaves);
    node = parent.node;
  }
  while (node.FindArray(atoms::Kids).size() > kMaxMembers) {
    const std::pair<CosDict, CosDict> halves = Halve(node, atoms::Kids, leaf_key);
    if (path.empty()) {
      UpdateLimits(root, leaf_key);
      root.Put(atoms::Kids, CosArray::New(root.Doc(), {halves.first, halves.second}));
      LimitsFlag() = true;
      return UpdateLimits(root, leaf_key);
    }
    const Step parent = PopStep(path);
    UpdateLimits(parent.node, leaf_key);
    PutInPlaceOf(parent, halves);
    UpdateLimits(parent.node, leaf_key);
    node = parent.node;
  }
}

void NotifyRemoved(CosDict root, CosValue key) {
  if (key.IsString()) {
    Broadcast(kPDNameTreeNameRemoved, root.handle(), key.handle());
  } else {
    Broadcast(kPDNumTreeNumRemoved, root.handle(), CosIntegerValue(key));
  }
}

// Whether the key went to either end of the leaf; nothing when it took the place of an equal key.
// The place is found by a scan, not a search, so that a leaf that a file got out of order takes a
// new key in front of the first greater key.
std::optional<bool> PutPair(CosDict root, CosArray pairs, CosValue key, CosValue value,
                            IfPresent if_present) {
  const TreeKey sought = TreeKey::Of(key);
  const int32_t count = pairs.size() / 2;
  int32_t index = 0;
  int order = 1;
  while (index < count && (order = sought.Compare(pairs[2 * index])) > 0) ++index;
  if (index < count && order == 0) {
    Require(if_present == IfPresent::kReplace, kErrInternal);
    NotifyRemoved(root, pairs[2 * index]);
    pairs.Put(2 * index + 1, value);
    if (pairs[2 * index] != key) pairs.Put(2 * index, key);
    return std::nullopt;
  }
  const CosObj entry[] = {key, value};
  pairs.InsertRange(2 * index, entry);
  return index == 0 || index == count;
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
  if (const std::optional<bool> at_an_end =
          PutPair(root, node.EnsureArray(leaf_key), key, value, if_present)) {
    LimitsFlag() = *at_an_end;
  }
  UpdateLimits(node, leaf_key);
  SplitIfFull(root, node, path, leaf_key);
  for (; !path.empty(); path.pop_back()) UpdateLimits(path.back().node, leaf_key);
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
  LimitsFlag() = pair.index == 0 || pair.index == pairs.size() / 2 - 1;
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
