/*
 * Turns a Cos object into a value that no longer refers to the document. Scalars are copied
 * directly, while arrays and dictionaries recurse through Copy, which remembers each container so
 * that a second use gets the same copy.
 */
#include "render/resources/portable_value.h"

#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

class Copier {
 public:
  vexel::Value Copy(CosValue object, int depth) {
    if (const auto flag = object.AsBool()) return *flag;
    if (const auto number = object.AsNumber()) return *number;
    if (const auto name = object.AsCosName()) return vexel::Name{String(name->Text())};
    if (const auto text = object.AsString()) return String(*text);
    if (object.IsNull()) return {};

    // Scalars have returned by now, so the limit counts containers only.
    Require(depth < limits::kObjectNesting, kErrTooComplex);
    // The null entry goes in before the contents are copied; that is what a loop back finds, and
    // it ends the recursion.
    const auto [known, is_new] = copies_.try_emplace(object);
    vexel::Value& copy = known->second;
    if (is_new) copy = object.IsArray() ? CopyArray(object, depth) : CopyDict(object, depth);
    return copy;
  }

 private:
  vexel::Value CopyArray(CosArray array, int depth) {
    const auto copy = MakeRef<vexel::ValueArray>();
    for (const CosValue element : array) copy->items.push_back(Copy(element, depth + 1));
    return Ref<const vexel::ValueArray>(copy);
  }

  vexel::Value CopyDict(CosDict dict, int depth) {
    const auto copy = MakeRef<vexel::ValueDict>();
    for (const CosEntry entry : dict) copy->Set(entry.key.Text(), Copy(entry.value, depth + 1));
    return Ref<const vexel::ValueDict>(copy);
  }

  CosObjMap<vexel::Value> copies_;
};

}  // namespace

vexel::Value ToPortableValue(CosValue object) { return Copier().Copy(object, 0); }

}  // namespace zolf
