// The one implementation of name trees and number trees (ISO 32000-1, 7.9.6 and 7.9.7).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/function_ref.h"

namespace zolf {

// A key to look for. Its kind tells which kind of tree is meant. The bytes are borrowed.
class TreeKey {
 public:
  TreeKey(std::string_view name) : name_(name) {}
  TreeKey(int32_t number) : number_(number) {}
  // Raises kErrBadParameter unless it is a string or an integer.
  static TreeKey Of(CosValue key);

  // /Names or /Nums.
  KSAtom leaf_key() const;
  // Negative if this key comes first. Raises kErrBadParameter for a stored key of another kind.
  int Compare(CosValue stored) const;
  // Whether a stored key is this one; a key of another kind is not.
  bool Matches(CosValue stored) const;

 private:
  std::optional<std::string_view> name_;
  int32_t number_ = 0;
};

struct TreeEntry {
  CosValue key;
  CosValue value;
};

// Nothing if the key is not there, or `root` is no dictionary.
std::optional<CosValue> PDNTreeGetEntry(CosDict root, TreeKey key);
// The entry of a number tree with the greatest key not above, or the least key not below, `number`.
// They give nothing for a tree that loops.
std::optional<TreeEntry> PDNumTreeFloor(CosDict root, int32_t number);
std::optional<TreeEntry> PDNumTreeCeiling(CosDict root, int32_t number);
// Null for an empty tree.
CosValue PDNumTreeGetLastKey(CosDict root);

// Visits the entries in order until `visit` returns false. Raises if the tree is malformed.
void PDNTreeEnum(CosDict root, FunctionRef<bool(CosValue key, CosValue value)> visit);

enum class IfPresent { kRaise, kReplace };
enum class IfMissing { kRaise, kIgnore };

// The key, a string or an integer, becomes part of the tree. Listeners hear of a replaced or
// removed entry, but not of an added one.
void PDNTreePutEntry(CosDict root, CosValue key, CosValue value,
                     IfPresent if_present = IfPresent::kReplace);
void PDNTreeRemoveEntry(CosDict root, TreeKey key, IfMissing if_missing = IfMissing::kIgnore);

}  // namespace zolf
