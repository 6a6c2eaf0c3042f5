/*
 * Sorts a document's compressible indirect objects into collections, one for each group that has
 * any. FileCatalog starts the walks from the catalog's trees, and FilePageTree hands pages to the
 * inherited enumerator, which comes back through EnumFont, EnumResources and EnumAnnot. Candidates
 * go through File, which skips an object that already has a collection, so the order of the walks
 * decides where an object that several trees share ends up.
 */
#include "document/save/object_groups.h"

#include <array>
#include <utility>

#include "cos/graph/resource_enumerator.h"
#include "cos/objects/body_access.h"
#include "cos/objects/document_access.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/format_names.h"
#include "zolf/cos_file.h"

namespace zolf {
namespace {

// The order counts: File fills the groups before kOutlines in either mode, but those from
// kOutlines on only with all_trees_.
enum Group {
  kStructure,
  kIdTree,
  kParentTree,
  kClassMap,  // these four are all that a hybrid file packs
  kOutlines,
  kThreads,
  kAnnots,
  kDestinations,
  kFonts,
  kPageTree,
  kResources,
  kGroupCount
};

using Pending = Vector<CosValue>;

class Compressor final : public CosResourceEnumerator {
 public:
  Compressor(CosDoc doc, bool all_trees, KSProgressMonitorC& monitor)
      : doc_(doc), all_trees_(all_trees), monitor_(monitor) {}

  void FileCatalog(CosDict catalog) {
    FileStructureTree(catalog.FindDict(atoms::StructTreeRoot));
    // Runs in either mode, since the outlines' SE entry can lead to structure elements, which both
    // modes file.
    FileOutlines(catalog.FindDict(atoms::Outlines));
    if (!all_trees_) return;
    // In this order, which is the order of the object streams in the file.
    FilePageTree(catalog.FindDict(atoms::Pages));
    FileDestinations(catalog.FindDict(atoms::Dests));
    FileThreads(catalog.FindArray(atoms::Threads));
    FileNameTrees(catalog.FindDict(atoms::Names));
    EnumResources(catalog.FindDict(format_names::kFormKey).FindDict(atoms::DR));
  }

  void EnumFont(CosValue name, CosDict font) override {
    File(kFonts, font);
    CosResourceEnumerator::EnumFont(name, font);
  }

  void EnumResources(CosDict resources) override {
    File(kResources, resources);
    CosResourceEnumerator::EnumResources(resources);
  }

  void EnumAnnot(CosDict annot) override {
    File(kAnnots, annot);
    const CosValue subtype = annot.Get(atoms::Subtype);
    if (subtype.IsName(atoms::Link)) File(kDestinations, annot.Get(atoms::Dest));
    // A movie annotation's A holds activation settings, not an action, so it is not walked as one.
    if (!subtype.IsName(atoms::Movie)) FileActions(annot.Get(atoms::A));
    CosResourceEnumerator::EnumAnnot(annot);
  }

 private:
  // One look-up answers what CosObjGetCompressibility and CosObjIsCompressed would: this walk
  // files most of the document's objects.
  void File(Group group, CosValue object) {
    if (!object.IsIndirect()) return;
    const Stored found = FindLoaded(object);
    if (!found || !found->Has(CosBody::kCompressible) || found->collection != 0) return;
    // Counted before the group is tested, so progress also advances for objects that this mode
    // leaves out.
    monitor_.IncrementCurrValue();
    if (group >= kOutlines && !all_trees_) return;
    // Made on first use, so a group without objects gets no collection, and collections come into
    // being in the order in which the walks first need them.
    if (!collections_[group]) collections_[group] = CosNewObjCollection(doc_);
    CosObjAddToCollection(*collections_[group], object);
  }

  // Depth first and without recursion. `visit` lists a node's children, in order.
  static void Walk(CosValue root, CosObjSet& seen, FunctionRef<void(CosValue, Pending&)> visit) {
    Pending pending = {root};
    while (!pending.empty()) {
      const CosValue node = pending.back();
      pending.pop_back();
      // Only indirect nodes are remembered. A cycle must pass through a reference, so this is
      // enough to end the walk.
      if (node.IsNull() || (node.IsIndirect() && !seen.insert(node).second)) continue;
      // An index and not an iterator, because the children that `visit` adds may move the vector's
      // storage.
      const auto siblings = static_cast<ptrdiff_t>(pending.size());
      visit(node, pending);
      // The stack is popped from its end, so the new children are reversed to come out in order.
      // With X waiting and A, B, C added, X A B C becomes X C B A: A is next and X is last.
      std::reverse(pending.begin() + siblings, pending.end());
    }
  }

  static void Walk(CosValue root, FunctionRef<void(CosValue, Pending&)> visit) {
    CosObjSet seen;
    Walk(root, seen, visit);
  }

  // An array stands for its elements. It is a node of the walk, since it too can be in a cycle.
  bool Expand(Group group, CosValue node, Pending& children) {
    if (!node.IsArray()) return false;
    File(group, node);
    for (CosValue element : CosArray(node)) children.push_back(element);
    return true;
  }

  // A kid that is no dictionary (a marked-content number, or an array inside K) is passed over.
  void FileElement(CosValue element) {
    Require(element.IsNull() || element.IsDict(), kErrExpectedDict);
    // The set is shared by all calls, as the structure tree, the ID tree, the parent tree and the
    // outlines can reach the same elements. A second arrival at an indirect element ends at once.
    Walk(element, seen_elements_, [&](CosValue node, Pending& children) {
      if (!node.IsDict()) return;
      File(kStructure, node);
      const CosValue type = CosDict(node).Get(atoms::Type);
      // A kid of another type, such as an object reference, is filed but not followed. The element
      // that the walk began with is exempt from this test.
      if (node != element && !type.IsNull() && !type.IsName(atoms::StructElem)) return;
      const CosValue kids = CosDict(node).Get(atoms::K);
      if (!kids.IsArray()) return children.push_back(kids);
      File(kStructure, kids);
      for (CosValue kid : CosArray(kids)) children.push_back(kid);
    });
  }

  void FileElements(Group group, CosValue elements) {
    if (!elements.IsArray()) return FileElement(elements);
    File(group, elements);
    for (CosValue element : CosArray(elements)) FileElement(element);
  }

  // A name or number tree whose values are structure elements. Only the parent tree's may also be
  // arrays of them.
  void FileIndex(Group group, CosDict root, KSAtom pairs_key) {
    Walk(root, [&](CosValue node, Pending& children) {
      if (Expand(group, node, children)) return;
      File(group, node);
      // A node with Kids is taken as an inner one, and any pairs in it are not read. The Kids
      // array comes back as a node, which Expand files and opens.
      if (const CosArray kids = CosDict(node).FindArray(atoms::Kids))
        return children.push_back(kids);
      const CosArray pairs = CosDict(node).FindArray(pairs_key);
      File(group, pairs);
      // Keys and values alternate, so in [k0 v0 k1 v1] the values are at 1 and 3. A last key
      // without a value is passed over.
      for (int32_t i = 1; i < pairs.size(); i += 2) {
        group == kParentTree ? FileElements(group, pairs[i]) : FileElement(pairs[i]);
      }
    });
  }

  void FileStructureTree(CosDict root) {
    File(kStructure, root);
    const CosValue kids = root.Get(atoms::K);
    // Any other K is skipped here, because FileElement would raise kErrExpectedDict for a number.
    if (kids.IsDict() || kids.IsArray()) FileElements(kStructure, kids);
    FileIndex(kIdTree, root.FindDict(atoms::IDTree), atoms::Names);
    FileIndex(kParentTree, root.FindDict(atoms::ParentTree), atoms::Nums);
    File(kClassMap, root.Get(atoms::ClassMap));
  }

  void FileOutlines(CosDict root) {
    File(kOutlines, root);
    const CosDict first = root.FindDict(atoms::First);
    const CosDict last = root.FindDict(atoms::Last);
    if (first && last) FileOutlineItems(first, last);
    FileElement(root.Get(atoms::SE));
  }

  // Each level from its First to its Last, children before the next sibling.
  void FileOutlineItems(CosDict first, CosDict last) {
    CosObjSet seen;
    Vector<std::pair<CosDict, CosDict>> pending = {{first, last}};  // an item, its level's Last
    while (!pending.empty()) {
      const auto [item, level_last] = pending.back();
      pending.pop_back();
      if (!item || (item.IsIndirect() && !seen.insert(item).second)) continue;
      File(kOutlines, item);
      File(kDestinations, item.Get(atoms::Dest));
      // Next is pushed before First, so that the children are popped first. If A has the child A1
      // and B is the level's Last, the order is A, A1, B, and the Next of B is not followed. A
      // level without a Last runs until Next is missing.
      if (item != level_last) pending.emplace_back(item.FindDict(atoms::Next), level_last);
      pending.emplace_back(item.FindDict(atoms::First), item.FindDict(atoms::Last));
    }
  }

  void FilePageTree(CosDict root) {
    Walk(root, [&](CosValue value, Pending& children) {
      if (Expand(kPageTree, value, children) || !value.IsDict()) return;
      const CosDict node = value;
      File(kPageTree, node);
      const KSAtom type =
          node.FindName(atoms::Type).value_or(node.Has(atoms::Kids) ? atoms::Pages : atoms::Page);
      if (type == atoms::Pages) children.push_back(node.FindArray(atoms::Kids));
      if (type != atoms::Page) return;
      // Filed before EnumPage, so that the array itself is in the annotations' group ahead of the
      // annotations.
      File(kAnnots, node.Get(atoms::Annots));
      EnumPage(node);
    });
  }

  void FileDestinations(CosDict by_name) {
    File(kDestinations, by_name);
    for (const CosEntry entry : by_name) File(kDestinations, entry.value);
  }

  // Of the document's name trees only the destinations are filed; the others are examined.
  void FileNameTrees(CosDict names) {
    if (names.IsIndirect()) monitor_.IncrementCurrValue();
    for (const KSAtom key : {atoms::Dests, atoms::AP, atoms::JavaScript, atoms::Pages,
                             atoms::Templates, atoms::IDS, atoms::URLS}) {
      Walk(names.FindDict(key), [&](CosValue node, Pending& children) {
        if (node.IsArray()) {
          if (node.IsIndirect()) monitor_.IncrementCurrValue();
          for (CosValue kid : CosArray(node)) children.push_back(kid);
          return;
        }
        children.push_back(CosDict(node).FindArray(atoms::Kids));
        // The other trees are walked only to advance the progress. In the destinations' tree the
        // Names arrays and their values are filed, but not the nodes or their Kids arrays.
        if (key != atoms::Dests) return;
        const CosArray pairs = CosDict(node).FindArray(atoms::Names);
        File(kDestinations, pairs);
        for (int32_t i = 1; i < pairs.size(); i += 2) File(kDestinations, pairs[i]);
      });
    }
  }

  void FileThreads(CosArray threads) {
    File(kThreads, threads);
    for (CosDict thread : threads) {
      // The beads of a thread form a ring through N, and the walk stops when it comes back to a
      // bead that it has seen.
      Walk(thread.FindDict(atoms::F), [&](CosDict bead, Pending& children) {
        File(kThreads, bead);
        children.push_back(bead.Get(atoms::N));
      });
    }
  }

  void FileActions(CosValue first) {
    // One set serves all annotations, so an indirect action that many of them share is followed
    // once.
    Walk(first, seen_actions_, [&](CosValue node, Pending& children) {
      if (node.IsArray() && node.IsIndirect()) monitor_.IncrementCurrValue();
      for (CosValue next : CosArray(node)) children.push_back(next);
      const CosDict action = node;
      if (action.HasName(atoms::S, atoms::GoTo) || action.HasName(atoms::S, atoms::GoToR)) {
        File(kDestinations, action.Get(atoms::D));
      }
      // Next may hold one action or an array of them, and an array comes back through this walk as
      // a node.
      children.push_back(action.Get(atoms::Next));
    });
  }

  const CosDoc doc_;
  const bool all_trees_;
  KSProgressMonitorC& monitor_;
  std::array<std::optional<CosObjCollection>, kGroupCount> collections_;
  CosObjSet seen_elements_;
  CosObjSet seen_actions_;
};

}  // namespace

void PDDocSaveCompressed(CosDoc doc, bool all_trees, KSProgressMonitorC& monitor) {
  PMScope progress(monitor);
  monitor.SetTextFromCode(kMsgCompressingObjects);
  // The count of object numbers is only an estimate of the work: the value advances for the
  // objects that the walks examine, and need not reach the duration before the end.
  monitor.SetDuration(static_cast<uint32_t>(CosDocGetObjNumCount(doc)));
  Compressor(doc, all_trees, monitor).FileCatalog(CosDocGetRoot(doc));
  progress.End();
}

}  // namespace zolf
