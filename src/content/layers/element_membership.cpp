/*
 * Finds, sets and removes the optional-content membership of an element, in the place its type
 * dictates. Images and forms carry it in their XObject dictionary, so a change there holds for
 * whatever else uses the same dictionary. Containers carry it as their property list, and
 * MarkedDict decides for all three public functions whether a container counts as marked. Setting
 * one on an unmarked container restructures its content through WrapContent.
 */
#include "content/layers/element_membership.h"

#include "content/model/containers.h"
#include "content/model/form.h"
#include "content/model/image.h"
#include "layers/edit.h"
#include "layers/properties.h"

namespace zolf {
namespace {

// The XObject dictionary that holds the membership of an image or form, or null.
CosDict XObjectDict(_t_PDEElement& element) {
  // What is not a form is cast to an image unchecked, so callers must have switched on the type
  // first.
  if (element.GetType() == kPDEForm) return CosDict(element.GetCosObjValue());
  Require(static_cast<_t_PDEImage&>(element).is_xobject(), kErrImageIsInline);
  return CosDict(element.GetCosObjValue());
}

// The property list of a container that is marked as optional content, or null.
CosDict MarkedDict(_t_PDEContainer& container) {
  // An inline property list counts as unmarked even under the tag OC; RemoveElementMembership
  // relies on this.
  if (container.tag != atoms::OC || container.is_inline) return {};
  const CosValue dict = container.GetCosObjValue();
  if (!dict.IsDict()) return {};
  const CosValue type = CosDict(dict).Get(atoms::Type);
  return type.IsName(atoms::OCG) || type.IsName(atoms::OCMD) ? CosDict(dict) : CosDict();
}

PDOCMD MembershipOf(CosValue value) {
  OCProperties* properties = value ? OCProperties::OfObject(value) : nullptr;
  return properties ? properties->Membership(value) : nullptr;
}

// With the permission that editing optional content needs, where the dictionary has a document.
void PutOnDict(CosDict dict, PDOCMD membership) {
  OCProperties* properties = OCProperties::OfObject(dict);
  // The checks all come before the write, so a refusal leaves the dictionary as it was.
  Require(properties, kErrDifferentDocuments);
  CheckedIn(*properties, membership);
  OCCheckEditPermission(*properties);
  dict.Put(atoms::OC, membership->dict);
}

// Asks the permission even when there is no marking to remove, as setting one does.
void RemoveFromDict(CosDict dict) {
  if (OCProperties* properties = OCProperties::OfObject(dict)) OCCheckEditPermission(*properties);
  if (dict.Has(atoms::OC)) dict.Remove(atoms::OC);
}

// An unmarked container gets one marked container that holds all it held, in order.
void WrapContent(_t_PDEContainer& container, PDOCMD membership) {
  const CosObj dict = Checked(membership).dict.handle();
  // Raised before any element moves, so a bad membership leaves the container's content untouched.
  Require(CosValue(dict).IsDict(), kErrBadLayer);
  Ref<_t_PDEContainer> marked = MakeRef<_t_PDEContainer>(KSAtom{atoms::OC}, &dict, false);
  Ref<_t_PDEContent> inner = MakeRef<_t_PDEContent>();
  if (_t_PDEContent* outer = container.group().content()) {
    // The elements join the new list before the old one drops them, so they are never without a
    // holder. A list of a, b, c ends as one marked container that holds a, b, c. Removing from the
    // end keeps the remaining indices valid.
    for (int32_t index = 0; index < outer->size(); ++index) {
      inner->Insert(index, outer->Get(index));
    }
    while (outer->size() > 0) outer->Remove(outer->size() - 1);
    marked->SetContent(inner.get());
    outer->Insert(0, marked.get());
  } else {
    marked->SetContent(inner.get());
    Ref<_t_PDEContent> list = MakeRef<_t_PDEContent>();
    list->Insert(0, marked.get());
    container.SetContent(list.get());
  }
}

}  // namespace

PDOCMD ElementMembership(_t_PDEElement& element) {
  switch (element.GetType()) {
    case kPDEImage:
      // An inline image simply has no membership here, whereas setting or removing one raises
      // through XObjectDict.
      if (!static_cast<_t_PDEImage&>(element).is_xobject()) return nullptr;
      [[fallthrough]];
    case kPDEForm:
      return MembershipOf(CosDict(element.GetCosObjValue()).Get(atoms::OC));
    case kPDEContainer:
      return MembershipOf(MarkedDict(static_cast<_t_PDEContainer&>(element)));
    default:
      return nullptr;
  }
}

void SetElementMembership(_t_PDEElement& element, PDOCMD membership) {
  switch (element.GetType()) {
    case kPDEImage:
    case kPDEForm:
      PutOnDict(XObjectDict(element), membership);
      return;
    case kPDEContainer: {
      auto& container = static_cast<_t_PDEContainer&>(element);
      // A container that is marked already gets its property list replaced instead of a second
      // wrapper, so repeated calls do not nest deeper.
      if (!MarkedDict(container)) return WrapContent(container, membership);
      const CosObj dict = Checked(membership).dict.handle();
      if (CosValue(dict).IsDict()) {
        container.SetCosObj(dict, true);
        container.is_inline = false;
      }
      return;
    }
    default:
      return;
  }
}

void RemoveElementMembership(_t_PDEElement& element) {
  switch (element.GetType()) {
    case kPDEImage:
    case kPDEForm:
      RemoveFromDict(XObjectDict(element));
      return;
    case kPDEContainer: {
      auto& container = static_cast<_t_PDEContainer&>(element);
      if (!MarkedDict(container)) return;
      container.SetCosObj(kCosNullObj, true);
      // The container and its content stay in place, tag included. With is_inline set MarkedDict
      // answers null, so a later SetElementMembership wraps the content anew.
      container.is_inline = true;
      return;
    }
    default:
      return;
  }
}

}  // namespace zolf
