/*
 * Finds or creates the namespace dictionaries listed under a root object and links elements and
 * role maps to them. DVGetNamespace turns a kind into its name, brings the root's "Namespaces"
 * entry into array form, and returns the entry with that name or appends a new one. The dictionary
 * it returns can then be set on an element or given to DVGetOrCreateRoleMapNS, whose map
 * DVRoleMapNSPut fills. The name texts are built once and shared by later calls.
 */
#include "dynamic_view/reflow/namespaces.h"

#include <cstring>
#include <mutex>
#include <string>

#include "runtime/error.h"
#include "runtime/format_names.h"
#include "values/text/text_ptr.h"

namespace zolf::dynamic_view::reflow {
namespace {

constexpr int32_t kRoom = 4;
// Inserting at this index appends to any shorter array.
constexpr int32_t kAppend = 32000;

// A dictionary without "Type", or whose "Type" is /Namespace.
bool IsNamespaceDict(CosObj obj) {
  if (CosObjGetType(obj) != kCosDict) return false;
  if (!CosDictKnownKeyString(obj, "Type")) return true;
  const CosObj type = CosDictGetKeyString(obj, "Type");
  return CosObjGetType(type) == kCosName &&
         std::strcmp(KSAtomGetString(CosNameValue(type)), "Namespace") == 0;
}

// The same length, and the bytes equal up to that length or a zero byte.
bool NamesMatch(CosObj ns, const std::string& name) {
  if (CosObjGetType(ns) != kCosString) return false;
  int32_t length = 0;
  const char* bytes = CosStringValue(ns, &length);
  // Comparing the lengths first keeps a name from matching a longer one that merely begins with
  // it.
  return static_cast<size_t>(length) == name.size() &&
         std::strncmp(bytes, name.data(), name.size()) == 0;
}

// DVGetNamespace both searches with these bytes and writes them, so an entry it has created is
// found again by the next call.
std::string PdfName(KSText text) {
  const auto bytes = PdfStringOf(text);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// The texts are released from their owners and kept for the life of the process, so callers must
// not destroy them. call_once lets several threads ask first at the same time. An unknown kind
// gives null.
KSText NamespaceName(uint32_t kind) {
  static std::once_flag once;
  static KSText names[3];
  std::call_once(once, [] {
    names[0] = TextFromUtf8(format_names::kStructure17Namespace).release();
    names[1] = TextFromUtf8(format_names::kStructure20Namespace).release();
    names[2] = TextFromUtf8(format_names::kReflowStructureNamespace).release();
  });
  // The index needs the kinds to run from 1 to 3 in the order filled above; a new kind needs a
  // larger array and its own line there.
  return kind >= kPdf17Namespace && kind <= kReflowNamespace ? names[kind - 1] : nullptr;
}

CosObj DVGetNamespace(CosObj root, uint32_t kind) {
  const KSText name_text = NamespaceName(kind);
  if (!name_text) return CosNewNull();
  const std::string name = PdfName(name_text);
  const CosDoc doc = CosObjGetDoc(root);
  CosObj spaces = CosDictGetKeyString(root, "Namespaces");
  if (!CosDictKnownKeyString(root, "Namespaces")) {
    spaces = CosNewArray(doc, false, kRoom);
    CosDictPutKeyString(root, "Namespaces", spaces);
  } else if (CosObjGetType(spaces) != kCosArray && IsNamespaceDict(spaces)) {
    const CosObj single = spaces;
    // A lone namespace dictionary becomes item 0 of a new array, so the search below sees it and a
    // later namespace can be added beside it.
    spaces = CosNewArray(doc, false, kRoom);
    CosArrayPut(spaces, 0, single);
    CosDictPutKeyString(root, "Namespaces", spaces);
  }
  const int32_t count = CosArrayLength(spaces);
  for (int32_t i = 0; i < count; ++i) {
    const CosObj space = CosArrayGet(spaces, i);
    if (IsNamespaceDict(space) && NamesMatch(CosDictGetKeyString(space, "NS"), name)) return space;
  }
  const CosObj space = CosNewDict(doc, true, kRoom);
  CosDictPutKeyString(space, "Type", CosNewNameFromString(doc, false, "Namespace"));
  CosDictPutKeyString(space, "NS",
                      CosNewString(doc, false, name.data(), static_cast<uint32_t>(name.size())));
  CosArrayInsert(spaces, kAppend, space);
  return space;
}

void DVSetElementNamespace(CosObj element, CosObj name_space) {
  // On an element "NS" holds the namespace dictionary itself, while inside that dictionary the
  // same key holds the name string.
  CosDictPutKeyString(element, "NS", name_space);
}

CosObj DVGetOrCreateRoleMapNS(CosObj name_space) {
  // An existing map is returned as it is, so mappings already made in it are kept.
  if (CosDictKnownKeyString(name_space, "RoleMapNS"))
    return CosDictGetKeyString(name_space, "RoleMapNS");
  const CosObj map = CosNewDict(CosObjGetDoc(name_space), true, kRoom);
  CosDictPutKeyString(name_space, "RoleMapNS", map);
  return map;
}

void DVRoleMapNSPut(CosObj role_map, KSAtom type, KSAtom target, CosObj target_space) {
  const CosDoc doc = CosObjGetDoc(role_map);
  const CosObj name = CosNewName(doc, false, target);
  // Without a target space the type maps to a bare name. With one, the value is a two-item array:
  // the name first, then the space that defines it.
  if (CosObjGetType(target_space) == kCosNull) {
    CosDictPut(role_map, type, name);
    return;
  }
  const CosObj pair = CosNewArray(doc, false, 2);
  CosArrayPut(pair, 0, name);
  CosArrayPut(pair, 1, target_space);
  CosDictPut(role_map, type, pair);
}

}  // namespace zolf::dynamic_view::reflow
