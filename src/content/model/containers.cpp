/*
 * Implements the elements that group or mark page content, and the C exports that create and
 * change them. A container owns a group, and the group may hold a content; resource enumeration
 * and copying pass down that path. The exports check the type of each handle and do their work
 * inside Guard, and the create functions hand the caller the new object's reference. Containers
 * and begin markers also join the marked-content chain of the content they are added to and leave
 * it on removal, so those two hooks must be called in pairs with the same content.
 */
#include "content/model/containers.h"

#include "content/model/deep_copy.h"
#include "runtime/atoms.h"

using namespace zolf;

// --- Groups ---

bool _t_PDEGroup::EnumResources(ResourceProc proc, void* client_data) {
  // True means that the enumeration may go on and false that the callback stopped it, so a group
  // without a content counts as fully enumerated.
  return !content_ || content_->EnumResources(proc, client_data);
}

void _t_PDEGroup::GetBBox(KSFixedRect* box) {
  Require(box != nullptr);
  // Without a content there is nothing in the group: the caller gets the empty box rather than
  // what its record held before.
  content_ ? content_->GetBBox(box) : _t_PDEElement::GetBBox(box);
}

Ref<_t_PDEElement> _t_PDEGroup::Copy(uint32_t flags) {
  auto copy = MakeRef<_t_PDEGroup>();
  copy->CopyElementPart(*this, flags);
  // The content is copied too, with the same flags, so the new group does not share it with the
  // source. A group without a content is copied as one without.
  if (content_) copy->content_ = content_->Copy(flags);
  return copy;
}

bool _t_PDEGroup::FlattenedEnum(ElementProc proc) {
  return !content_ || content_->FlattenedEnum(proc);
}

// --- Marked elements ---

_t_PDEMarkedElement::_t_PDEMarkedElement(KSAtom tag, const CosObj* dict, bool is_inline)
    : tag(tag), is_inline(is_inline) {
  // A null pointer and a pointer to the null Cos object both mean that there is no dictionary.
  if (dict && !CosValue(*dict).IsNull()) SetCosObj(*dict, true);
}

bool _t_PDEMarkedElement::EnumResources(ResourceProc proc, void* client_data) {
  if (!_t_PDEElement::EnumResources(proc, client_data)) return false;
  // A named dictionary is a resource of the Properties category; an inline one is not.
  return is_inline || CosValue(GetCosObjValue()).IsNull() || proc(this, this, client_data);
}

// The part that container and begin-marker copies have in common. Both construct the copy with a
// null dictionary and leave it to this call to carry over the Cos part.
void _t_PDEMarkedElement::CopyMarkedPart(const _t_PDEMarkedElement& source, uint32_t flags) {
  CopyCosElementPart(source, flags);
  tag = source.tag;
  is_inline = source.is_inline;
}

// --- Containers ---

_t_PDEContainer::_t_PDEContainer(KSAtom tag, const CosObj* dict, bool is_inline)
    : _t_PDEMarkedElement(tag, dict, is_inline), group_(MakeRef<_t_PDEGroup>()) {}

CosObj _t_PDEContainer::GetCosObjForDoc(CosDoc doc) {
  const CosValue dict = GetCosObjValue();
  // The whole name: a tag "O" or "" is not optional content, and its dictionary is copied as any.
  if (AtomName(tag) == "OC" && !dict.IsNull() && dict.Doc() != doc) {
    // Taken only when the dictionary lives in another document than `doc`; within one document the
    // general path below answers.
    return PDECosCopyOCReference(doc, dict, true);
  }
  return _t_PDECosElement::GetCosObjForDoc(doc);
}

bool _t_PDEContainer::EnumResources(ResourceProc proc, void* client_data) {
  // The container's own dictionary is offered before the resources inside it, and a callback that
  // returns false there keeps the group from being visited at all.
  return _t_PDEMarkedElement::EnumResources(proc, client_data) &&
         group_->EnumResources(proc, client_data);
}

Ref<_t_PDEElement> _t_PDEContainer::Copy(uint32_t flags) {
  auto copy = MakeRef<_t_PDEContainer>(tag, nullptr, is_inline);
  // A copied container has no clip, whatever the flags; its elements are copied with them, so
  // that they keep the clips they are drawn under when the caller asks for clips.
  copy->CopyMarkedPart(*this, flags & ~kPDECopyWithClip);
  // _t_PDEGroup::Copy always makes a _t_PDEGroup, which is what makes the cast valid. Leak gives
  // up the reference and Adopt takes it over, so the count stays balanced; the group made by the
  // constructor is replaced.
  copy->group_ = Ref<_t_PDEGroup>::Adopt(static_cast<_t_PDEGroup*>(group_->Copy(flags).Leak()));
  const CosValue dict = GetCosObjValue();
  if (!dict.IsNull() && is_inline) {
    // An inline dictionary belongs to this one element, so the copy gets a duplicate in the same
    // document, made indirect only if the source is. OwnCosObj comes after SetCosObj has put the
    // duplicate in place.
    copy->SetCosObj(PDECosCopyRecursive(dict.Doc(), dict, dict.IsIndirect()), true);
    copy->OwnCosObj();
  }
  return copy;
}

void _t_PDEContainer::DidAddToContent(_t_PDEContent* content) {
  // An element without marked-content info takes no part in the chain, here and in the removal
  // below.
  if (mc_info_) mc_info_->Attach(content->mc_chain());
}

void _t_PDEContainer::WillRemoveFromContent(_t_PDEContent* content) {
  if (mc_info_) mc_info_->Detach(content->mc_chain());
}

// --- Markers and places ---

Ref<_t_PDEElement> _t_PDEBeginContainer::Copy(uint32_t flags) {
  auto copy = MakeRef<_t_PDEBeginContainer>(tag, nullptr, is_inline);
  // Unlike a container's copy, this one passes the flags on whole, the clip flag included, and
  // makes no duplicate of an inline dictionary.
  copy->CopyMarkedPart(*this, flags);
  return copy;
}

void _t_PDEBeginContainer::DidAddToContent(_t_PDEContent* content) {
  if (mc_info_) mc_info_->Attach(content->mc_chain());
}

void _t_PDEBeginContainer::WillRemoveFromContent(_t_PDEContent* content) {
  if (mc_info_) mc_info_->Detach(content->mc_chain());
}

Ref<_t_PDEElement> _t_PDEPlace::Copy(uint32_t) {
  // A new element part: no clip and the empty box.
  auto copy = MakeRef<_t_PDEPlace>(tag, nullptr, is_inline);
  const CosObj dict = GetCosObjValue();
  // The copy refers to the same Cos object as the source, so a change made inside that dictionary
  // shows in both places.
  if (!CosValue(dict).IsNull()) copy->SetCosObj(dict, true);
  return copy;
}

// --- Exports ---

namespace {

// Shared by the three kinds of marked element. Either output may be null if the caller does not
// want it. The result tells whether the value is a dictionary: with none set it is false, yet
// *dict still receives the null object.
template <class T>
KSBool GetDict(const void* element, CosObj* dict, KSBool* is_inline) {
  T& checked = CheckedAs<T>(element);
  const CosValue value = checked.GetCosObjValue();
  if (dict) *dict = value.handle();
  if (is_inline) *is_inline = checked.is_inline;
  return value.IsDict();
}

template <class T>
void SetDict(const void* element, const CosObj* dict, KSBool is_inline) {
  T& checked = CheckedAs<T>(element);
  // A null `dict` removes the dictionary by setting the null object. The type check above comes
  // first, so a wrong handle changes nothing and notes no edit.
  checked.SetCosObj(dict ? *dict : kCosNullObj, true);
  checked.is_inline = is_inline != 0;
  NoteContentEdit();
}

}  // namespace

PDEContainer PDEContainerCreate(KSAtom tag, const CosObj* dict, KSBool is_inline) {
  // Leak passes the new object's reference to the caller, who has to release it; the other create
  // functions below do the same.
  return Guard([&] { return MakeRef<_t_PDEContainer>(tag, dict, is_inline != 0).Leak(); });
}

PDEContent PDEContainerGetContent(PDEContainer container) {
  return Guard([&] { return CheckedAs<_t_PDEContainer>(container).group().content(); });
}

void PDEContainerSetContent(PDEContainer container, PDEContent content) {
  Guard([&] {
    _t_PDEContainer& checked = CheckedAs<_t_PDEContainer>(container);
    // A null content empties the container, while a non-null handle of another type fails the
    // check before anything is changed.
    checked.SetContent(content ? &CheckedAs<_t_PDEContent>(content) : nullptr);
  });
}

KSBool PDEContainerGetDict(PDEContainer container, CosObj* dict, KSBool* is_inline) {
  return Guard([&] { return GetDict<_t_PDEContainer>(container, dict, is_inline); });
}

void PDEContainerSetDict(PDEContainer container, const CosObj* dict, KSBool is_inline) {
  Guard([&] { SetDict<_t_PDEContainer>(container, dict, is_inline); });
}

KSAtom PDEContainerGetMCTag(PDEContainer container) {
  return Guard([&] { return CheckedAs<_t_PDEContainer>(container).tag; });
}

void PDEContainerSetMCTag(PDEContainer container, KSAtom tag) {
  // The tag is read at each use, so setting it to "OC" or away from it changes how GetCosObjForDoc
  // treats the dictionary from then on.
  Guard([&] { CheckedAs<_t_PDEContainer>(container).tag = tag; });
}

PDEBeginContainer PDEBeginContainerCreate(KSAtom tag, const CosObj* dict, KSBool is_inline) {
  return Guard([&] { return MakeRef<_t_PDEBeginContainer>(tag, dict, is_inline != 0).Leak(); });
}

KSBool PDEBeginContainerGetDict(PDEBeginContainer begin, CosObj* dict, KSBool* is_inline) {
  return Guard([&] { return GetDict<_t_PDEBeginContainer>(begin, dict, is_inline); });
}

void PDEBeginContainerSetDict(PDEBeginContainer begin, const CosObj* dict, KSBool is_inline) {
  Guard([&] { SetDict<_t_PDEBeginContainer>(begin, dict, is_inline); });
}

KSAtom PDEBeginContainerGetMCTag(PDEBeginContainer begin) {
  return Guard([&] { return CheckedAs<_t_PDEBeginContainer>(begin).tag; });
}

void PDEBeginContainerSetMCTag(PDEBeginContainer begin, KSAtom tag) {
  Guard([&] { CheckedAs<_t_PDEBeginContainer>(begin).tag = tag; });
}

PDEEndContainer PDEEndContainerCreate(void) {
  // An end marker takes neither tag nor dictionary; those are given to the begin marker.
  return Guard([] { return MakeRef<_t_PDEEndContainer>().Leak(); });
}

PDEBeginGroup PDEBeginGroupCreate(void) {
  return Guard([] { return MakeRef<_t_PDEBeginGroup>().Leak(); });
}

PDEEndGroup PDEEndGroupCreate(void) {
  return Guard([] { return MakeRef<_t_PDEEndGroup>().Leak(); });
}

PDEGroup PDEGroupCreate(void) {
  return Guard([] { return MakeRef<_t_PDEGroup>().Leak(); });
}

PDEContent PDEGroupGetContent(PDEGroup group) {
  // The result may be null, since a group can exist without a content.
  return Guard([&] { return CheckedAs<_t_PDEGroup>(group).content(); });
}

void PDEGroupSetContent(PDEGroup group, PDEContent content) {
  Guard([&] {
    _t_PDEGroup& checked = CheckedAs<_t_PDEGroup>(group);
    checked.SetContent(content ? &CheckedAs<_t_PDEContent>(content) : nullptr);
  });
}

PDEPlace PDEPlaceCreate(KSAtom tag, const CosObj* dict, KSBool is_inline) {
  // A place has a tag and a dictionary like a container but no group, so it marks a point and
  // encloses nothing.
  return Guard([&] { return MakeRef<_t_PDEPlace>(tag, dict, is_inline != 0).Leak(); });
}

KSAtom PDEPlaceGetMCTag(PDEPlace place) {
  return Guard([&] { return CheckedAs<_t_PDEPlace>(place).tag; });
}

void PDEPlaceSetMCTag(PDEPlace place, KSAtom tag) {
  Guard([&] { CheckedAs<_t_PDEPlace>(place).tag = tag; });
}

KSBool PDEPlaceGetDict(PDEPlace place, CosObj* dict, KSBool* is_inline) {
  return Guard([&] { return GetDict<_t_PDEPlace>(place, dict, is_inline); });
}

void PDEPlaceSetDict(PDEPlace place, const CosObj* dict, KSBool is_inline) {
  Guard([&] { SetDict<_t_PDEPlace>(place, dict, is_inline); });
}
