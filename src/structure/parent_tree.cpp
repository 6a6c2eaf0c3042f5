/*
 * Looks up, adds and removes entries of the parent tree, a number tree under the structure root
 * whose keys are stored in pages, streams and other objects. Lookups go from the holder's key
 * through FindParentTreeEntry, while new entries get their key from PDSParentTreeAppend, which
 * creates the tree on first use. Holder key and tree entry belong together: DropParentTreeEntry
 * removes both, and PDSParentTreeAppend returns the new key for its caller to store.
 */
#include "structure/parent_tree.h"

#include <algorithm>

#include "cos/objects/integers.h"
#include "document/trees/tree.h"
#include "structure/handles.h"

namespace zolf {
namespace {

CosDict FindParentTree(CosDoc doc) { return FindRoot(doc).FindDict(atoms::ParentTree); }

CosDict EnsureParentTree(CosDict root) {
  if (!root.Has(atoms::ParentTree)) {
    const CosDoc doc = root.Doc();
    root.Put(atoms::ParentTree,
             CosDict::New(doc, {{atoms::Nums, CosArray::New(doc)}}, CosKind::kIndirect));
    root.PutInt(atoms::ParentTreeNextKey, 0);
  }
  return RequiredDict(root.Get(atoms::ParentTree));
}

bool IsEmptyTree(CosDict tree) {
  return tree.FindArray(atoms::Nums).empty() && tree.FindArray(atoms::Kids).empty();
}

// A counter that is missing or has fallen behind must not hand out a key that is in use.
int32_t NextKey(CosDict root, CosDict tree) {
  const CosValue stated = root.Get(atoms::ParentTreeNextKey);
  Require(!stated || stated.IsInteger(), kErrBadStructure);
  const CosValue last = PDNumTreeGetLastKey(tree);
  // Without a counter, only the tree tells which keys are free.
  Require(stated || last.IsInteger() || IsEmptyTree(tree), kErrBadStructure);
  // With a counter of 3 and a last key of 7 the result is 8; an empty tree without a counter gives
  // 0. The sum is done in 64 bits because one past the largest int32_t would overflow.
  const int64_t after_last = last.AsInt().value_or(-1) + int64_t{1};
  const int64_t key = std::max<int64_t>(stated.AsInt().value_or(0), after_last);
  // INT32_MAX itself is refused because PDSParentTreeAppend stores key + 1, which must still fit.
  Require(key < INT32_MAX, kErrBadStructure);
  return static_cast<int32_t>(key);
}

}  // namespace

CosValue FindParentTreeEntry(CosDict holder, KSAtom key_name) {
  const std::optional<int32_t> key = FindInteger(holder, key_name);
  if (!key) return {};
  return PDNTreeGetEntry(FindParentTree(holder.Doc()), *key).value_or(CosValue());
}

CosObj PDSGetParentTreeEntry(CosObj holder, KSAtom key_name) {
  const CosValue entry = FindParentTreeEntry(holder, key_name);
  Require(entry || !CosDict(holder).Has(key_name), kErrBadStructure);
  return entry;
}

int32_t PDSParentTreeAppend(CosObj object_of_document, CosObj value) {
  const CosDict root = RequiredDict(FindRoot(CosValue(object_of_document).Doc()));
  const CosDict tree = EnsureParentTree(root);
  const int32_t key = NextKey(root, tree);
  // The counter moves only once the entry is in, so a failure here uses up no key.
  PDNTreePutEntry(tree, CosValue::Int(key), value);
  root.PutInt(atoms::ParentTreeNextKey, key + 1);
  return key;
}

void DropParentTreeEntry(CosDict holder, KSAtom key_name) {
  const std::optional<int32_t> key = FindInteger(holder, key_name);
  if (!key) return;
  if (const CosDict tree = FindParentTree(holder.Doc())) PDNTreeRemoveEntry(tree, *key);
  holder.Remove(key_name);
}

void SetObjectParent(CosDict object, CosDict element) {
  if (const std::optional<int32_t> key = FindInteger(object, atoms::StructParent)) {
    PDNTreePutEntry(RequiredDict(FindParentTree(object.Doc())), CosValue::Int(*key), element);
  } else {
    object.PutInt(atoms::StructParent, PDSParentTreeAppend(object, element));
  }
}

CosArray ParentArrayOf(CosDict owner) {
  const CosArray parents = FindParentTreeEntry(owner, atoms::StructParents);
  Require(parents, kErrBadStructure);
  return parents;
}

void ClearMarkedContentParent(CosDict owner, int32_t mcid, CosDict element) {
  const CosArray parents = FindParentTreeEntry(owner, atoms::StructParents);
  // The slot is set to null and not removed, since its position is the identifier: clearing 1 in
  // [A, B, C] leaves C at 2.
  if (parents[mcid] == element) parents.Put(mcid, {});
}

void DropParentArrayIfUnused(CosDict owner) {
  const CosArray parents = FindParentTreeEntry(owner, atoms::StructParents);
  // all_of is true for an empty range, so a missing or empty array also counts as unused and the
  // owner loses its key.
  if (std::all_of(parents.begin(), parents.end(), [](CosValue entry) { return !entry; })) {
    DropParentTreeEntry(owner, atoms::StructParents);
  }
}

}  // namespace zolf

using namespace zolf;

void PDSOBJGetParent(CosObj obj, PDSElement* parent) {
  Guard([&] {
    const CosDict object = CheckedDictOrStream(obj);
    if (parent) *parent = RequiredDict(FindParentTreeEntry(object, atoms::StructParent));
  });
}

KSBool PDSMCIDGetParent(int32_t mcid, CosObj owner, PDSElement* parent) {
  return Guard([&] {
    const CosArray parents = ParentArrayOf(owner);
    // An identifier outside the array is a plain false, while an owner without an array raises in
    // ParentArrayOf.
    if (mcid < 0 || mcid >= parents.size()) return false;
    Give(parent, parents[mcid]);
    return true;
  });
}
