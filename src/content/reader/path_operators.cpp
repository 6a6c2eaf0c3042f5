// Path construction, painting and clipping paths.

#include <algorithm>

#include "content/reader/reader_state.h"

namespace zolf::reader {
namespace {

// Collects path segments as a flat run of floats, a segment's code followed by its operands, until
// PaintPath turns the run into a path element. SetPendingClip only notes the clip; PaintPath
// applies it to the path it ends, after the painted element has taken the clip in force before.
// Consecutive undashed strokes that meet end to start are gathered into one element through
// last_stroke_, which other operators drop when they change what a stroke depends on.
constexpr size_t kPathGrowth = 1024;  // bytes
constexpr size_t kMoveToItems = 3;

// Colour and matrix are not compared, because the operators that set them drop last_stroke_. The
// caller tests the dash itself.
bool SameStroke(const PDEGraphicState& a, const ReaderGState& b) {
  return a.line_width == b.line_width && a.line_cap == b.line_cap && a.line_join == b.line_join &&
         a.miter_limit == b.miter_limit && a.flatness == b.flatness;
}

// The code of the last segment of stored path items.
uint32_t LastSegment(std::span<const float> items) {
  uint32_t last = kSegNone;
  for (size_t i = 0; i < items.size();) {
    // The walk must go from the front, since an operand can look like a code: in 0 10 20 1 5 6 the
    // last segment is the lineto (1), not a closepath (6).
    last = static_cast<uint32_t>(items[i]);
    i += 1 + (last < kPDEPathLastType ? kPathOperandCount[last] : 0);
  }
  return last;
}

}  // namespace

void _t_PDEState::AddPathSegment(uint32_t code, int32_t count) {
  Require(ops_.size() >= static_cast<size_t>(count), kErrPDETooFewPathOperands);
  float values[6];
  for (int32_t i = count - 1; i >= 0; --i) values[i] = static_cast<float>(ops_.PopNumber());
  // A moveto followed by another moveto or a rectangle does nothing.
  if ((code == kSegMoveTo || code == kSegRect) && last_path_op_ == kSegMoveTo && !path_.empty()) {
    path_.resize(path_.size() - kMoveToItems);
  }
  // Set only once a segment follows the closepath; PaintPath finds a closing one in last_path_op_.
  if (last_path_op_ == kSegClosePath) closepath_seen_ = true;
  last_path_op_ = code;
  const size_t needed = (path_.size() + 1 + static_cast<size_t>(count)) * sizeof(float);
  if (needed > path_.capacity() * sizeof(float)) {
    // The step grows with the buffer: at a capacity of 8192 bytes it doubles from 1024 to 4096,
    // giving 12288.
    size_t increment = kPathGrowth;
    const size_t capacity = path_.capacity() * sizeof(float);
    while (increment <= capacity / 4) increment *= 2;
    path_.reserve(std::max(needed, capacity + increment) / sizeof(float));
  }
  path_.push_back(static_cast<float>(code));
  path_.insert(path_.end(), values, values + count);
}

void _t_PDEState::SetPendingClip(uint32_t clip) {
  DropLastStroke();
  cur().pending_clip = clip;
}

void _t_PDEState::PaintPath(uint32_t flags) {
  FullStateRec& state = cur();
  const uint32_t pending = state.pending_clip;
  if (flags != kPaintStroke) DropLastStroke();
  if (!(flags == 0 && pending != 0)) MarkLevelPainted();
  // A path that ends with a moveto loses it, unless that is all there is.
  if (last_path_op_ == kSegMoveTo && path_.size() > kMoveToItems) {
    path_.resize(path_.size() - kMoveToItems);
    last_path_op_ = kSegNone;
  }
  if (path_.empty()) return;

  // Runs on errors too. The items below are a view of path_, so it may be cleared only on the way
  // out.
  const ScopeExit reset([&] {
    cur().pending_clip = 0;
    path_.clear();
    if (path_.capacity() * sizeof(float) > kPathGrowth) {
      path_.shrink_to_fit();
      path_.reserve(kPathGrowth / sizeof(float));
    }
    last_path_op_ = kSegNone;
    closepath_seen_ = false;
  });

  ReaderGState& g = state.gstate;
  const std::span<const float> items(path_.data(), path_.size());
  Ref<_t_PDEPath> element;
  bool joined = false;
  if (pending == 0 && flags == kPaintStroke && g.dash.count == 0 && last_stroke_ &&
      SameStroke(last_stroke_->gstate(), g) && items[0] == static_cast<float>(kSegMoveTo)) {
    const std::span<const float> last = last_stroke_->GetSegmentData();
    if (last.size() >= 2 && last[last.size() - 2] == items[1] && last.back() == items[2]) {
      // After 0 0 m 10 0 l S, the path 10 0 m 10 10 l S adds just its lineto. With a closepath
      // anywhere the moveto stays, or the path would close to the start of the earlier stroke.
      const bool whole = last_path_op_ == kSegClosePath || closepath_seen_;
      const std::span<const float> added = whole ? items : items.subspan(kMoveToItems);
      last_stroke_->AppendBytes(added.data(), added.size_bytes());
      element = last_stroke_;
      joined = true;
    }
  }
  if (!joined) {
    element = MakeRef<_t_PDEPath>();
    element->AppendBytes(items.data(), items.size_bytes());
    const std::array<double, 6> matrix = MatrixNumbers(state.ctm);
    element->SetMatrix(matrix.data());
  }
  if (!(flags == 0 && pending != 0)) {
    if (!joined) {
      element->AdoptGState(g.Interned());
      element->SetPaintOp(flags);
      AttachClip(*element);
      AddElement(element.get());
    }
    element_state_ = ElementState::kNone;
  }
  if (pending == 0) {
    // Read from the items because last_path_op_ is kSegNone once a trailing moveto is cut. A
    // rectangle ends in its width and height, not in a point that the next stroke could continue
    // from.
    const uint32_t last = LastSegment(items);
    const bool extendable =
        flags == kPaintStroke && g.dash.count == 0 && last != kSegRect && last != kSegClosePath;
    last_stroke_ = extendable ? element : Ref<_t_PDEPath>();
    return;
  }
  Ref<_t_PDEPath> clip_path = element;
  // The painted element keeps its own paint operator, so the clip gets a copy to carry the pending
  // one.
  if (flags != 0) {
    Ref<_t_PDEElement> copy = element->Copy(0);
    clip_path = Ref<_t_PDEPath>(static_cast<_t_PDEPath*>(copy.get()));
  }
  clip_path->SetPaintOp(pending);
  // Clip paths in direct succession share one clip; painting resets the state to kNone, so the
  // next clip path checks again whether the clip needs copying.
  if (element_state_ != ElementState::kClipPath) PrivatizeClip();
  cur().clip->Insert(kAppend, clip_path.get());
  element_state_ = ElementState::kClipPath;
  DropLastStroke();
}

// Copy on write: Save leaves both states on one clip with clip_private false in the new one, so
// clipping after q does not alter what Q restores.
void _t_PDEState::PrivatizeClip() {
  FullStateRec& state = cur();
  if (state.clip_private && !state.clip->shared) return;
  state.clip = state.clip->Copy(false);
  state.clip_private = true;
  state.clip->shared = false;
}

}  // namespace zolf::reader
