// A portfolio's schema in memory, and its reading and writing.
#pragma once

#include <string>

#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "zolf/attachments.h"

namespace zolf::attachments {

struct CollectionField {
  KSAtom key = 0xFFFFFFFF;
  int32_t order = 0;
  KSAtom subtype = 0xFFFFFFFF;
  std::u16string name;
  bool visible = true;
  bool editable = false;
};

// Appends the fields of a /Schema dictionary, sorted by /O, their orders made their positions.
void ReadSchema(CosDict dict, struct ::CPDCollectionSchema& schema);
// Writes the schema under `key` of `dict` (removes the key when it is empty), raising the version
// as its fields need.
void WriteSchema(CosDict dict, KSAtom key, struct ::CPDCollectionSchema& schema);
// Adds or replaces each field of `source` in `target`, then writes `target` back once.
void MergeSchema(struct ::CPDCollectionSchema& target, const struct ::CPDCollectionSchema& source);

}  // namespace zolf::attachments

// An editable schema; bound to a collection, it writes each change back to it.
struct CPDCollectionSchema {
  virtual ~CPDCollectionSchema() = default;
  zolf::Vector<zolf::attachments::CollectionField> fields;
  CosObj collection = zolf::kCosNullObj;  // the null object for a schema bound to none
};
