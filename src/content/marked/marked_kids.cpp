// Marked content made into kids of structure elements, and taken out again: integer kids for
// content on the element's page, marked-content references for another page or a form
// (ISO 32000-1, 14.7.4.2).

#include "content/marked/marked_containers.h"
#include "document/document.h"
#include "document/error_log.h"
#include "document/pages/page_errors.h"
#include "runtime/atoms.h"
#include "structure/handles.h"
#include "structure/kid.h"
#include "structure/parent_tree.h"
#include "zolf/structure.h"

using namespace zolf;

namespace {

// The dictionary test comes first, so Type is only looked up in a value that is a dictionary.
CosDict CheckedPage(CosObj page) {
  const CosValue value(page);
  return CheckedIf(value.IsDict() && CosDict(value).HasName(atoms::Type, atoms::Page), value);
}

// The owner's array of the elements of its marked content, made when it has none.
CosArray EnsureParentArray(CosDict owner) {
  if (const CosArray found = FindParentTreeEntry(owner, atoms::StructParents).AsArray()) {
    return found;
  }
  // The append returns the key that the owner keeps under StructParents. The lookup above goes
  // through that key, so the array and the key have to be made together.
  const CosArray made = CosArray::New(owner.Doc(), CosKind::kIndirect);
  owner.PutInt(atoms::StructParents, PDSParentTreeAppend(owner, made));
  return made;
}

// The owner's next free MCID, given to the container. The array grows only when the entry is set.
int32_t AllocateMCID(CosDict owner, _t_PDEElement& container) {
  // The size of the array is the next number: with entries 0 to 2 the container gets 3. A second
  // call before SetParentEntry has filled entry 3 would give 3 again, so each allocation must be
  // followed by its entry.
  const int32_t mcid = EnsureParentArray(owner).size();
  EnsureContainerDict(container, owner.Doc()).PutInt(atoms::MCID, mcid);
  return mcid;
}

// A reference to the container's marked content on `page`; a container without an MCID gets one.
CosDict NewReference(CosDict page, _t_PDEElement& container) {
  const CosDict reference = CosDict::New(page.Doc(), {{atoms::Type, CosValue::Name(atoms::MCR)}});
  const std::optional<int32_t> mcid = ContainerMCID(container);
  reference.Put(atoms::Pg, page);
  // An MCID that the container already has is kept, since its content may be known by that number;
  // only a missing one is allocated from the page.
  reference.PutInt(atoms::MCID, mcid ? *mcid : AllocateMCID(page, container));
  return reference;
}

void InsertAt(CosDict element, CosValue kid, int32_t insert_after) {
  Require(insert_after >= -1, kErrStructWrongParameter);
  const MultiValue kids = KidsOf(element);
  // The kid goes behind the one at insert_after, and -1 puts it in front. With three kids, 0
  // inserts at index 1, while 2 and anything larger append at index 3.
  kids.Insert(insert_after < kids.size() ? insert_after + 1 : kids.size(), kid);
}

void SetParentEntry(CosDict owner, int32_t mcid, CosDict element) {
  EnsureParentArray(owner).Put(mcid, element);
}

// Entry m of the owner's array becomes null, the array goes when nothing is left in it, and the
// container forgets its MCID.
void ClearEntry(CosDict owner, _t_PDEElement& container) {
  const int32_t mcid = ContainerMCID(container).value_or(-1);
  const CosArray parents = ParentArrayOf(owner);
  Require(mcid >= 0, kErrBadParameter);
  // The entry is set to null and not taken out, because its position is the MCID. Taking entry 1
  // out of three would move entry 2 to 1 and give that content the wrong element. The test for an
  // unused array has to come after this.
  parents.Put(mcid, {});
  DropParentArrayIfUnused(owner);
  if (const CosValue dict = container.GetCosObjValue(); dict.IsDict()) {
    CosDict(dict).Remove(atoms::MCID);
  }
}

// The index of the first marked-content kid that lies in `owner` (a page, or a stream when
// `by_stream`) with that MCID and leads to a container.
std::optional<int32_t> FindMarkedKid(CosDict element, CosDict owner, int32_t mcid, bool by_page) {
  const MultiValue kids = KidsOf(element);
  for (int32_t index = 0; index < kids.size(); ++index) {
    std::optional<int32_t> found;
    // Each kid is tried on its own, so one that cannot be read is logged and the search goes on
    // with the next. A return inside the lambda likewise only passes over this kid.
    const KSErrorCode error = Try([&] {
      const Kid kid(element, kids[index]);
      if (kid.kind != Kid::kMarkedContent || kid.mcid != mcid) return;
      if ((by_page ? kid.page : kid.owner()) != owner) return;
      // This comes last because it may have to read the page's content, while the tests before it
      // only look at the kid.
      if (FindMarkedContainer(kid.page, kid.stream, mcid)) found = index;
    });
    if (IsPassingError(error)) Raise(error);
    if (error) PDDocLogHandled(FindDocument(element), error, __FILE_NAME__, __LINE__);
    if (found) return found;
  }
  return std::nullopt;
}

// An integer kid names no page and is taken to lie on the element's Pg. An element with kids and a
// Pg of page A therefore gets a reference for content on page B, and an integer for content on A.
void InsertOnPage(CosDict element, CosDict page, _t_PDEElement& container, int32_t insert_after) {
  const int32_t count = KidsOf(element).size();
  const CosValue own_page = element.Get(atoms::Pg);
  CosValue kid;
  if (count > 0 && own_page && own_page != page) {
    kid = NewReference(page, container);
  } else {
    // Without kids nothing depends on the old Pg, so it can move to this page. With kids and a Pg,
    // this branch is reached only when Pg is this page already.
    if (!(own_page && count > 0)) element.Put(atoms::Pg, page);
    kid = CosValue::Int(AllocateMCID(page, container));
  }
  InsertAt(element, kid, insert_after);
  // Both branches have left an MCID in the container, so it can be read back here without a test.
  // This entry completes the allocation.
  SetParentEntry(page, *ContainerMCID(container), element);
}

}  // namespace

void PDSElementInsertMCAsKid(PDSElement element, CosObj page, void* container,
                             int32_t insert_after) {
  Guard([&] {
    const CosDict parent = CheckedElement(element);
    const CosDict on = CheckedPage(page);
    _t_PDEElement& marked = CheckedMarked(container);
    // An MCID already present means the container may belong to an element, and a second number
    // would break that link.
    Require(!ContainerMCID(marked), kErrStructDuplicateName);
    InsertOnPage(parent, on, marked, insert_after);
  });
}

void PDSElementInsertMCAsKidEx(PDSElement element, CosObj page, void* container,
                               int32_t insert_after, CosObj stm, CosObj stm_owner) {
  Guard([&] {
    const CosDict parent = CheckedElement(element);
    const CosDict on = CheckedPage(page);
    _t_PDEElement& marked = CheckedMarked(container);
    const CosValue stream(stm);
    // A null stream, or the page itself given as the stream, means content that lies directly on
    // the page.
    if (stream.IsNull() || stream == on) {
      Require(!ContainerMCID(marked), kErrStructDuplicateName);
      return InsertOnPage(parent, on, marked, insert_after);
    }
    Require(stream.IsStream(), kErrStructWrongParameter);
    Require(!ContainerMCID(marked), kErrStructDuplicateName);
    const CosDict reference =
        CosDict::New(on.Doc(), {{atoms::Type, CosValue::Name(atoms::MCR)}, {atoms::Stm, stream}});
    if (!CosValue(stm_owner).IsNull()) reference.Put(atoms::StmOwn, stm_owner);
    reference.Put(atoms::Pg, on);
    // The number comes from the stream's own parent array, not the page's, so the first content of
    // a form can be 0 even when the page already uses 0. The entry below must go into the same
    // array.
    const int32_t mcid = AllocateMCID(CosDict(stream), marked);
    reference.PutInt(atoms::MCID, mcid);
    InsertAt(parent, reference, insert_after);
    SetParentEntry(CosDict(stream), mcid, parent);
  });
}

void PDSElementInsertStmMCAsKid(PDSElement element, CosObj page, CosObj stm, CosObj stm_owner,
                                void* container, int32_t insert_after) {
  PDSElementInsertMCAsKidEx(element, page, container, insert_after, stm, stm_owner);
}

void PDSElementRemoveKidMC(PDSElement element, CosObj owner, void* container) {
  Guard([&] {
    const CosDict parent = CheckedElement(element);
    const int32_t count = KidsOf(parent).size();
    const CosDict holder = CheckedDictOrStream(owner);
    if (count == 0) return;
    _t_PDEElement& marked = CheckedMarked(container);
    const std::optional<int32_t> mcid = ContainerMCID(marked);
    if (!mcid) return;
    std::optional<int32_t> index;
    // Integer kids lie on the element's Pg, so they are looked for only when the holder is that
    // page. References are searched when this yields no index.
    if (parent.Get(atoms::Pg) == holder) index = KidsOf(parent).IndexOf(CosValue::Int(*mcid));
    if (!index) index = FindMarkedKid(parent, holder, *mcid, false);
    Require(index.has_value(), kErrStructMissingField);
    KidsOf(parent).RemoveAt(*index);
    // The count was taken before the removal, so 1 means that the last kid has just gone and no
    // integer kid needs Pg any more.
    if (count == 1) parent.Remove(atoms::Pg);
    // This must follow the search, which finds the container by the very MCID that is removed
    // here.
    ClearEntry(holder, marked);
  });
}

void PDSElementReplaceKidMC(PDSElement element, CosObj old_page, void* old_container,
                            CosObj new_page, void* new_container) {
  Guard([&] {
    const CosDict parent = CheckedElement(element);
    const int32_t count = KidsOf(parent).size();
    const CosDict from = CheckedPage(old_page);
    const CosDict to = CheckedPage(new_page);
    if (count == 0) return;
    _t_PDEElement& old_marked = CheckedMarked(old_container);
    _t_PDEElement& new_marked = CheckedMarked(new_container);
    const std::optional<int32_t> old_mcid = ContainerMCID(old_marked);
    const std::optional<int32_t> index =
        old_mcid ? FindMarkedKid(parent, from, *old_mcid, true) : std::nullopt;
    // A container cannot replace itself, since ClearEntry at the end would strip the MCID it had
    // just been given.
    Require(index && &old_marked != &new_marked, kErrStructMissingField);

    const CosValue own_page = parent.Get(atoms::Pg);
    CosValue kid;
    // When the only kid is replaced, Pg is free to follow the new content: one kid on page A
    // replaced by content on B gives Pg B and an integer. With two kids and Pg A, the new kid
    // becomes a reference that names B.
    if (count == 1 || !own_page || own_page == to) {
      if (!(own_page && count > 1)) parent.Put(atoms::Pg, to);
      kid = CosValue::Int(AllocateMCID(to, new_marked));
    } else {
      kid = NewReference(to, new_marked);
    }
    KidsOf(parent).Put(*index, kid);
    // The new entry is set before the old one is cleared. When both containers are on one page,
    // the array then still holds an element when ClearEntry asks whether it is unused, and is
    // kept.
    SetParentEntry(to, *ContainerMCID(new_marked), parent);
    ClearEntry(from, old_marked);
  });
}
