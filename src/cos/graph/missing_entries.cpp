// CosDictCopyMissingEntries, which the upkeep of form fields needs when fields are taken apart.
#include "cos/graph/copy.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

struct MissingEntryCopy {
  CosDoc target;
  bool keep_same_document;
};

// A field, or a widget: something that other parts of the form refer to.
bool IsFieldPart(CosValue object) {
  const CosDict dict = object.AsDict();
  return object.IsDict() && (dict.Has(atoms::Parent) || dict.Has(atoms::Kids) ||
                             dict.HasName(atoms::Subtype, atoms::Widget));
}

bool Keeps(const MissingEntryCopy& copy, CosValue object) {
  return object.IsIndirect() && object.Doc() == copy.target &&
         (copy.keep_same_document || IsFieldPart(object));
}

uint32_t Decide(void* data, CosObj object, CosObj /*container*/, CosObj /*key*/,
                int32_t /*position*/, CosDoc /*target*/, CosObj* replacement) {
  if (!Keeps(*static_cast<const MissingEntryCopy*>(data), object)) return kCosCopyObject;
  *replacement = object;
  return kCosCopyReplace;
}

}  // namespace

void CosDictCopyMissingEntries(CosDict source, CosDict target, bool keep_same_document) {
  if (!target.IsIndirect()) return;
  MissingEntryCopy copy = {target.Doc(), keep_same_document};
  const CosCopyProcs procs = {Decide, nullptr, nullptr};
  for (const CosEntry& entry : source.Entries()) {
    if (target.Has(entry.key) || entry.value.IsNull()) continue;
    target.Put(entry.key, Keeps(copy, entry.value) ? entry.value
                                                   : CosValue(CosObjCopyGuided(
                                                         entry.value, copy.target, &procs, &copy)));
  }
}

}  // namespace zolf
