// Finding a form's fields by their full names.
#pragma once

#include <optional>
#include <string_view>

#include "cos/objects/views.h"
#include "runtime/containers.h"

namespace zolf {

// Reads only those branches of the tree that look-ups pass through. Whoever changes the tree while
// an index exists must tell it.
class FieldIndex {
 public:
  struct Entry {
    CosDict field;
    CosDict parent;  // whose /Kids lists it; null at the top
    bool kids_are_indexed = false;
    bool has_named_kids = false;
  };
  // The deepest field on the way to a name, if any, and the length of its own full name.
  struct Match {
    Entry* entry = nullptr;
    size_t length = 0;
  };

  explicit FieldIndex(CosArray top_fields);

  bool IsAtTop(CosDict field) const { return top_.contains(field); }
  Match FindLongestPrefix(std::u16string_view name);
  Entry& Add(std::u16string_view name, CosDict field, CosDict parent);

 private:
  void IndexKids(CosArray kids, CosDict parent, const std::optional<U16String>& parent_name,
                 Entry* named_ancestor, size_t depth);

  HashMap<U16String, Entry> by_name_;
  CosObjSet top_;
  CosObjSet visited_;  // fields without a name whose kids are indexed
};

// The lengths of the name's prefixes that are names too, the whole being the last.
Vector<size_t> NamePrefixLengths(std::u16string_view name);

}  // namespace zolf
