// The C interface of name and number trees.
#include "document/document.h"
#include "document/text_strings.h"
#include "document/trees/nodes.h"
#include "document/trees/tree.h"
#include "runtime/error.h"
#include "runtime/notifications.h"
#include "zolf/trees.h"

using namespace zolf;

namespace {

bool GetEntry(CosObj tree, TreeKey key, CosObj* value) {
  if (value) *value = kCosNullObj;
  const std::optional<CosValue> found = PDNTreeGetEntry(tree, key);
  if (found && value) *value = *found;
  return found.has_value();
}

CosValue ScanLeaf(CosArray pairs, std::string_view key) {
  std::optional<String> wide_key;
  for (int32_t i = 0; i < pairs.size(); i += 2) {
    const std::optional<std::string_view> stored = pairs[i].AsString();
    const bool widen = stored && stored->starts_with("\xFE\xFF") && !key.starts_with("\xFE\xFF");
    if (widen && !wide_key) wide_key = ToUnicodePdfText(TextFromPdfString(key).get());
    if (stored == (widen ? *wide_key : key)) return pairs[i + 1];
  }
  return {};
}

CosValue Lookup(CosDict node, std::string_view key) {
  for (size_t depth = 0; node.Has(atoms::Kids); ++depth) {
    tree_nodes::CheckDepth(depth);
    const CosArray kids = node.FindArray(atoms::Kids);
    const tree_nodes::SearchResult kid = tree_nodes::SearchKids(kids, key);
    if (!kid.found) return {};
    node = kids[kid.index];
  }
  // Some files keep all their names in one sorted leaf, and others do not sort at all: the leaf is
  // scanned in order, so the first entry that matches the key wins either way.
  return ScanLeaf(node.FindArray(atoms::Names), key);
}

}  // namespace

PDNameTree PDNameTreeNew(PDDoc doc) {
  return Guard([&] {
    return doc ? CosDict::New(Checked(doc).cos, CosKind::kIndirect).handle() : kCosNullObj;
  });
}

PDNameTree PDNameTreeFromCosObj(CosObj obj) { return obj; }

CosObj PDNameTreeGetCosObj(PDNameTree tree) { return tree; }

KSBool PDNameTreeIsValid(PDNameTree tree) { return CosObjGetType(tree) == kCosDict; }

KSBool PDNameTreeEqual(PDNameTree a, PDNameTree b) { return CosObjEqual(a, b); }

KSBool PDNameTreeGet(PDNameTree tree, const char* key, int32_t length, CosObj* value) {
  return Guard([&] { return GetEntry(tree, CheckedBytes(key, length), value); });
}

CosObj PDNameTreeLookup(PDNameTree tree, const char* key, int32_t length) {
  return Guard([&] { return Lookup(tree, CheckedBytes(key, length)).handle(); });
}

void PDNameTreePut(PDNameTree tree, CosObj key, CosObj value) {
  Guard([&] {
    PDNTreePutEntry(tree, key, value);
    PDNameTreeNotifyNameAdded(tree, key, value);
  });
}

void PDNameTreeRemove(PDNameTree tree, const char* key, int32_t length) {
  Guard([&] {
    const std::string_view name = CheckedBytes(key, length);
    // Clients hear the key as a Cos string of the tree's document, with its length.
    // A root without a document makes no key string; that failure is the notification's, and
    // the removal then tells what is wrong with the tree.
    if (HasClients(kPDNameTreeNameWillRemove)) {
      const KSErrorCode code = Try([&] {
        const CosObj cos_key = CosValue::NewString(CosValue(tree).Doc(), name).handle();
        Broadcast(kPDNameTreeNameWillRemove, tree, cos_key, length);
      });
      if (code) LogHandledError(code, __FILE_NAME__, __LINE__);
    }
    PDNTreeRemoveEntry(tree, name);
  });
}

void PDNameTreeEnum(PDNameTree tree, CosObjEnumProc proc, void* client_data) {
  Guard([&] {
    Require(proc);
    PDNTreeEnum(tree,
                [&](CosValue key, CosValue value) { return proc(key, value, client_data) != 0; });
  });
}

void PDNameTreeNotifyNameAdded(PDNameTree tree, CosObj key, CosObj value) {
  Guard([&] { Broadcast(kPDNameTreeNameAdded, tree, key, value); });
}

void PDNameTreeNotifyNameRemoved(PDNameTree tree, CosObj key) {
  Guard([&] { Broadcast(kPDNameTreeNameRemoved, tree, key); });
}

PDNameTree PDDocGetNameTree(PDDoc doc, KSAtom name) {
  return Guard([&] { return Checked(doc).catalog.FindDict(atoms::Names).Get(name).handle(); });
}

PDNameTree PDDocCreateNameTree(PDDoc doc, KSAtom name) {
  return Guard([&] {
    const CosDict names = Checked(doc).catalog.EnsureDict(atoms::Names, CosKind::kIndirect);
    return names.EnsureDict(name, CosKind::kIndirect).handle();
  });
}

void PDDocRemoveNameTree(PDDoc doc, KSAtom name) {
  Guard([&] {
    if (const CosDict names = Checked(doc).catalog.FindDict(atoms::Names)) names.Remove(name);
  });
}

PDNumTree PDNumTreeNew(PDDoc doc) { return PDNameTreeNew(doc); }

PDNumTree PDNumTreeFromCosObj(CosObj obj) { return obj; }

CosObj PDNumTreeGetCosObj(PDNumTree tree) { return tree; }

KSBool PDNumTreeIsValid(PDNumTree tree) { return PDNameTreeIsValid(tree); }

KSBool PDNumTreeEqual(PDNumTree a, PDNumTree b) { return CosObjEqual(a, b); }

KSBool PDNumTreeGet(PDNumTree tree, int32_t key, CosObj* value) {
  return Guard([&] { return GetEntry(tree, key, value); });
}

void PDNumTreePut(PDNumTree tree, int32_t key, CosObj value) {
  Guard([&] {
    PDNTreePutEntry(tree, CosValue::Int(key), value);
    // The one tree notification whose client may fail the call.
    BroadcastOrRaise(kPDNumTreeNumAdded, tree, key, value);
  });
}

void PDNumTreeRemove(PDNumTree tree, int32_t key) {
  Guard([&] {
    const bool was_there = PDNTreeGetEntry(tree, key).has_value();
    PDNTreeRemoveEntry(tree, key);
    // Listeners hear of a number whether it was there or not.
    if (!was_there) Broadcast(kPDNumTreeNumRemoved, tree, key);
  });
}

void PDNumTreeEnum(PDNumTree tree, CosObjEnumProc proc, void* client_data) {
  PDNameTreeEnum(tree, proc, client_data);
}
