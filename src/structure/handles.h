// Telling the dictionaries of a structure tree apart, and finding its root.
#pragma once

#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "zolf/cos_doc.h"
#include "zolf/structure.h"

namespace zolf {

// Some writers put the name in an array.
inline CosValue FirstOf(CosValue value) { return value.IsArray() ? CosArray(value)[0] : value; }

inline bool HasType(CosValue object, KSAtom type) {
  return object.IsDict() && FirstOf(CosDict(object).Get(atoms::Type)).IsName(type);
}
// Null if the document has none, or something else in its place.
inline CosDict FindRoot(CosDoc doc) {
  const CosValue root = CosDict(CosDocGetRoot(doc)).Get(atoms::StructTreeRoot);
  return root.IsDict() ? root : CosValue();
}

// The root is the dictionary that the catalog names. Its Type is required, yet many writers leave
// it out; a dictionary that the catalog does not name is a root only when its Type says so.
inline bool IsRoot(CosValue object) {
  if (!object.IsDict()) return false;
  return HasType(object, atoms::StructTreeRoot) || object == FindRoot(object.Doc());
}

// The Checked functions raise kErrStructWrongParameter.
inline CosDict CheckedIf(bool is_sound, CosValue object) {
  Require(is_sound, kErrStructWrongParameter);
  return object;
}
inline CosDict CheckedDict(CosValue object) { return CheckedIf(object.IsDict(), object); }
inline CosDict CheckedDictOrStream(CosValue object) {
  return CheckedIf(object.IsDict() || object.IsStream(), object);
}
inline CosDict CheckedRoot(CosValue object) { return CheckedIf(IsRoot(object), object); }
inline CosDict CheckedElement(CosValue object) {
  return CheckedIf(object.IsDict() && CosDict(object).Has(atoms::S), object);
}

// For the entries that have to be dictionaries: raises kErrBadStructure if it is none.
inline CosDict RequiredDict(CosValue entry) {
  Require(entry.IsDict(), kErrBadStructure);
  return entry;
}

// Writes an optional output.
template <class Output, class Value>
void Give(Output* output, Value value) {
  if (output) *output = value;
}

}  // namespace zolf
