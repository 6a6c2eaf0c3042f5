/*
 * Turns a document's optional content into plain values that a port can read without the
 * document's objects. DescribeLayers copies the group list and the configurations through one
 * converter, whose map of indirect objects makes a group reached from either place the same
 * dictionary. DescribeMembership is far smaller: it names groups by number alone, and those
 * numbers match the OCGID entries that NumberGroups writes into the copies. FormXObjectMembership
 * finds the membership that a form carries.
 */
#include "render/interpreter/portable_layers.h"

#include "layers/condition.h"
#include "layers/properties.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {
namespace {

using vexel::ValueArray;
using vexel::ValueDict;

vexel::Value IdOf(PDOCG group) { return static_cast<double>(group->index); }

vexel::Value Typed(std::string_view type_name, std::string_view bytes) {
  const auto data = MakeRef<TypedData>();
  data->type_name = String(type_name);
  data->bytes = String(bytes);
  // The cast to the counted base selects the alternative under which the value type holds foreign
  // objects.
  return Ref<const RefCounted>(data);
}

bool IsEmpty(const vexel::Value& value) { return std::holds_alternative<std::monostate>(value); }

// The groups of the list, each marked with its OCGID. The configurations share the marked copies.
Ref<const ValueArray> NumberGroups(const OCProperties& properties, LayerValueConverter& converter) {
  const CosValue listed = properties.Dict().Get(atoms::OCGs);
  if (!listed.IsArray()) return nullptr;
  const auto numbered = MakeRef<ValueArray>();
  for (const CosValue element : CosArray(listed)) {
    const PDOCG group = element.IsDict() ? properties.groups.Find(element) : nullptr;
    // Entries that are not dictionaries or not known groups are passed over, so a place in this
    // list need not equal the group's OCGID.
    if (!group) continue;
    const vexel::Value copy = converter.Convert(element);
    const auto* dict = std::get_if<Ref<const ValueDict>>(&copy);
    if (!dict) continue;
    // Writes into the copy that the converter's map also holds when the group is indirect, which
    // is how configurations that refer to the group come to show the number too. A group listed
    // twice just gets the same number again.
    const_cast<ValueDict&>(**dict).Set("OCGID", IdOf(group));
    numbered->items.emplace_back(*dict);
  }
  return numbered;
}

}  // namespace

vexel::Value LayerValueConverter::Convert(CosValue object) { return Convert(object, 0); }

vexel::Value LayerValueConverter::Convert(CosValue object, int depth) {
  switch (object.Type()) {
    case kCosInteger:
    case kCosReal:
      return *object.AsNumber();
    case kCosBoolean:
      // The explicit length of 1 matters for false: built from the bare literal, the view would
      // end at the zero byte and be empty.
      return Typed("CosBoolean",
                   *object.AsBool() ? std::string_view("\1", 1) : std::string_view("\0", 1));
    case kCosName:
      return String(object.AsCosName()->Text());
    case kCosString:
      return Typed("CosString", *object.AsString());
    case kCosDict:
    case kCosArray:
      break;
    default:
      return {};
  }
  // Only containers count against the limit; the object first passed in has depth 0, and numbers,
  // names and strings have returned already.
  Require(depth < limits::kObjectNesting, kErrTooComplex);
  if (!object.IsIndirect()) {
    return object.IsArray() ? ConvertArray(object, depth) : ConvertDict(object, depth);
  }
  // A reference back to a container that is being filled would make a cycle of counted objects.
  const auto [known, is_new] = copies_.try_emplace(object);
  if (!is_new) return known->second;
  vexel::Value copy = object.IsArray() ? ConvertArray(object, depth) : ConvertDict(object, depth);
  // Nested conversions may have added entries to the map, so the slot is looked up again instead
  // of through the earlier iterator.
  return copies_[object] = std::move(copy);
}

vexel::Value LayerValueConverter::ConvertArray(CosArray array, int depth) {
  const auto copy = MakeRef<ValueArray>();
  for (const CosValue element : array) copy->items.push_back(Convert(element, depth + 1));
  return Ref<const ValueArray>(copy);
}

vexel::Value LayerValueConverter::ConvertDict(CosDict dict, int depth) {
  const auto copy = MakeRef<ValueDict>();
  for (const CosEntry entry : dict) {
    vexel::Value value = Convert(entry.value, depth + 1);
    if (!IsEmpty(value)) copy->Set(entry.key.Text(), std::move(value));
  }
  return Ref<const ValueDict>(copy);
}

Ref<const ValueDict> DescribeLayers(PDDoc doc) {
  if (!PDDocHasOC(doc)) return nullptr;
  const OCProperties& properties = OCProperties::Of(doc);
  if (!properties.Dict()) return nullptr;
  LayerValueConverter converter;
  const auto description = MakeRef<ValueDict>();
  if (const Ref<const ValueArray> groups = NumberGroups(properties, converter)) {
    description->Set("OCGs", groups);
  }
  for (const KSAtom key : {atoms::D, atoms::Configs}) {
    vexel::Value value = converter.Convert(properties.Dict().Get(key));
    // A missing D or Configs converts to an empty value, and its key is then left out.
    if (!IsEmpty(value)) description->Set(AtomName(key), std::move(value));
  }
  return description;
}

Ref<const ValueDict> DescribeMembership(PDOCMD membership) {
  if (!membership || !PDDocHasOC(membership->owner.doc)) return nullptr;
  const auto description = MakeRef<ValueDict>();
  // The membership's dictionary may be a single group instead of an OCMD; it is then described by
  // its one number, without a policy.
  if (membership->dict.HasName(atoms::Type, atoms::OCG)) {
    const PDOCG group = membership->owner.groups.Find(membership->dict);
    if (!group) return nullptr;
    description->Set("Type", String("OCG"));
    description->Set("OCGID", IdOf(group));
    return description;
  }
  const Vector<PDOCG> groups = OCMDGetGroupList(*membership);
  if (groups.empty()) return nullptr;
  const auto ids = MakeRef<ValueArray>();
  for (const PDOCG group : groups) ids->items.push_back(IdOf(group));
  description->Set("Type", String("OCMD"));
  description->Set("OCGs", Ref<const ValueArray>(ids));
  // For groups with indexes 0 and 2, the result holds Type "OCMD", OCGs [0, 2] and the policy's
  // name under P.
  description->Set("P", String(CosName(PolicyName(OCMDGetVisPolicy(*membership))).Text()));
  return description;
}

PDOCMD FormXObjectMembership(CosValue xobject) {
  if (!xobject.IsDict() && !xobject.IsStream()) return nullptr;
  const CosDict dict(xobject);
  if (!dict.Has(atoms::OC)) return nullptr;
  // A missing Type is accepted, but a Type other than XObject rules the object out; Subtype, in
  // contrast, must be present and be Form.
  if (dict.Has(atoms::Type) && !dict.Get(atoms::Type).IsName(CosName(atoms::XObject))) {
    return nullptr;
  }
  if (!dict.Get(atoms::Subtype).IsName(CosName(atoms::Form))) return nullptr;
  return PDOCMDGetFromCosObj(dict.Get(atoms::OC));
}

}  // namespace zolf
