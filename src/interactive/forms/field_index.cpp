/*
 * Maps full names to field dictionaries and fills the map as searches need it. The constructor
 * enters the first named fields it meets from the top, and FindLongestPrefix reads a field's kids
 * when a search first reaches that field.
 */
#include "interactive/forms/field_index.h"

#include "interactive/forms/fields.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"

namespace zolf {

FieldIndex::FieldIndex(CosArray top_fields) {
  top_.insert(top_fields.begin(), top_fields.end());
  IndexKids(top_fields, {}, std::nullopt, nullptr, 0);
}

FieldIndex::Match FieldIndex::FindLongestPrefix(std::u16string_view name) {
  Match match;
  // A prefix may be missing where a field's own name has a period in it.
  for (const size_t length : NamePrefixLengths(name)) {
    const auto found = by_name_.find(name.substr(0, length));
    if (found == by_name_.end()) continue;
    Entry& entry = found->second;
    // For "a.b.c", finding "a" enters "a.b" in time for the next round. `entry` is still in use
    // while kids are added, so the map must not move its elements.
    if (!std::exchange(entry.kids_are_indexed, true))
      IndexKids(entry.field.FindArray(atoms::Kids), entry.field, found->first, &entry, 0);
    match = {&entry, length};
  }
  return match;
}

FieldIndex::Entry& FieldIndex::Add(std::u16string_view name, CosDict field, CosDict parent) {
  if (!parent) top_.insert(field);
  // Entering a name again replaces its field and clears both flags, so the new field's kids are
  // read at the next search.
  return by_name_[U16String(name)] = {field, parent};
}

void FieldIndex::IndexKids(CosArray kids, CosDict parent,
                           const std::optional<U16String>& parent_name, Entry* named_ancestor,
                           size_t depth) {
  for (const CosDict kid : kids) {
    if (!kid.IsIndirect()) continue;
    if (kid.Get(atoms::T).IsString()) {
      if (named_ancestor) named_ancestor->has_named_kids = true;
      Add(*ExtendName(parent_name, kid), kid, parent);
    } else if (const CosArray grandchildren = kid.FindArray(atoms::Kids)) {
      if (depth < limits::kFieldDepth && visited_.insert(kid).second)
        IndexKids(grandchildren, kid, parent_name, named_ancestor, depth + 1);
    }
  }
}

Vector<size_t> NamePrefixLengths(std::u16string_view name) {
  // Room is left for a widget under the deepest field.
  constexpr size_t kMaxParts = limits::kFieldDepth / 2;
  Vector<size_t> lengths;
  // "a.b" gives 1 and 3.
  for (size_t i = 0; i < name.size() && lengths.size() < kMaxParts; ++i) {
    if (name[i] == u'.') lengths.push_back(i);
  }
  lengths.push_back(name.size());
  return lengths;
}

}  // namespace zolf
