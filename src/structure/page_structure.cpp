/*
 * Finds the objects of a page that carry parent-tree keys, follows the keys to structure elements,
 * and removes the page's content from those elements. KeyedObjectsOfPage gathers the holders,
 * ParentsOf turns them into elements, and PageDetacher edits the elements and then the parent
 * tree. The holders are gathered before any edit, because their keys are the route from the page
 * to its elements.
 */
#include "structure/page_structure.h"

#include <utility>

#include "document/document.h"
#include "document/objects.h"
#include "document/pages/page.h"
#include "document/pages/page_tree.h"
#include "runtime/limits.h"
#include "structure/kid_edit.h"
#include "structure/parent_tree.h"

namespace zolf {
namespace {

bool HasKey(CosDict object) {
  return object.Has(atoms::StructParents) || object.Has(atoms::StructParent);
}

// An object that is damaged in the file has no part in the structure.
CosDict Readable(CosValue object) {
  CosDict dict;
  const KSErrorCode error = Try([&] { dict = object.AsDict(); });
  if (IsPassingError(error)) Raise(error);
  return dict;
}

// Removes an element without kids, then looks at its parent, which may have become empty by that.
// The walk stops below the root, so an empty top-level element stays, and the level limit bounds
// it on a damaged chain of /P links.
void PruneUpwards(CosDict element) {
  for (int level = 0; level < limits::kPrunedAncestors && KidsOf(element).size() == 0; ++level) {
    const CosDict parent = element.FindDict(atoms::P);
    if (!parent || IsRoot(parent) || !RemoveKid(parent, element)) return;
    element = parent;
  }
}

class PageDetacher {
 public:
  explicit PageDetacher(CosDict page) : page_(page) {
    for (const CosValue annot : page.FindArray(atoms::Annots)) annots_.insert(annot);
  }

  void Run() {
    const Vector<CosDict> keyed = KeyedObjectsOfPage(page_);
    for (const CosDict element : ParentsOf(keyed)) {
      if (RemoveKidsOnPage(element)) PruneUpwards(element);
    }
    // This comes after the elements are done, since an array counts as unused only when its slots
    // are all null.
    for (const CosDict owner : keyed) DropParentArrayIfUnused(owner);
  }

 private:
  // An XObject may be drawn on other pages too, whose kids then name the same content.
  using Content = std::pair<CosObj, std::optional<int32_t>>;
  static Content ContentOf(const Kid& kid) {
    return {kid.kind == Kid::kObject ? kid.object : kid.owner(), kid.mcid};
  }

  bool IsOnPage(const Kid& kid) const {
    return kid.page == page_ || (kid.object && annots_.contains(kid.object));
  }

  // Returns whether there were any.
  bool RemoveKidsOnPage(CosDict element) {
    const MultiValue kids = KidsOf(element);
    Vector<Kid> removed;
    Set<Content> kept;
    // Going from the end keeps the lower indexes valid. If [a, b] loses b at index 1, the entry
    // becomes plain a, which kids[0] still finds.
    for (int32_t index = kids.size() - 1; index >= 0; --index) {
      const Kid kid(element, kids[index]);
      if (IsOnPage(kid)) {
        removed.push_back(kid);
        kids.RemoveAt(index);
      } else if (kid.stream || kid.object) {
        kept.insert(ContentOf(kid));
      }
    }
    // Detaching waits until all kids have been seen, for a kid that stays may name the same
    // content and still need its way back.
    for (const Kid& kid : removed) {
      if (!kept.contains(ContentOf(kid))) DetachKid(element, kid);
    }
    if (element.Get(atoms::Pg) == page_) element.Remove(atoms::Pg);
    return !removed.empty();
  }

  const CosDict page_;
  CosObjSet annots_;
};

}  // namespace

Vector<CosDict> KeyedObjectsOfPage(CosDict page) {
  Vector<CosDict> objects = {page};
  CosObjSet met = {page};
  const auto add = [&](CosValue object) {
    if (met.insert(object).second) objects.push_back(Readable(object));
  };
  const auto add_xobjects = [&](CosValue resources) {
    if (!met.insert(resources).second) return;
    for (const CosEntry entry : Readable(Readable(resources).Get(atoms::XObject))) add(entry.value);
  };
  add_xobjects(PDGetInheritedAttr(page, atoms::Resources));
  // The list doubles as the queue of a breadth-first walk and grows inside the loop, hence the
  // index. It starts at 1 because the page's own resources were done above, and `met` ends cycles
  // of nested XObjects.
  for (size_t next = 1; next < objects.size(); ++next) {
    add_xobjects(objects[next].Get(atoms::Resources));
  }
  for (const CosValue annot : page.FindArray(atoms::Annots)) add(annot);
  std::erase_if(objects, [](CosDict object) { return !HasKey(object); });
  return objects;
}

Vector<CosDict> ParentsOf(const Vector<CosDict>& keyed_objects) {
  Vector<CosDict> elements;
  CosObjSet met;
  const auto add = [&](CosValue element) {
    if (element.IsDict() && met.insert(element).second) elements.push_back(element);
  };
  for (const CosDict object : keyed_objects) {
    for (const KSAtom key_name : {atoms::StructParents, atoms::StructParent}) {
      const CosValue entry = FindParentTreeEntry(object, key_name);
      add(entry);
      for (const CosValue element : CosArray(entry)) add(element);
    }
  }
  return elements;
}

KSBool PDSPageHasStructure(PDPage page) {
  const CosDict dict = Checked(page).dict;
  if (HasKey(dict)) return true;
  // Beside the page's own keys, a dictionary among its resource categories may carry one.
  const CosDict resources = dict.FindDict(atoms::Resources);
  if (!resources.FindDict(atoms::XObject)) return false;
  for (const CosEntry entry : resources) {
    if (entry.value.IsDict() && HasKey(entry.value)) return true;  // a stream is no dictionary
  }
  return false;
}

void PDSStructTreeRemovePages(PDDoc doc, int32_t first, int32_t count) {
  if (!FindRoot(Checked(doc).cos).Has(atoms::ParentTree)) return;
  // The pages stay in the page tree here, so first + i keeps pointing at the right one.
  for (int32_t i = 0; i < count; ++i) {
    if (const CosDict page = PDPageTreeGetPageObj(doc, first + i)) PageDetacher(page).Run();
  }
}

}  // namespace zolf
