/*
 * Holds a clip as an ordered list of counted references to elements and offers it through exported
 * functions. The exports that take a clip check the handle inside Guard and pass the work to a
 * method. Insertion admits only elements whose members, at all depths, may clip, so later walks
 * need not test this again. EnumResources and FlattenedEnum walk a copy of the list, so a callback
 * may edit the clip meanwhile.
 */
#include "content/model/clip.h"

#include <algorithm>
#include <cstdio>

#include "content/model/content.h"

using namespace zolf;

void _t_PDEClip::Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) {
  _t_PDEObject::Dump(level, proc, client_data);
  char line[64];
  std::snprintf(line, sizeof line, "Num mElems: %ld {", static_cast<long>(elements_.size()));
  proc(nullptr, line, client_data);
  const ContentDepth depth;
  for (const Ref<_t_PDEElement>& element : elements_) element->Dump(level + 1, proc, client_data);
  proc(nullptr, "}", client_data);
}

bool _t_PDEClip::EnumResources(ResourceProc proc, void* client_data) {
  const ContentDepth depth;
  for (const Ref<_t_PDEElement>& element : Deque<Ref<_t_PDEElement>>(elements_)) {
    if (!element->EnumResources(proc, client_data)) return false;
  }
  return true;
}

_t_PDEElement* _t_PDEClip::Get(int32_t index) const {
  return index >= 0 && index < size() ? elements_[index].get() : nullptr;
}

// `index` names the element to insert after: with three elements, -1 puts the new one first, 0
// puts it at position 1, and 9 appends it at 3. Members are checked before the list is touched.
void _t_PDEClip::Insert(int32_t index, _t_PDEElement* element) {
  {
    const ContentDepth depth;
    element->FlattenedEnum([](_t_PDEElement* member) {
      Require(member->IsClipMember(), kErrPDEWrongType);
      return true;
    });
  }
  const int32_t at =
      index < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(int64_t{index} + 1, size()));
  elements_.insert(elements_.begin() + at, Ref(element));
}

void _t_PDEClip::RemoveRange(int32_t index, int32_t count) {
  if (index < 0 || index > size() || count <= 0) return;
  // The sum is taken in 64 bits so that a huge count cannot overflow; with five elements, index 3
  // and count 10 remove the last two.
  const int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{index} + count, size()));
  elements_.erase(elements_.begin() + index, elements_.begin() + end);
}

Ref<_t_PDEClip> _t_PDEClip::Copy(bool deep) const {
  auto copy = MakeRef<_t_PDEClip>();
  copy->shared = shared;
  const ContentDepth depth;
  for (const Ref<_t_PDEElement>& element : elements_) {
    copy->elements_.push_back(deep ? element->Copy(kPDECopyWithDefaultGState) : element);
  }
  return copy;
}

bool _t_PDEClip::FlattenedEnum(_t_PDEElement::ElementProc proc) const {
  const ContentDepth depth;
  for (const Ref<_t_PDEElement>& element : Deque<Ref<_t_PDEElement>>(elements_)) {
    // A place counts as "go on" without reaching `proc`, so only `proc` itself can end the walk.
    const bool go_on = element->FlattenedEnum(
        [&](_t_PDEElement* member) { return member->GetType() == kPDEPlace || proc(member); });
    if (!go_on) return false;
  }
  return true;
}

// Looks at the top level only: a container of paths gives false, an empty clip true.
bool _t_PDEClip::AllPaths() const {
  return std::all_of(elements_.begin(), elements_.end(), [](const Ref<_t_PDEElement>& element) {
    return element->GetType() == kPDEPath;
  });
}

// --- Exports ---

PDEClip PDEClipCreate(void) {
  return Guard([] { return MakeRef<_t_PDEClip>().Leak(); });
}

PDEClip PDEClipCopy(PDEClip clip) {
  return Guard([&] { return CheckedAs<_t_PDEClip>(clip).Copy(true).Leak(); });
}

void PDEClipAddElem(PDEClip clip, int32_t index, PDEElement element) {
  Guard([&] {
    _t_PDEClip& checked = CheckedAs<_t_PDEClip>(clip);
    checked.Insert(index, &CheckedElement(element));
  });
}

void PDEClipRemoveElems(PDEClip clip, int32_t index, int32_t count) {
  Guard([&] { CheckedAs<_t_PDEClip>(clip).RemoveRange(index, count); });
}

// The clip keeps its reference: the pointer comes without one of its own, and is null for an index
// out of range.
PDEElement PDEClipGetElem(PDEClip clip, int32_t index) {
  return Guard([&] { return CheckedAs<_t_PDEClip>(clip).Get(index); });
}

int32_t PDEClipGetNumElems(PDEClip clip) {
  return Guard([&] { return CheckedAs<_t_PDEClip>(clip).size(); });
}

KSBool PDEClipFlattenedEnumElems(PDEClip clip, PDEClipEnumProc proc, void* client_data) {
  return Guard([&]() -> KSBool {
    Require(proc != nullptr);
    return CheckedAs<_t_PDEClip>(clip).FlattenedEnum(
        [&](_t_PDEElement* element) { return proc(element, client_data) != 0; });
  });
}
