// The root's class map and role map (ISO 32000-1, 14.7.5.2 and 14.7.3).

#include "structure/maps.h"

#include "structure/handles.h"
#include "structure/multi_value.h"
#include "zolf/atom.h"

namespace zolf {
namespace {

// Puts a new, empty map in the root, in place of any map that was there. The root is checked in
// the first statement, so the second can use it directly.
void CreateMap(PDSTreeRoot root, KSAtom key, CosObj* map) {
  Guard([&] {
    const CosDict made = CosDict::New(CheckedRoot(root).Doc(), CosKind::kIndirect);
    CosDict(root).Put(key, made);
    Give(map, made);
  });
}

// The result tells whether the root has the entry; without one *map is set to null.
bool GetMap(PDSTreeRoot root, KSAtom key, CosObj* map) {
  return Guard([&] {
    const std::optional<CosValue> found = CheckedRoot(root).Find(key);
    Give(map, found.value_or(CosValue()));
    return found.has_value();
  });
}

// Used before every change to a class, so that an entry of an unsuitable type is refused and not
// overwritten. A missing entry passes, which lets the first attribute object start a new class.
MultiValue ClassToEdit(CosDict map, CosKey name) {
  const CosValue entry = map.Get(name);
  Require(!entry || entry.IsDict() || entry.IsArray(), kErrBadStructure);
  return {map, name};
}

void RemoveFromClass(CosDict map, CosKey name, CosValue attributes) {
  const MultiValue members = ClassToEdit(map, name);
  if (const auto index = members.IndexOf(attributes)) members.RemoveAt(*index);
}

// Turns the null atom into a null name, which the ByName functions treat as no class given.
const char* NameOf(KSAtom atom) { return atom == KSAtomNull ? nullptr : KSAtomGetString(atom); }

// Takes a single step through the map. Empty means that the type has no role; a role that is not a
// name raises kErrBadStructure.
std::optional<CosName> DirectRole(CosDict map, CosName type) {
  const CosValue role = map.Get(type);
  Require(!role || role.IsName(), kErrBadStructure);
  return role.AsCosName();
}

// Changes values under keys that exist already and adds none. Values that are not names are passed
// over here, unlike in RemoveRole.
void ReplaceRole(CosDict map, KSAtom role, CosValue replacement) {
  for (const CosEntry& entry : map.Entries()) {
    if (entry.value.IsName(role)) map.Put(entry.key, replacement);
  }
}

// Every value is read as a name before any entry goes, so a map with a value of another type is
// refused whole.
void RemoveRole(CosDict map, KSAtom role) {
  // The keys are collected first, so the map does not change while its entries are being read.
  Vector<CosName> mapped;
  for (const CosEntry& entry : map.Entries()) {
    if (CosNameValue(entry.value) == role) mapped.push_back(entry.key);
  }
  for (const CosName key : mapped) map.Remove(key);
}

}  // namespace

int32_t PDSClassMapGetNumAttrObjsByName(PDSClassMap map, const char* name) {
  const CosDict classes = CheckedDict(map);
  return name ? MultiValue(classes, name).size() : 0;
}

void PDSClassMapGetAttrObjByName(PDSClassMap map, const char* name, int32_t index,
                                 PDSAttrObj* attributes) {
  const CosDict classes = CheckedDict(map);
  if (!name) return;
  const CosValue entry = classes.Get(name);
  // The index matters only for an array; a lone attribute object is returned whatever the index
  // is.
  Give(attributes, entry.IsArray() ? CosArray(entry)[index] : entry);
}

void PDSClassMapAddAttrObjByName(PDSClassMap map, const char* name, PDSAttrObj attributes) {
  const CosDict classes = CheckedDict(map);
  // The attribute object is checked before the name, so a wrong one raises even when no name is
  // given.
  CheckedDictOrStream(attributes);
  if (!name) return;
  const MultiValue members = ClassToEdit(classes, name);
  // A class lists an attribute object once; adding it again changes nothing.
  if (!members.IndexOf(attributes)) members.Append(attributes);
}

void PDSClassMapRemoveClassByName(PDSClassMap map, const char* name) {
  const CosDict classes = CheckedDict(map);
  if (name) classes.Remove(name);
}

void PDSClassMapRemoveAttrObjByName(PDSClassMap map, const char* name, PDSAttrObj attributes) {
  const CosDict classes = CheckedDict(map);
  CheckedDictOrStream(attributes);
  if (name) return RemoveFromClass(classes, name, attributes);
  // Without a name the attribute object is taken out of every class in the map.
  for (const CosEntry& entry : classes.Entries()) RemoveFromClass(classes, entry.key, attributes);
}

}  // namespace zolf

using namespace zolf;

void PDSTreeRootCreateClassMap(PDSTreeRoot root, PDSClassMap* map) {
  CreateMap(root, atoms::ClassMap, map);
}

KSBool PDSTreeRootGetClassMap(PDSTreeRoot root, PDSClassMap* map) {
  return GetMap(root, atoms::ClassMap, map);
}

void PDSTreeRootRemoveClassMap(PDSTreeRoot root) {
  Guard([&] { CheckedRoot(root).Remove(atoms::ClassMap); });
}

int32_t PDSClassMapGetNumAttrObjs(PDSClassMap map, KSAtom name) {
  // The ByName functions have no Guard of their own, so these entry points supply it.
  return Guard([&] { return PDSClassMapGetNumAttrObjsByName(map, NameOf(name)); });
}

void PDSClassMapGetAttrObj(PDSClassMap map, KSAtom name, int32_t index, PDSAttrObj* attributes) {
  Guard([&] { PDSClassMapGetAttrObjByName(map, NameOf(name), index, attributes); });
}

void PDSClassMapAddAttrObj(PDSClassMap map, KSAtom name, PDSAttrObj attributes) {
  Guard([&] { PDSClassMapAddAttrObjByName(map, NameOf(name), attributes); });
}

void PDSClassMapRemoveAttrObj(PDSClassMap map, KSAtom name, PDSAttrObj attributes) {
  Guard([&] { PDSClassMapRemoveAttrObjByName(map, NameOf(name), attributes); });
}

void PDSClassMapRemoveClass(PDSClassMap map, KSAtom name) {
  Guard([&] { PDSClassMapRemoveClassByName(map, NameOf(name)); });
}

void PDSTreeRootCreateRoleMap(PDSTreeRoot root, PDSRoleMap* map) {
  CreateMap(root, atoms::RoleMap, map);
}

KSBool PDSTreeRootGetRoleMap(PDSTreeRoot root, PDSRoleMap* map) {
  return GetMap(root, atoms::RoleMap, map);
}

void PDSTreeRootRemoveRoleMap(PDSTreeRoot root) {
  Guard([&] { CheckedRoot(root).Remove(atoms::RoleMap); });
}

// Mapping a type again to the same role is accepted and changes nothing. If it has another role,
// the call raises kErrStructDuplicateName, and the old mapping has to be removed first.
void PDSRoleMapMap(PDSRoleMap map, KSAtom from, KSAtom to) {
  Guard([&] {
    if (const std::optional<CosValue> role = CheckedDict(map).Find(from)) {
      Require(CosNameValue(*role) == to, kErrStructDuplicateName);
    } else {
      CosDict(map).PutName(from, to);
    }
  });
}

KSAtom PDSRoleMapGetDirectMap(PDSRoleMap map, KSAtom from) {
  return Guard([&] {
    const std::optional<CosName> role = DirectRole(CheckedDict(map), from);
    return role ? role->Atom() : KSAtomNull;
  });
}

// Follows the chain of roles, not just one step. With A to B and B to C there are two entries,
// hence at most two steps: A leads to B, then to C, so A maps to C. A type does not map to itself
// unless a chain leads back to it, since the comparison comes after a step.
KSBool PDSRoleMapDoesMap(PDSRoleMap map, KSAtom from, KSAtom to) {
  return Guard([&] {
    std::optional<CosName> type = from;
    // A chain with more steps than the map has entries runs in a circle.
    for (int32_t steps = CheckedDict(map).Count(); type && steps > 0; --steps) {
      type = DirectRole(map, *type);
      if (type == CosName(to)) return true;
    }
    return false;
  });
}

// With X to A and A to P, unmapping A with reroute leaves X to P; without it X still leads to A,
// where the chain now ends.
void PDSRoleMapUnMapSrc(PDSRoleMap map, KSAtom from, KSBool reroute) {
  Guard([&] {
    const std::optional<CosValue> role = CheckedDict(map).Find(from);
    // Needs the role that was read above, and runs before the entry of from is removed.
    if (role && reroute) ReplaceRole(map, from, *role);
    CosDict(map).Remove(from);
  });
}

// Removes only the entries that lead to this role directly. Types that reach it over another type
// keep their entries, but their chains now end earlier.
void PDSRoleMapUnMapDst(PDSRoleMap map, KSAtom to) {
  Guard([&] { RemoveRole(CheckedDict(map), to); });
}

// The copy is made in the document of the given root, which may differ from the map's own, and
// replaces the role map that the root had. Both arguments are checked before the root is changed.
void PDSRoleMapCopy(PDSRoleMap map, PDSTreeRoot root, PDSRoleMap* copy) {
  Guard([&] {
    const CosObj made = CosObjCopy(CheckedDict(map), CheckedRoot(root).Doc(), true);
    CosDict(root).Put(atoms::RoleMap, made);
    Give(copy, made);
  });
}
