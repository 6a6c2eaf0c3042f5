#include "structure/user_properties.h"

#include "cos/objects/document_access.h"
#include "document/document.h"
#include "structure/attributes.h"
#include "structure/kid.h"
#include "values/numbers/print.h"

namespace zolf {
namespace {

// For each element met, itself or its nearest ancestor with user properties.
struct UserPropsInfoMap {
  static constexpr Layer kLayer = Layer::kStructure;

  CosObjMap<CosDict> nearest;
  uint64_t document_changes = 0;
};

bool HoldsUserProperties(CosValue attributes) {
  return attributes.IsDict() && CosDict(attributes).HasName(atoms::O, atoms::UserProperties);
}

Vector<CosDict> AllUserAttributes(CosDict element) {
  Vector<CosDict> all = OwnUserAttributes(element);
  for (const CosName name : ClassesOf(element)) {
    const Vector<CosDict> more = ClassUserAttributes(element.Doc(), name);
    all.insert(all.end(), more.begin(), more.end());
  }
  return all;
}

CosDict NearestWithUserProperties(CosDict element) {
  const PDDoc doc = FindDocument(element);
  if (!doc || !FindRoot(doc->cos)) return {};
  UserPropsInfoMap& map = doc->slots.Get<UserPropsInfoMap>();
  const uint64_t changes = CosDocChangeCounter(doc->cos);
  if (std::exchange(map.document_changes, changes) != changes) map.nearest.clear();

  CosObjSet passed;
  CosDict nearest;
  for (; element && !IsRoot(element); element = element.FindDict(atoms::P)) {
    if (const auto known = map.nearest.find(element); known != map.nearest.end()) {
      nearest = known->second;
      break;
    }
    if (!passed.insert(element).second) break;
    if (HasUserProperties(element)) {
      nearest = element;
      break;
    }
  }
  for (const CosObj below : passed) map.nearest[below] = nearest;
  return nearest;
}

Vector<CosDict> PropertiesOf(PDSElement element, bool include_hidden) {
  if (IsRoot(element)) return {};
  return PropertiesIn(AllUserAttributes(CheckedElement(element)), include_hidden);
}

}  // namespace

bool HasUserProperties(CosDict element) { return !AllUserAttributes(element).empty(); }

Vector<CosDict> OwnUserAttributes(CosDict element) {
  Vector<CosDict> found;
  for (const RevisedValue& attributes : RevisedValuesOf(element, atoms::A)) {
    if (HoldsUserProperties(attributes.value)) found.push_back(attributes.value);
  }
  return found;
}

Vector<CosDict> ClassUserAttributes(CosDoc doc, CosName name) {
  Vector<CosDict> found;
  for (const CosValue attributes : MultiValue(FindRoot(doc).Get(atoms::ClassMap), name).Values()) {
    if (HoldsUserProperties(attributes)) found.push_back(attributes);
  }
  return found;
}

Vector<CosName> ClassesOf(CosDict element) {
  Vector<CosName> names;
  for (const RevisedValue& entry : RevisedValuesOf(element, atoms::C)) {
    if (const auto name = entry.value.AsCosName()) names.push_back(*name);
  }
  return names;
}

Vector<CosDict> PropertiesIn(const Vector<CosDict>& attributes, bool include_hidden) {
  Vector<CosDict> properties;
  for (const CosDict holder : attributes) {
    for (const CosDict property : holder.FindArray(atoms::P)) {
      if (property.IsDict() && (include_hidden || property.FindBool(atoms::H) != true)) {
        properties.push_back(property);
      }
    }
  }
  return properties;
}

TextPtr ValueAsText(CosValue value) {
  if (const auto bytes = value.AsString()) return TextFromPdfString(*bytes);
  if (const auto name = value.AsCosName()) return TextFromUtf8(name->Text());
  if (const auto flag = value.AsBool()) return TextFromUtf8(*flag ? "true" : "false");
  if (value.IsInteger()) return TextFromUtf8(std::to_string(*value.AsInt64()));
  if (const auto number = value.AsNumber()) return TextFromUtf8(PrintToString("%1.7g", *number));
  if (value.IsDict()) return TextFromUtf8("<< ... >>");
  if (value.IsArray()) return TextFromUtf8("[ ... ]");
  return TextFromUtf8(value.IsStream() ? "<< ... >> ..." : "");
}

KSBool PDDocHasUserProperties(PDDoc doc) {
  return Checked(doc).catalog.FindDict(atoms::MarkInfo).FindBool(atoms::UserProperties) == true;
}

KSBool PDSElementHasUserProperties(PDSElement element) {
  return HasUserProperties(CheckedElement(element));
}

CosObj PDSElementLookupUserPropsMap(PDSElement element) {
  return NearestWithUserProperties(CheckedElement(element).FindDict(atoms::P));
}

KSBool PDDocEnumElementsWithUserProperties(PDDoc doc, PDSUserPropsElemEnumProc proc, void* data) {
  Require(proc);
  CosObjMap<CosDict> nearest;
  return WalkKids(FindRoot(Checked(doc).cos), [&](CosDict parent, const Kid& kid) {
    if (kid.kind != Kid::kElement) return WalkStep::kGoOn;
    const CosDict ancestor = nearest[parent];
    const bool has_properties = HasUserProperties(kid.dict);
    nearest[kid.dict] = has_properties ? kid.dict : ancestor;
    return has_properties && !proc(kid.dict, ancestor, data) ? WalkStep::kStop : WalkStep::kGoOn;
  });
}

KSBool PDSElementEnumElementsWithUserProperties(PDSElement element, PDSUserPropsElemEnumProc proc,
                                                void* data) {
  Require(proc);
  const CosDict top = IsRoot(element) ? CosDict(element) : CheckedElement(element);
  const CosDict ancestor = NearestWithUserProperties(top);
  return WalkKids(top, [&](CosDict, const Kid& kid) {
    if (kid.kind != Kid::kElement || !HasUserProperties(kid.dict)) return WalkStep::kGoOn;
    return proc(kid.dict, ancestor, data) ? WalkStep::kSkipKids : WalkStep::kStop;
  });
}

KSBool PDSElementEnumUserProperties(PDSElement element, PDSUserPropsEnumProc proc, void* data,
                                    KSBool include_hidden) {
  Require(proc);
  for (const CosDict property : PropertiesOf(element, include_hidden)) {
    if (!proc(property, data)) return false;
  }
  return true;
}

KSBool PDSElementEnumUserPropertiesKSText(PDSElement element, PDSUserPropsTextEnumProc proc,
                                          void* data, KSBool include_hidden) {
  Require(proc);
  for (const CosDict property : PropertiesOf(element, include_hidden)) {
    const TextPtr name = ValueAsText(property.Get(atoms::N));
    const TextPtr value = ValueAsText(property.Get(property.Has(atoms::F) ? atoms::F : atoms::V));
    if (!proc(name.get(), value.get(), data)) return false;
  }
  return true;
}

}  // namespace zolf
