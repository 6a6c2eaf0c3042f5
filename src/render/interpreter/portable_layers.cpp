#include "render/interpreter/portable_layers.h"

#include "layers/condition.h"
#include "layers/properties.h"
#include "render/resources/portable_value.h"

namespace zolf {
namespace {

using vexel::ValueArray;
using vexel::ValueDict;

vexel::Value IdOf(PDOCG group) { return static_cast<double>(group->index); }

// The copies of the groups are marked in place, because the configurations share them.
Ref<const ValueArray> NumberGroups(const OCProperties& properties, const ValueArray& copies) {
  const CosArray listed = properties.Dict().FindArray(atoms::OCGs);
  const auto numbered = MakeRef<ValueArray>();
  for (size_t i = 0; i < copies.items.size(); ++i) {
    const PDOCG group = properties.groups.Find(listed[i]);
    const auto* copy = std::get_if<Ref<const ValueDict>>(&copies.items[i]);
    if (!group || !copy) continue;
    const_cast<ValueDict&>(**copy).Set("OCGID", IdOf(group));
    numbered->items.emplace_back(*copy);
  }
  return numbered;
}

}  // namespace

Ref<const ValueDict> DescribeLayers(PDDoc doc) {
  if (!PDDocHasOC(doc)) return nullptr;
  const OCProperties& properties = OCProperties::Of(doc);
  const auto whole = std::get<Ref<const ValueDict>>(ToPortableValue(properties.Dict()));
  const auto description = MakeRef<ValueDict>();
  if (const auto* groups = std::get_if<Ref<const ValueArray>>(whole->Find("OCGs"))) {
    description->Set("OCGs", NumberGroups(properties, **groups));
  }
  for (const std::string_view key : {"D", "Configs"}) {
    if (const vexel::Value* value = whole->Find(key)) description->Set(key, *value);
  }
  return description;
}

Ref<const ValueDict> DescribeMembership(CosValue membership) {
  const PDOCMD record = PDOCMDGetFromCosObj(membership);
  const Vector<PDOCG> groups = record ? OCMDGetGroupList(*record) : Vector<PDOCG>();
  if (groups.empty()) return nullptr;

  const auto description = MakeRef<ValueDict>();
  if (record->dict.HasName(atoms::Type, atoms::OCG)) {
    description->Set("Type", String("OCG"));
    description->Set("OCGID", IdOf(groups.front()));
    return description;
  }
  const auto ids = MakeRef<ValueArray>();
  for (const PDOCG group : groups) ids->items.push_back(IdOf(group));
  description->Set("Type", String("OCMD"));
  description->Set("OCGs", Ref<const ValueArray>(ids));
  description->Set("P", String(CosName(PolicyName(OCMDGetVisPolicy(*record))).Text()));
  return description;
}

}  // namespace zolf
