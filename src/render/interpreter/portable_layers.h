// Optional content as ports are told of it. They know a group by its OCGID, a number.
#pragma once

#include "cos/objects/views.h"
#include "graphics/model/value.h"
#include "zolf/document.h"
#include "zolf/layers.h"

namespace zolf {

// Bytes that keep the kind of object that they came from: "CosBoolean" (one byte, 0 or 1) or
// "CosString". Such values travel as `Ref<const RefCounted>`.
class TypedData final : public RefCounted {
 public:
  String type_name;
  String bytes;
};

// Copies objects for one description. An indirect object copied twice gives the same copy. A
// reference back to a container that is still being filled, a stream, and null give nothing: a
// dictionary leaves the key out and an array leaves its place null. Raises kErrTooComplex for
// what is nested too deeply.
class LayerValueConverter {
 public:
  vexel::Value Convert(CosValue object);

 private:
  vexel::Value Convert(CosValue object, int depth);
  vexel::Value ConvertArray(CosArray array, int depth);
  vexel::Value ConvertDict(CosDict dict, int depth);

  CosObjMap<vexel::Value> copies_;  // of indirect containers; null while one is being filled
};

// The groups and the configurations. Null for a document without optional content.
Ref<const vexel::ValueDict> DescribeLayers(PDDoc doc);
// Null for no membership, or one that names no group.
Ref<const vexel::ValueDict> DescribeMembership(PDOCMD membership);
// The membership of a form XObject's /OC entry; null for other objects or none.
PDOCMD FormXObjectMembership(CosValue xobject);

}  // namespace zolf
