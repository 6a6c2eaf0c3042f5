/*
 * Gathers the user property dictionaries of structure elements and walks the structure tree for
 * the elements that carry them. Attribute objects come from the element's own A entry and, through
 * the names in C, from the ClassMap; PropertiesIn then flattens them into single properties. The
 * element enumerations share one walk and differ only in what their callback tells it to do next.
 * Ancestor lookups climb the P entries and keep their results in a map held by the document, which
 * is emptied whenever the document's change counter has moved.
 */
#include "structure/user_properties.h"

#include "cos/objects/document_access.h"
#include "document/document.h"
#include "structure/attributes.h"
#include "structure/kid.h"
#include "structure/listings.h"
#include "values/numbers/print.h"

namespace zolf {
namespace {

// For each element met, itself or its nearest ancestor with user properties.
struct UserPropsInfoMap {
  static constexpr Layer kLayer = Layer::kStructure;

  CosObjMap<CosDict> nearest;
  // The change counter for which `nearest` was filled; the entries hold for that value alone.
  uint64_t document_changes = 0;
};

bool HoldsUserProperties(CosValue attributes) {
  return attributes.IsDict() && CosDict(attributes).HasName(atoms::O, atoms::UserProperties);
}

// The element's own attribute objects come first, then those of its classes in the order of
// ClassesOf. Nothing is merged, so a property given in both places appears twice.
Vector<CosDict> AllUserAttributes(CosDict element) {
  Vector<CosDict> all = OwnUserAttributes(element);
  for (const CosName name : ClassesOf(element)) {
    const Vector<CosDict> more = ClassUserAttributes(element.Doc(), name);
    all.insert(all.end(), more.begin(), more.end());
  }
  return all;
}

// The search begins with the element itself, so a caller that wants a true ancestor passes the
// parent. The root ends the climb and is never the result.
CosDict NearestWithUserProperties(CosDict element) {
  const PDDoc doc = FindDocument(element);
  if (!doc || !FindRoot(doc->cos)) return {};
  UserPropsInfoMap& map = doc->slots.Get<UserPropsInfoMap>();
  const uint64_t changes = CosDocChangeCounter(doc->cos);
  // The exchange stores the new counter and yields the old one. An edit could have changed a
  // parent or an attribute object anywhere, so everything is dropped rather than single entries.
  if (std::exchange(map.document_changes, changes) != changes) map.nearest.clear();

  CosObjSet passed;
  CosDict nearest;
  for (; element && !IsRoot(element); element = element.FindDict(atoms::P)) {
    // A stored null is an answer too: it says that the climb from there found nothing. Hence the
    // test is for presence, not for the value.
    if (const auto known = map.nearest.find(element); known != map.nearest.end()) {
      nearest = known->second;
      break;
    }
    // An element met twice means that the P entries form a loop; the climb ends with null.
    if (!passed.insert(element).second) break;
    if (HasUserProperties(element)) {
      nearest = element;
      break;
    }
  }
  // Every element on the way gets the same answer. If A's parent is B, B's is C, and only C has
  // user properties, one lookup from A maps all three to C.
  for (const CosObj below : passed) map.nearest[below] = nearest;
  return nearest;
}

// Walks the element kids below `top` in document order, once for each listing, and gives `visit`
// each one that has user properties with the nearest element above it that has them.
bool WalkUserPropertyElements(CosDict top, CosDict ancestor,
                              FunctionRef<WalkStep(CosDict element, CosDict ancestor)> visit) {
  // One element whose kids are being walked. The levels form an explicit stack, so a deep tree
  // does not use up the call stack.
  struct Level {
    CosDict parent;
    CosDict ancestor;
    int32_t next = 0;
  };
  Listings listings;
  listings.Enter(top);
  Vector<Level> levels = {{top, ancestor}};
  while (!levels.empty()) {
    Level& level = levels.back();
    // The index moves on before anything else, so each `continue` below goes to the next kid.
    // `level` must not be used after the push_back at the end of the loop, which may move the
    // levels.
    const int32_t index = level.next++;
    if (index >= KidsOf(level.parent).size()) {
      listings.Leave(level.parent);
      levels.pop_back();
      continue;
    }
    const Kid kid(level.parent, KidsOf(level.parent)[index]);
    if (kid.kind != Kid::kElement) continue;
    listings.Meet(kid.dict);
    CosDict nearest = level.ancestor;
    if (HasUserProperties(kid.dict)) {
      // The callback gets the element above; only the kid's own descendants see the kid as their
      // ancestor.
      const WalkStep step = visit(kid.dict, nearest);
      if (step == WalkStep::kStop) return false;
      if (step == WalkStep::kSkipKids) continue;
      nearest = kid.dict;
    }
    if (listings.Enter(kid.dict)) levels.push_back({kid.dict, nearest});
  }
  return true;
}

// The root is answered here with an empty list, before CheckedElement is asked.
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
      // Only an H that reads as true hides a property; one without H is listed.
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
  // Whole numbers are handled before the general case to keep all their digits: "%1.7g" would show
  // 12345678 as 1.234568e+07.
  if (value.IsInteger()) return TextFromUtf8(std::to_string(*value.AsInt64()));
  if (const auto number = value.AsNumber()) return TextFromUtf8(PrintToString("%1.7g", *number));
  if (value.IsDict()) return TextFromUtf8("<< ... >>");
  if (value.IsArray()) return TextFromUtf8("[ ... ]");
  return TextFromUtf8(value.IsStream() ? "<< ... >> ..." : "");
}

// No element is looked at, so the answer can differ from what an enumeration finds.
KSBool PDDocHasUserProperties(PDDoc doc) {
  return Checked(doc).catalog.FindDict(atoms::MarkInfo).FindBool(atoms::UserProperties) == true;
}

KSBool PDSElementHasUserProperties(PDSElement element) {
  return HasUserProperties(CheckedElement(element));
}

CosObj PDSElementLookupUserPropsMap(PDSElement element) {
  // Starting from P leaves out the element's own user properties.
  return NearestWithUserProperties(CheckedElement(element).FindDict(atoms::P));
}

KSBool PDDocEnumElementsWithUserProperties(PDDoc doc, PDSUserPropsElemEnumProc proc, void* data) {
  Require(proc);
  return WalkUserPropertyElements(
      FindRoot(Checked(doc).cos), {}, [&](CosDict element, CosDict ancestor) {
        return proc(element, ancestor, data) ? WalkStep::kGoOn : WalkStep::kStop;
      });
}

KSBool PDSElementEnumElementsWithUserProperties(PDSElement element, PDSUserPropsElemEnumProc proc,
                                                void* data) {
  Require(proc);
  const CosDict top = IsRoot(element) ? CosDict(element) : CheckedElement(element);
  // Every kid below takes the same ancestor, since a kid that has user properties is not entered.
  return WalkUserPropertyElements(
      top, NearestWithUserProperties(top), [&](CosDict element, CosDict ancestor) {
        return proc(element, ancestor, data) ? WalkStep::kSkipKids : WalkStep::kStop;
      });
}

KSBool PDSElementEnumUserProperties(PDSElement element, PDSUserPropsEnumProc proc, void* data,
                                    KSBool include_hidden) {
  Require(proc);
  // The list is complete before the first call of `proc`, so the loop does not depend on what
  // `proc` does to the element.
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
    // Both texts are held here for one turn of the loop only, so `proc` must copy what it wants to
    // keep.
    if (!proc(name.get(), value.get(), data)) return false;
  }
  return true;
}

}  // namespace zolf
