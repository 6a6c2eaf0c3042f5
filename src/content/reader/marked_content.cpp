// Adding elements, content levels, and marked content: containers, places, and the sequences
// that only clip, which move into the clip whole.

#include <algorithm>
#include <cstdio>
#include <utility>

#include "content/reader/reader_state.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::reader {
namespace {

// A member of a clip is clipped by nothing, and neither is what it holds: the clip that such an
// element held may be the very clip it joins, which would then hold itself.
void ClearClips(_t_PDEElement& element, int depth) {
  element.SetClip(nullptr);
  const PDEType type = element.GetType();
  if ((type != kPDEContainer && type != kPDEGroup) || depth >= limits::kContentNesting) return;
  const Ref<_t_PDEContent> inner = element.GetContent();
  if (!inner) return;
  for (int32_t i = 0; i < inner->size(); ++i) ClearClips(*inner->Get(i), depth + 1);
}

}  // namespace

void _t_PDEState::AddElement(_t_PDEElement* element) {
  FlushText();
  content().Insert(kAppend, element);
}

void _t_PDEState::FlushText() {
  if (!text_) return;
  const Ref<_t_PDEText> text = std::move(text_);
  AddElement(text.get());
  if (element_state_ == ElementState::kTextOpen) element_state_ = ElementState::kNone;
}

void _t_PDEState::AttachClip(_t_PDEElement& element) {
  _t_PDEClip& clip = *cur().clip;
  if (clip.size() == 0) return;
  element.SetClip(&clip);
  clip.shared = true;
}

_t_PDEClip* _t_PDEState::CurrentClipOrNull() {
  _t_PDEClip& clip = *cur().clip;
  return clip.size() == 0 ? nullptr : &clip;
}

void _t_PDEState::FlushTextClip() {
  FullStateRec& state = cur();
  if (!state.text_clip) return;
  if (element_state_ != ElementState::kClipPath) PrivatizeClip();
  const Ref<_t_PDEText> text = std::move(cur().text_clip);
  cur().clip->Insert(kAppend, text.get());
}

void _t_PDEState::NotePotentialClipObj() {
  FlushTextClip();
  level().records.push_back({cur().clip->size(), -1});
}

void _t_PDEState::PushLevel(Ref<_t_PDEContent> content, Ref<_t_PDEContainer> container) {
  // The writer and the destructors walk levels recursively.
  Require(levels_.size() < static_cast<size_t>(limits::kContentNesting), kErrTooComplex);
  Ref<_t_PDEClip> clip = cur().clip;
  clip->shared = true;
  levels_.push_back(
      {std::move(content), std::move(container), std::move(clip), {}, false, in_text_});
}

void _t_PDEState::PopLevel() { levels_.pop_back(); }

CosObj _t_PDEState::PopProperties(bool* is_inline) {
  Require(!ops_.empty());
  const CosType kind = ops_.Peek().kind;
  Require(kind == kCosDict || kind == kCosName);
  // The tag is checked before the properties are taken, so that a failure leaves them to the stack.
  Require(ops_.size() > 1, kErrPDEParseStackUnderflow);
  Require(ops_.Peek(1).kind == kCosName, kErrExpectedName);
  if (kind == kCosDict) {
    *is_inline = true;
    return ops_.PopDict().Keep();
  }
  *is_inline = false;
  return FindResource(atoms::Properties, ops_.PopNameText());
}

void _t_PDEState::BeginContainer(KSAtom tag, CosObj properties, bool is_inline) {
  FlushText();
  FlushTextClip();
  // Made first, so that it owns inline properties whatever fails.
  auto container = MakeRef<_t_PDEContainer>(tag, &properties, is_inline);
  if (is_inline) container->OwnCosObj();
  if (levels_.size() >= static_cast<size_t>(limits::kContentNesting)) {
    // Deeper marked content ends the innermost sequence and is read in its place, so that each
    // keeps its tag and properties; its EMC then closes nothing.
    {
      const int32_t held = std::exchange(unkept_levels_, 0);
      const ScopeExit restore([&] { unkept_levels_ = held; });
      EndMarkedContent();
    }
    ++unkept_levels_;
    char text[80];
    std::snprintf(text, sizeof text, "content: '%.*s' nests too deep and ends the one it is in",
                  static_cast<int>(std::min<size_t>(AtomName(tag).size(), 24)),
                  AtomName(tag).data());
    NoteProblem(kErrTooComplex, AtomName(tag), text);
  }
  auto content = MakeRef<_t_PDEContent>();
  container->SetContent(content.get());
  PushLevel(std::move(content), std::move(container));
}

void _t_PDEState::BeginMarkedContent(bool with_properties) {
  DropLastStroke();
  bool is_inline = false;
  const CosObj properties = with_properties ? PopProperties(&is_inline) : kCosNullObj;
  const KSAtom tag = ops_.PopName();
  BeginContainer(tag, properties, is_inline);
  element_state_ = ElementState::kNone;
  // BMC forgives operands before its tag.
  if (!with_properties) ops_.Clear();
}

void _t_PDEState::MarkPoint(bool with_properties) {
  DropLastStroke();
  bool is_inline = false;
  const CosObj properties = with_properties ? PopProperties(&is_inline) : kCosNullObj;
  const KSAtom tag = ops_.PopName();
  auto place = MakeRef<_t_PDEPlace>(tag, &properties, is_inline);
  if (is_inline) place->OwnCosObj();
  AttachClip(*place);
  AddElement(place.get());
  NotePotentialClipObj();
  element_state_ = ElementState::kNone;
}

void _t_PDEState::EndMarkedContent() {
  DropLastStroke();
  FlushText();
  FlushTextClip();
  if (unkept_levels_ > 0) {
    --unkept_levels_;
    element_state_ = ElementState::kNone;
    return;
  }
  ContentLevel& innermost = level();
  Require(static_cast<bool>(innermost.container));
  const bool painted = innermost.painted;
  const Ref<_t_PDEClip> opened = innermost.clip_at_open;
  const int32_t b = opened->size();
  const Ref<_t_PDEContainer> container = innermost.container;
  const Ref<_t_PDEContent> inner = innermost.content;
  const Vector<ClipRecord> records = std::move(innermost.records);
  const auto r = static_cast<int32_t>(records.size());
  const int32_t e = inner->size();
  if (!innermost.opened_in_text && in_text_) snapshot_.marked_content_crossed = true;
  _t_PDEClip& clip = *cur().clip;
  int32_t c = clip.size();

  if (!painted && c > b && e == r) {
    // Only clipping paths and what stood between them: the whole sequence joins the clip, with
    // its places and containers where they came among the paths.
    int32_t s = 0;
    for (const ClipRecord& record : records) {
      const Ref<_t_PDEElement> element(inner->Get(0));
      ClearClips(*element, 0);
      if (record.group_position == -1) {
        clip.Insert(s + record.clip_index - 1, element.get());
        ++s;
      } else {
        _t_PDEElement* group = clip.Get(s + record.clip_index);
        Require(group && group->GetType() == kPDEGroup);
        static_cast<_t_PDEGroup*>(group)->content()->Insert(record.group_position - 1,
                                                            element.get());
      }
      inner->Remove(0);
    }
    c = clip.size();
    PopLevel();
    for (int32_t i = b; i < c; ++i) inner->Insert(kAppend, clip.Get(i));
    clip.RemoveRange(b, c - b);
    clip.Insert(kAppend, container.get());
  } else {
    PopLevel();
    container->SetClip(b > 0 ? opened.get() : nullptr);
    AddElement(container.get());
    if (!painted && e == r) {
      NotePotentialClipObj();
    } else {
      MarkLevelPainted();
    }
  }
  element_state_ = ElementState::kNone;
}

}  // namespace zolf::reader
