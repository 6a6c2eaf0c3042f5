// The root of the structure tree, and its index of the elements' identifiers.

#include "document/document.h"
#include "document/linearized_reader.h"
#include "document/text_strings.h"
#include "document/trees/tree.h"
#include "structure/handles.h"
#include "zolf/trees.h"

using namespace zolf;

namespace {

// Gives null and returns false when the catalog has no root; an entry that is no dictionary raises
// in RequiredDict.
bool GiveRoot(CosDict catalog, PDSTreeRoot* root) {
  const CosValue entry = catalog.Get(atoms::StructTreeRoot);
  Give(root, entry ? RequiredDict(entry) : CosDict());
  return entry.IsDict();
}

CosDict EnsureIdTree(CosDict element) {
  const CosDict root = RequiredDict(FindRoot(element.Doc()));
  // The tree is made on first use, but the root itself must exist.
  if (!root.Has(atoms::IDTree)) root.Put(atoms::IDTree, PDNameTreeNew(FindDocument(root)));
  return RequiredDict(root.Get(atoms::IDTree));
}

// An absent /ID gives an empty optional, while one that is not a string raises kErrBadStructure.
std::optional<std::string_view> IdOf(CosDict element) {
  const CosValue id = element.Get(atoms::ID);
  Require(!id || id.IsString(), kErrBadStructure);
  return id.AsString();
}

}  // namespace

KSBool PDDocGetStructTreeRoot(PDDoc doc, PDSTreeRoot* root) {
  return Guard([&] {
    Require(root);
    if (!GiveRoot(Checked(doc).catalog, root)) return false;
    ReadAhead(doc, LinearizedReader::Part::kStructure);
    return true;
  });
}

void PDDocCreateStructTreeRoot(PDDoc doc, PDSTreeRoot* root) {
  Guard([&] {
    // An existing root is handed back and not replaced, and without a place for the result nothing
    // is created.
    if (!root || GiveRoot(Checked(doc).catalog, root)) return;
    *root = CosDict::New(doc->cos, {{atoms::Type, CosValue::Name(atoms::StructTreeRoot)}},
                         CosKind::kIndirect);
    doc->catalog.Put(atoms::StructTreeRoot, *root);
  });
}

void PDDocRemoveStructTreeRoot(PDDoc doc) {
  // Only the catalog's entry goes; the parent-tree keys in pages and objects stay.
  Guard([&] { Checked(doc).catalog.Remove(atoms::StructTreeRoot); });
}

KSBool PDSElementGetStructTreeRoot(PDSElement element, PDSTreeRoot* root) {
  // The root comes from the catalog of the element's document, not from a climb along /P.
  return Guard([&] { return GiveRoot(CosDocGetRoot(CheckedElement(element).Doc()), root); });
}

KSBool PDSTreeRootGetElementFromID(PDSTreeRoot root, const char* id, int32_t length,
                                   PDSElement* element) {
  return Guard([&] {
    const CosValue tree = CheckedRoot(root).Get(atoms::IDTree);
    Require(id && length > 0, kErrStructWrongParameter);
    Require(!tree || tree.IsDict(), kErrStructWrongCosType);
    const std::optional<CosValue> found = PDNTreeGetEntry(tree, CheckedBytes(id, length));
    if (found) Give(element, *found);
    return found.has_value();
  });
}

// Returns the length in bytes, or 0 without an ID, and adds no terminator. A caller can ask with a
// null buffer first: an ID of "sec1" gives 4, and a second call with a buffer writes exactly 4
// bytes.
int32_t PDSElementGetID(PDSElement element, char* buffer) {
  return Guard([&] {
    const std::string_view id = IdOf(CheckedElement(element)).value_or("");
    if (buffer) id.copy(buffer, id.size());
    return static_cast<int32_t>(id.size());
  });
}

void PDSElementSetID(PDSElement element, const char* id, int32_t length) {
  Guard([&] {
    const CosDict dict = CheckedElement(element);
    const std::string_view bytes = CheckedBytes(id, length);
    const CosDict tree = EnsureIdTree(dict);
    // The check comes before both writes, so a duplicate leaves the tree's entries and the
    // element's /ID as they were. An ID that the element itself holds in the tree counts as a
    // duplicate too.
    Require(!PDNTreeGetEntry(tree, bytes), kErrStructDuplicateName);
    PDNTreePutEntry(tree, CosValue::NewString(dict.Doc(), bytes), dict);
    dict.PutString(atoms::ID, bytes);
  });
}

void PDSElementClearID(PDSElement element) {
  Guard([&] {
    const CosDict dict = CheckedElement(element);
    const CosDict tree = EnsureIdTree(dict);
    // The tree entry goes first, since the old /ID is what finds it.
    if (const auto id = IdOf(dict)) PDNTreeRemoveEntry(tree, *id);
    dict.Remove(atoms::ID);
  });
}
