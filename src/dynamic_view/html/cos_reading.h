// Small readings of Cos values that the HTML translation makes everywhere.
#pragma once

#include <string>

#include "zolf/atom.h"
#include "zolf/cos.h"

namespace zolf::dynamic_view {

// An atom's text; empty for the null atom.
inline std::string AtomText(KSAtom atom) {
  const char* text = atom == KSAtomNull ? nullptr : KSAtomGetString(atom);
  return text ? text : "";
}

// A name's text; empty for any other value.
inline std::string NameText(CosObj value) {
  return CosObjGetType(value) == kCosName ? AtomText(CosNameValue(value)) : std::string();
}

// A dictionary's entry; the null object for a value that is no dictionary.
inline CosObj Entry(CosObj dict, const char* key) {
  if (CosObjGetType(dict) != kCosDict) return kCosNullObj;
  return CosDictGet(dict, KSAtomFromString(key));
}

}  // namespace zolf::dynamic_view
