// Making the widgets of inserted pages part of a document's form.
#pragma once

#include <string_view>

#include "cos/objects/views.h"
#include "interactive/forms/field_index.h"

namespace zolf {

// A widget arrives with copies of its ancestors. If the form has no field of the topmost one's
// name, that whole tree is added. Otherwise the widget leaves its tree and is attached by its full
// name, so that fields of one name become one field with several widgets.
class FieldJoiner {
 public:
  explicit FieldJoiner(CosDict form);

  // False for a widget whose name belongs to a field of another kind. One that has no name is left
  // as it is.
  bool Join(CosDict widget);

 private:
  using Entry = FieldIndex::Entry;

  bool AddTree(CosDict root);
  bool Attach(CosDict widget, std::u16string_view name);
  bool AddAsField(CosDict widget, std::u16string_view name, FieldIndex::Match ancestor);
  bool AddToField(CosDict widget, std::u16string_view name, Entry& entry);
  CosDict SeparateField(std::u16string_view name, const Entry& entry);

  CosArray KidsOf(CosDict parent) const;
  void Link(CosDict kid, CosDict parent) const;
  CosValue ValueGivenBy(CosDict parent, KSAtom key) const;

  const CosDict form_;
  FieldIndex index_;
};

}  // namespace zolf
