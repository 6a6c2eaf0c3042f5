/*
 * Changes /K and keeps the links that lead back up in step with it: /P for elements, the parent
 * tree for marked content and objects. Insertion and replacement first run CheckedNewKid, then
 * change /K, then call AttachKid, so that a refused kid leaves the tree as it was. Removal reads
 * the kid and detaches it while its entry and the parent's /Pg are still there. Object references
 * are built here from a page and an object, and are found again by their object.
 */
#include "structure/kid_edit.h"

#include "runtime/limits.h"
#include "structure/parent_tree.h"

namespace zolf {
namespace {

// Raises for all that would keep AttachKid from succeeding, so that /K is not changed in vain.
Kid CheckedNewKid(CosDict parent, CosValue entry) {
  // A new kid has to be a dictionary, so marked content is added as a reference, not as a bare
  // integer. Neither a root nor the parent itself can become a kid.
  const Kid kid(parent, CheckedIf(entry.IsDict() && !IsRoot(entry) && entry != parent, entry));
  if (kid.kind == Kid::kMarkedContent) {
    // An empty mcid fails the first comparison, since an empty optional is less than any number.
    Require(kid.page && kid.mcid >= 0 && kid.mcid <= limits::kMarkedContentId, kErrBadStructure);
    // The result is not needed yet; the call lets an error come up before /K is changed.
    ParentArrayOf(kid.owner());
  } else if (kid.kind == Kid::kObject) {
    // An object that already has a /StructParent belongs to some element and is not taken a second
    // time.
    Require(!CheckedDictOrStream(kid.object).Has(atoms::StructParent), kErrStructDuplicateName);
    RequiredDict(FindRoot(parent.Doc()));
  }
  return kid;
}

void AttachKid(CosDict parent, const Kid& kid) {
  if (kid.kind == Kid::kMarkedContent) {
    // The MCID is the index in the parent array of the stream or page that holds the content.
    ParentArrayOf(kid.owner()).Put(*kid.mcid, parent);
  } else if (kid.kind == Kid::kObject) {
    SetObjectParent(kid.object, parent);
  } else {
    kid.dict.Put(atoms::P, parent);
  }
}

void InsertKid(CosDict parent, CosValue entry, int32_t insert_after) {
  const Kid kid = CheckedNewKid(parent, entry);
  // An element that still has a /P must be removed from its old parent before it can be inserted.
  const bool has_parent = kid.kind == Kid::kElement && kid.dict.Has(atoms::P);
  Require(insert_after >= -1 && !has_parent, kErrStructWrongParameter);
  const MultiValue kids = KidsOf(parent);
  // With three kids, -1 inserts at 0, 0 at 1, and 2 or anything above at 3. Comparing first also
  // keeps the largest int32_t from overflowing.
  kids.Insert(insert_after < kids.size() ? insert_after + 1 : kids.size(), entry);
  AttachKid(parent, kid);
}

void ReplaceKid(CosDict parent, CosValue old_entry, CosValue new_entry) {
  const std::optional<int32_t> index = KidsOf(parent).IndexOf(old_entry);
  // An old entry that is not a kid of this parent is ignored without an error.
  if (!index || old_entry == new_entry) return;
  const Kid old_kid(parent, old_entry);
  const Kid new_kid = CheckedNewKid(parent, new_entry);
  KidsOf(parent).Put(*index, new_entry);
  // Detaching comes first: if both references name MCID 4 on the same page, the reverse order
  // would clear the link just made.
  DetachKid(parent, old_kid);
  AttachKid(parent, new_kid);
  // Comes last, because the new kid may have just put an entry in the same array.
  if (old_kid.kind == Kid::kMarkedContent) DropParentArrayIfUnused(old_kid.owner());
}

CosDict NewObjectReference(CosDict element, CosValue page, CosDict object) {
  const CosDict reference =
      CosDict::New(element.Doc(), {{atoms::Type, CosValue::Name(atoms::OBJR)}});
  // A page equal to the element's own is left out; the Kid constructor finds it again through the
  // element.
  if (page != element.Get(atoms::Pg)) reference.Put(atoms::Pg, page);
  reference.Put(atoms::Obj, object);
  return reference;
}

std::optional<int32_t> FindObjectReference(CosDict element, CosDict object) {
  const MultiValue kids = KidsOf(element);
  for (int32_t index = 0; index < kids.size(); ++index) {
    if (Kid(element, kids[index]).object == object) return index;
  }
  return std::nullopt;
}

void ReplaceObject(CosDict element, CosDict old_object, CosDict new_object, CosValue page) {
  const std::optional<int32_t> index = FindObjectReference(element, old_object);
  if (!index) return;
  KidsOf(element).Put(*index, NewObjectReference(element, page, new_object));
  // With the same object only the reference, and so the page, is renewed; its /StructParent
  // remains valid.
  if (new_object == old_object) return;

  // If the new object has no key, or the same one, it takes over the old one's: with 7 on the old
  // and none on the new, the new gets 7 and the old loses it. If it has a different key, the old
  // object's entry is dropped instead.
  if (new_object.Get(atoms::StructParent) == old_object.Get(atoms::StructParent) ||
      !new_object.Has(atoms::StructParent)) {
    new_object.Put(atoms::StructParent, old_object.Get(atoms::StructParent));
    old_object.Remove(atoms::StructParent);
  } else {
    DropParentTreeEntry(old_object, atoms::StructParent);
  }
  SetObjectParent(new_object, element);
}

}  // namespace

void DetachKid(CosDict parent, const Kid& kid) {
  if (kid.kind == Kid::kElement) {
    // A /P that names another parent is left alone, as this parent's list is then not the one it
    // belongs to.
    if (kid.dict.Get(atoms::P) == parent) kid.dict.Remove(atoms::P);
  } else if (kid.mcid) {
    ClearMarkedContentParent(kid.owner(), *kid.mcid, parent);
  } else if (FindParentTreeEntry(kid.object, atoms::StructParent) == parent) {
    DropParentTreeEntry(kid.object, atoms::StructParent);
  }
}

bool RemoveKid(CosDict parent, CosValue kid) {
  const MultiValue kids = KidsOf(parent);
  const std::optional<int32_t> index = kids.IndexOf(kid);
  if (!index) return false;
  // Has to precede the removal of /Pg below, because the kid's page, and with it its parent array,
  // may come from there.
  DetachKid(parent, Kid(parent, kid));
  kids.RemoveAt(*index);
  if (kids.size() == 0) parent.Remove(atoms::Pg);
  return true;
}

}  // namespace zolf

using namespace zolf;

void PDSTreeRootInsertKid(PDSTreeRoot root, PDSElement kid, int32_t insert_after) {
  Guard([&] { InsertKid(CheckedRoot(root), CheckedElement(kid), insert_after); });
}

void PDSTreeRootRemoveKid(PDSTreeRoot root, PDSElement kid) {
  Guard([&] { RemoveKid(CheckedRoot(root), CheckedElement(kid)); });
}

void PDSTreeRootReplaceKid(PDSTreeRoot root, PDSElement old_kid, PDSElement new_kid) {
  Guard([&] { ReplaceKid(CheckedRoot(root), CheckedElement(old_kid), CheckedElement(new_kid)); });
}

void PDSTreeRootReplaceStreamRef(PDSTreeRoot root, CosObj old_stream, CosObj new_stream) {
  Guard([&] {
    WalkKids(CheckedRoot(root), [&](CosDict, const Kid& kid) {
      // Only marked-content references carry a stream, so kid.dict is the reference whose /Stm is
      // changed.
      if (kid.stream && kid.stream.handle() == old_stream) kid.dict.Put(atoms::Stm, new_stream);
      return WalkStep::kGoOn;
    });
  });
}

void PDSElementInsertKid(PDSElement element, CosObj kid, int32_t insert_after) {
  // Asks only for a dictionary, while the functions that take an object directly require an
  // element with /S.
  Guard([&] { InsertKid(CheckedDict(element), kid, insert_after); });
}

void PDSElementRemoveKid(PDSElement element, CosObj kid) {
  Guard([&] { RemoveKid(CheckedDict(element), kid); });
}

void PDSElementReplaceKid(PDSElement element, CosObj old_kid, CosObj new_kid) {
  Guard([&] { ReplaceKid(CheckedDict(element), old_kid, new_kid); });
}

void PDSElementInsertOBJAsKid(PDSElement element, CosObj page, CosObj obj, int32_t insert_after) {
  Guard([&] {
    const CosDict parent = CheckedElement(element);
    Require(HasType(page, atoms::Page), kErrStructWrongParameter);
    InsertKid(parent, NewObjectReference(parent, page, CheckedDictOrStream(obj)), insert_after);
  });
}

void PDSElementRemoveKidOBJ(PDSElement element, CosObj obj) {
  Guard([&] {
    const CosDict parent = CheckedElement(element);
    if (const auto index = FindObjectReference(parent, CheckedDictOrStream(obj))) {
      // Only the first reference to the object is removed; a further one would need another call.
      DetachKid(parent, Kid(parent, KidsOf(parent)[*index]));
      KidsOf(parent).RemoveAt(*index);
    }
  });
}

void PDSElementReplaceKidOBJ(PDSElement element, CosObj old_obj, CosObj new_obj, CosObj new_page) {
  Guard([&] {
    ReplaceObject(CheckedElement(element), CheckedDictOrStream(old_obj),
                  CheckedDictOrStream(new_obj), new_page);
  });
}
