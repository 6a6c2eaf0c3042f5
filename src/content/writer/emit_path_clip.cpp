// Paths and clipping. Each member of a clip has a q level of its own, so that a clip narrows by
// q and a member's operators, and widens by Q.

#include "content/model/containers.h"
#include "content/model/path.h"
#include "content/model/text.h"
#include "content/writer/emit_state.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

struct PaintOp {
  uint32_t bits;
  const char* op;
};

constexpr PaintOp kFlagsAndOps[] = {{0x5, "B*"}, {0x3, "B"}, {0x1, "S"},
                                    {0x4, "f*"}, {0x2, "f"}, {0x0, "n"}};
constexpr const char* kSegmentOps[kPDEPathLastType] = {"m", "l", "c", "v", "y", "re", "h"};

bool HasSoftMask(const PDEGraphicState& gs) {
  auto* egs = reinterpret_cast<_t_PDEExtGState*>(gs.ext_gstate);
  return egs && egs->dict().Has(atoms::SMask);
}

bool IsMarker(PDEType type) {
  return type == kPDEBeginContainer || type == kPDEBeginGroup || type == kPDEEndContainer ||
         type == kPDEEndGroup;
}

// Whether the content's leaves, containers and groups descended into, hold a path.
bool HoldsPath(_t_PDEContent& content) {
  for (int32_t i = 0; i < content.size(); ++i) {
    _t_PDEElement& element = *content.Get(i);
    if (element.GetType() == kPDEPath) return true;
    if (element.GetType() == kPDEContainer || element.GetType() == kPDEGroup) {
      const Ref<_t_PDEContent> inner = element.GetContent();
      const ContentDepth depth;
      if (inner && HoldsPath(*inner)) return true;
    }
  }
  return false;
}

}  // namespace

// The segments at their own coordinates: a path moved by a cm to its first point covers the
// same area, yet common viewers draw its anti-aliased edges a few levels elsewhere (a star's
// edges by up to 18 of 255), so a path that content editing or redaction kept would change on
// the page.
void EmitState::EmitPathSegments(_t_PDEPath& path) {
  const std::span<const float> items = path.GetSegmentData();
  if (!PathItemsAreValid(items)) {
    KSAssertFailed(__FILE_NAME__, __LINE__, "!(op < kPDEMoveTo || op >= kPDEPathLastType)");
    return;
  }
  for (size_t i = 0; i < items.size();) {
    const auto op = static_cast<uint32_t>(items[i++]);
    const uint8_t count = kPathOperandCount[op];
    for (uint8_t k = 0; k < count; ++k) Num(items[i + k]);
    i += count;
    Op(kSegmentOps[op]);
  }
}

void EmitState::EmitPath(_t_PDEPath& path) {
  if (path.GetSegmentData().empty()) return;
  const PDEGraphicState& gs = path.gstate();
  const bool soft_mask = HasSoftMask(gs);
  if (soft_mask) {
    // The state follows the Q of a placement that this matrix closes, or the Q takes it back.
    ClosePlacementBefore(path.GetMatrix());
  } else {
    EmitMatrix(path.GetMatrix(), true);
  }
  const uint32_t mask = path.paint_op();
  const int which = ((mask & 0x1) ? kPaintStroke : 0) | ((mask & 0x6) ? kPaintFill : 0);
  EmitGState(gs, which);
  if (soft_mask) EmitMatrix(path.GetMatrix(), true);
  EmitPathSegments(path);
  const PaintOp* paint = nullptr;
  for (const PaintOp& candidate : kFlagsAndOps) {
    if ((candidate.bits & mask) == candidate.bits) {
      paint = &candidate;
      break;
    }
  }
  Op(paint->op);
}

void EmitState::FoldClipMarkers(_t_PDEClip& clip) {
  bool any = false;
  for (int32_t i = 0; i < clip.size(); ++i) any = any || IsMarker(clip.Get(i)->GetType());
  if (!any) return;
  // Begin markers still open, by index; each end pairs with the nearest of either kind.
  Vector<int32_t> open;
  for (int32_t i = 0; i < clip.size(); ++i) {
    const PDEType type = clip.Get(i)->GetType();
    if (type == kPDEBeginContainer || type == kPDEBeginGroup) {
      open.push_back(i);
      continue;
    }
    if ((type != kPDEEndContainer && type != kPDEEndGroup) || open.empty()) continue;
    const int32_t begin = open.back();
    open.pop_back();
    _t_PDEElement& marker = *clip.Get(begin);
    Ref<_t_PDEElement> folded;
    const Ref<_t_PDEContent> content = MakeRef<_t_PDEContent>();
    for (int32_t m = begin + 1; m < i; ++m) content->Insert(content->size(), clip.Get(m));
    if (marker.GetType() == kPDEBeginContainer) {
      auto& marked = static_cast<_t_PDEMarkedElement&>(marker);
      const CosObj dict = marked.GetCosObjValue();
      folded = MakeRef<_t_PDEContainer>(marked.tag, CosValue(dict).IsNull() ? nullptr : &dict,
                                        marked.is_inline);
    } else {
      folded = MakeRef<_t_PDEGroup>();
    }
    folded->SetContent(content.get());
    clip.RemoveRange(begin, i - begin + 1);
    clip.Insert(begin - 1, folded.get());
    i = begin;
  }
}

void EmitState::EmitClip(_t_PDEClip* next) {
  _t_PDEClip* old = clip_.get();
  if (next == old) return;
  if (next) FoldClipMarkers(*next);
  const int32_t old_size = old ? old->size() : 0;
  const int32_t new_size = next ? next->size() : 0;
  // Q pops only the innermost level, so from the first member that differs every old member
  // goes and every new one comes.
  int32_t same = 0;
  while (same < old_size && same < new_size && old->Get(same) == next->Get(same)) ++same;
  const Ref<_t_PDEClip> keep_old = clip_;
  for (int32_t k = same; k < old_size; ++k) {
    EndText();
    ClosePlacement();
    PopQ();
  }
  clip_ = Ref(next);
  for (int32_t k = same; k < new_size; ++k) {
    EndText();
    ClosePlacement();
    PushQ();
    EmitClipMember(next->Get(k));
  }
}

void EmitState::EmitClipMembers(_t_PDEContent& content) {
  const ContentDepth depth;
  for (int32_t i = 0; i < content.size(); ++i) EmitClipMember(content.Get(i));
}

void EmitState::EmitClipMember(_t_PDEElement* member) {
  if (!member) {
    KSAssertFailed(__FILE_NAME__, __LINE__, "clipElem != NULL");
    return;
  }
  const bool was_in_clip = in_clip;
  const bool was_in_text_group = in_text_clip_group;
  const bool was_marked = marked_in_clip;
  const auto restore = [&] {
    in_clip = was_in_clip;
    in_text_clip_group = was_in_text_group;
    marked_in_clip = was_marked;
  };
  switch (member->GetType()) {
    case kPDEText: {
      in_clip = true;
      // A placement q here would take the clip away again when it closes.
      const bool disallowed = placement_disallowed;
      placement_disallowed = true;
      EmitText(static_cast<_t_PDEText&>(*member), false, true);
      placement_disallowed = disallowed;
      ++clips_written_;
      if (!in_text_clip_group) EndText();
      return;
    }
    case kPDEPath: {
      auto& path = static_cast<_t_PDEPath&>(*member);
      in_clip = true;
      EndText();
      EmitMatrix(path.GetMatrix(), false);
      EmitPathSegments(path);
      Put((path.paint_op() & 0x2) ? "W n" : "W* n");
      Sep();
      ++clips_written_;
      return;
    }
    case kPDEPlace:
      if (marked_in_clip) EmitPlace(*member);
      return;
    case kPDEContainer: {
      const Ref<_t_PDEContent> content = member->GetContent();
      if ((!content || content->size() == 0) && !was_marked) Raise(kErrBadParameter);
      EmitMarkedBegin(*this, *member);
      marked_in_clip = true;
      in_clip = true;
      const uint32_t clips_before = clips_written_;
      try {
        if (content) EmitClipMembers(*content);
      } catch (...) {
        restore();
        throw;
      }
      EmitEndMarked();
      restore();
      // An outermost container that narrowed nothing leaves a q level with no clip in it.
      if (!was_marked && clips_written_ == clips_before) Raise(kErrBadParameter);
      return;
    }
    case kPDEGroup: {
      const Ref<_t_PDEContent> content = member->GetContent();
      if (!content) Raise(kErrBadParameter);
      const bool opens = !in_text_clip_group && !HoldsPath(*content);
      if (opens) {
        EndText();
        BeginText();
        in_text_clip_group = true;
      }
      in_clip = true;
      const uint32_t clips_before = clips_written_;
      try {
        EmitClipMembers(*content);
      } catch (...) {
        restore();
        throw;
      }
      if (opens) EndText();
      restore();
      if (clips_written_ == clips_before) Raise(kErrBadParameter);
      return;
    }
    case kPDEBeginContainer:
      EmitMarkedBegin(*this, *member);
      return;
    case kPDEEndContainer:
      EmitEndMarked();
      return;
    default:
      Raise(kErrBadParameter);
  }
}

}  // namespace zolf
