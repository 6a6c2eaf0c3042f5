/*
 * Lets a client choose a container's MCID first and tie the container to a structure element
 * later. PDSMCRefCreate writes the number into the property list and attaches a record to the
 * container; the setters then fill in the page, stream and stream owner.
 * PDSElementInsertMCRefAsKid reads that record to build the kid and to enter the element in the
 * parent array of the page or stream. It therefore has to come after the record has learnt its
 * place. PDSMCRefDestroy ends the client's hold on the record.
 */
#include "content/marked/mc_ref_record.h"

#include "content/marked/marked_containers.h"
#include "content/model/containers.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "structure/handles.h"
#include "structure/kid.h"
#include "structure/parent_tree.h"

using namespace zolf;

namespace {

// The records after `first`, as far as a chain linked into a loop lets them be followed.
template <class Set>
void ForEachAfter(PEMCInfoRec& first, Set set) {
  // The walk starts behind `first`, so callers set their own record themselves. The step limit
  // ends it when the chain loops.
  int steps = 0;
  for (PEMCInfoRec* record = first.next.get(); record && steps < limits::kContentNesting;
       record = record->next.get(), ++steps) {
    set(*record);
  }
}

_t_PDSMCRef& CheckedRef(PDSMCRef ref) {
  Require(ref, kErrBadParameter);
  return *ref;
}

CosArray EnsureParents(CosDict owner) {
  if (const CosArray found = FindParentTreeEntry(owner, atoms::StructParents).AsArray()) {
    return found;
  }
  const CosArray made = CosArray::New(owner.Doc(), CosKind::kIndirect);
  owner.PutInt(atoms::StructParents, PDSParentTreeAppend(owner, made));
  return made;
}

}  // namespace

// The records of this kind further down the chain take the value too.
void _t_PDSMCRef::SetPage(CosObj page) {
  info.page = page;
  ForEachAfter(*this, [&](PEMCInfoRec& record) {
    // The chain can hold records of other kinds, which the cast passes over.
    if (auto* own = dynamic_cast<_t_PDSMCRef*>(&record)) own->info.page = page;
  });
}

void _t_PDSMCRef::SetStream(CosObj stream) {
  info.stm = stream;
  ForEachAfter(*this, [&](PEMCInfoRec& record) {
    if (auto* own = dynamic_cast<_t_PDSMCRef*>(&record)) own->info.stm = stream;
  });
}

void _t_PDSMCRef::SetStreamOwner(CosObj owner) {
  info.stmOwner = owner;
  ForEachAfter(*this, [&](PEMCInfoRec& record) {
    if (auto* own = dynamic_cast<_t_PDSMCRef*>(&record)) own->info.stmOwner = owner;
  });
}

PDSMCRef PDSMCRefCreate(void* container, CosDoc doc, int32_t mcid) {
  return Guard([&] {
    // The value -1 marks a missing MCID in these records, so it cannot be given as a number.
    Require(mcid != -1, kErrBadParameter);
    _t_PDEElement* element = container ? &CheckedElement(container) : nullptr;
    Require(element &&
                (element->GetType() == kPDEContainer || element->GetType() == kPDEBeginContainer),
            kErrBadParameter);
    const CosDict dict = EnsureContainerDict(*element, doc);
    std::optional<int32_t> held;
    Try([&] { held = ContainerMCID(*element); });  // what cannot be read counts as none
    // An MCID of -1 counts as none and may be overwritten, while a container that holds 5, for
    // example, is refused.
    Require(!held || *held == -1, kErrBadStructure);
    dict.PutInt(atoms::MCID, mcid);
    Ref<_t_PDSMCRef> record = MakeRef<_t_PDSMCRef>(mcid);
    element->SetMCInfo(record.get());
    // The client receives this reference and gives it back through PDSMCRefDestroy.
    return record.Leak();
  });
}

void PDSMCRefDestroy(PDSMCRef ref) {
  Guard([&] { CheckedRef(ref).ReleaseRef(); });
}

KSBool PDSElementInsertMCRefAsKid(PDSElement element, PDSMCRef ref, int32_t insert_after) {
  return Guard([&] {
    const CosDict parent = CheckedElement(element);
    const PDSMCInfo& info = CheckedRef(ref).info;
    Require(info.mcid != -1, kErrStructMissingField);
    const CosValue page(info.page), stream(info.stm), own_page = parent.Get(atoms::Pg);
    CosValue kid;
    // A plain integer will do only for content outside a stream whose page agrees with the
    // element's Pg, or when the element has no such page yet. With Pg A and a record on page B,
    // the kid becomes a reference.
    if (stream.IsNull() && (!own_page.IsDict() || own_page == page)) {
      kid = CosValue::Int(info.mcid);
      if (!parent.Has(atoms::Pg) && !page.IsNull()) parent.Put(atoms::Pg, page);
    } else {
      const CosDict reference =
          CosDict::New(parent.Doc(), {{atoms::Type, CosValue::Name(atoms::MCR)}});
      reference.PutInt(atoms::MCID, info.mcid);
      if (!page.IsNull()) reference.Put(atoms::Pg, page);
      if (!stream.IsNull()) reference.Put(atoms::Stm, stream);
      if (!CosValue(info.stmOwner).IsNull()) reference.Put(atoms::StmOwn, info.stmOwner);
      kid = reference;
    }
    // The stream owns the numbering when there is one, otherwise the page does. This check and the
    // next come before the kids are changed.
    const CosDict owner = CheckedDictOrStream(stream.IsNull() ? page : stream);
    Require(insert_after >= -1, kErrStructWrongParameter);
    const MultiValue kids = KidsOf(parent);
    kids.Insert(insert_after < kids.size() ? insert_after + 1 : kids.size(), kid);
    // The index is the number the client chose in PDSMCRefCreate, not the next free one, so the
    // entry for MCID 4 goes to 4.
    EnsureParents(owner).Put(info.mcid, parent);
    return KSBool{1};
  });
}
