/*
 * Keeps a path as one flat run of floats, each operator followed by its operands, and answers what
 * box it covers and whether its paint meets a point or a rectangle. Replacing the data, adding a
 * segment, setting a different matrix or changing the stroke bit clears the cached box, and
 * GetBBox works it out again on demand. IsAtPoint and IsAtRect try that box first and go on to
 * HitTest, which builds a graphics path, when the box does not settle the answer. Walkers advance
 * by one plus the operand count, so a missing operand would make later coordinates read as
 * operators.
 */
#include "content/model/path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/raster/hit_test.h"
#include "values/geometry/fixed.h"

using namespace zolf;

namespace {

constexpr KSFixed kSqrt2 = 0x16A0A;         // √2 in 16.16
constexpr KSFixed kThinAllowance = 0x4000;  // 0.25: what an unstroked path's box grows by
constexpr const char* kOpNames[kPDEPathLastType] = {"MoveTo",   "LineTo", "CurveTo",  "CurveToV",
                                                    "CurveToY", "Rect",   "ClosePath"};

// The operator of a stored item, or kPDEPathLastType for one that names none.
uint32_t OperatorOf(float item) {
  // Compared as unsigned, so that negative codes are invalid too.
  if (!(item >= 0 && item < float{kPDEPathLastType})) return kPDEPathLastType;
  // The range test has to come first, since converting a float outside the target's range is
  // undefined. NaN fails it as well. A fraction is dropped, so 2.7 reads as operator 2.
  return static_cast<uint32_t>(item);
}

// Whether the public-form items are well-formed segments.
bool PublicItemsAreValid(std::span<const int32_t> items) {
  for (size_t i = 0; i < items.size();) {
    const auto op = static_cast<uint32_t>(items[i]);
    // The subtraction cannot wrap, as i is below the size. With 7 items, a two-operand segment
    // ends at i = 3, and a four-operand operator there finds 7 - 3 - 1 = 3 items left and is
    // refused.
    if (op >= kPDEPathLastType || items.size() - i - 1 < kPathOperandCount[op]) return false;
    i += 1 + kPathOperandCount[op];
  }
  return true;
}

KSFixed ItemToFixed(float item) { return KSDoubleToFixed(static_cast<double>(item)); }

bool IsIdentity(const double* m) {
  return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0;
}

// The stroke's parameters as the graphics state gives them.
vexel::StrokeStyle StrokeStyleOf(const PDEGraphicState& state) {
  vexel::StrokeStyle style;
  style.width = KSFixedToFloat(state.line_width);
  style.miter_limit = KSFixedToFloat(state.miter_limit);
  // Values outside 0 to 2 fall back to 0, so that the casts below get no other number.
  const auto valid = [](int32_t value) { return value >= 0 && value <= 2 ? value : 0; };
  style.cap = static_cast<vexel::LineCap>(valid(state.line_cap));
  style.join = static_cast<vexel::LineJoin>(valid(state.line_join));
  // At most 11 lengths are read whatever the count says, and a negative count gives an empty dash
  // list.
  const int32_t count = std::clamp<int32_t>(state.dash.count, 0, 11);
  for (int32_t i = 0; i < count; ++i) style.dashes.push_back(KSFixedToFloat(state.dash.lengths[i]));
  style.dash_phase = KSFixedToFloat(state.dash.phase);
  return style;
}

// The segments as the graphics library takes them.
vexel::Path ToGraphicsPath(std::span<const float> items) {
  // Only the operators are checked in this walk. The operands are read without a bounds test, so
  // `items` has to hold whole segments.
  vexel::Path path;
  for (size_t i = 0; i < items.size();) {
    const uint32_t op = OperatorOf(items[i]);
    const float* v = &items[i + 1];
    switch (op) {
      case kPDEMoveTo:
        path.MoveTo({v[0], v[1]});
        break;
      case kPDELineTo:
        path.LineTo({v[0], v[1]});
        break;
      case kPDECurveTo:
        path.CurveTo({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]});
        break;
      case kPDECurveToV: {
        // This form leaves out the first control point, which is the current point. A path that
        // has none yet starts from the segment's own first pair instead.
        const vexel::Point from = path.empty() ? vexel::Point{v[0], v[1]} : path.current_point();
        path.CurveTo(from, {v[0], v[1]}, {v[2], v[3]});
        break;
      }
      case kPDECurveToY:
        // Here the second control point is the end point, so the last pair is passed twice.
        path.CurveTo({v[0], v[1]}, {v[2], v[3]}, {v[2], v[3]});
        break;
      case kPDERect:
        path.MoveTo({v[0], v[1]});
        // The last two operands of a rectangle are its width and height, not a corner. Either may
        // be negative, which reverses the direction in which the outline runs.
        path.LineTo({v[0] + v[2], v[1]});
        path.LineTo({v[0] + v[2], v[1] + v[3]});
        path.LineTo({v[0], v[1] + v[3]});
        path.Close();
        break;
      case kPDEClosePath:
        path.Close();
        break;
      default:
        Raise(kErrBadParameter);
    }
    i += 1 + kPathOperandCount[op];
  }
  return path;
}

// Rounds a user-space coordinate, scaled, to a device pixel; halves round upwards.
int32_t ToDevice(double value, double scale) {
  return KSFixedRoundToInt(KSDoubleToFixed(value * scale));
}

}  // namespace

bool zolf::PathItemsAreValid(std::span<const float> items) {
  for (size_t i = 0; i < items.size();) {
    const uint32_t op = OperatorOf(items[i]);
    if (op >= kPDEPathLastType || items.size() - i - 1 < kPathOperandCount[op]) return false;
    i += 1 + kPathOperandCount[op];
  }
  return true;
}

void _t_PDEPath::AppendBytes(const void* data, size_t size) {
  const size_t old = items_.size();
  // The new items start as zeros, which is what a null `data` leaves in place.
  items_.resize(old + size / sizeof(float));
  if (data) std::memcpy(items_.data() + old, data, size / sizeof(float) * sizeof(float));
}

// Takes one raw item unchecked. A caller that appends an operator has to append all its operands
// before anything walks the path.
void _t_PDEPath::AppendFloat(float item) { items_.push_back(item); }

void _t_PDEPath::AddSegment(uint32_t op, const KSFixed values[6]) {
  Require(op < kPDEPathLastType);
  items_.push_back(static_cast<float>(op));
  // Values past the operand count are ignored, so a line uses the first two of the six and a close
  // uses none.
  for (int i = 0; i < kPathOperandCount[op]; ++i) items_.push_back(KSFixedToFloat(values[i]));
  ResetBBox();
}

size_t _t_PDEPath::GetData(int32_t* buffer, size_t size) const {
  if (!buffer) return length_in_bytes();
  // A short buffer cuts the output, possibly inside a segment, while the answer stays the full
  // length. For a move and a line, 6 items or 24 bytes, a size of 10 writes 2 items and answers
  // 24.
  const size_t n = std::min(items_.size(), size / sizeof(int32_t));
  size_t written = 0;
  for (size_t i = 0; i < items_.size() && written < n;) {
    const uint32_t op = OperatorOf(items_[i]);
    Require(op < kPDEPathLastType);
    buffer[written++] = static_cast<int32_t>(op);
    ++i;
    for (int k = 0; k < kPathOperandCount[op] && written < n && i < items_.size(); ++k, ++i) {
      buffer[written++] = ItemToFixed(items_[i]);
    }
  }
  return length_in_bytes();
}

void _t_PDEPath::SetData(const int32_t* data, size_t size) {
  Require(data != nullptr && size != 0);
  const std::span<const int32_t> items(data, size / sizeof(int32_t));
  // Checked before anything changes, so that a refused call leaves the path as it was.
  Require(PublicItemsAreValid(items));
  Vector<float> stored;
  stored.reserve(items.size());
  for (size_t i = 0; i < items.size();) {
    const auto op = static_cast<uint32_t>(items[i]);
    // An operator keeps its plain number while operands are scaled from 16.16. A float holds 24
    // significant bits, so an operand of magnitude above 256 can lose its lowest bits and come
    // back from GetData slightly changed.
    stored.push_back(static_cast<float>(op));
    for (int k = 0; k < kPathOperandCount[op]; ++k)
      stored.push_back(KSFixedToFloat(items[i + 1 + k]));
    i += 1 + kPathOperandCount[op];
  }
  items_ = std::move(stored);
  ResetBBox();
}

void _t_PDEPath::SetDataFloat(const float* data, size_t size) {
  Require(data != nullptr && size != 0);
  const std::span<const float> items(data, size / sizeof(float));
  // Every walker of the segments trusts them, so they are checked as the public form is.
  Require(PathItemsAreValid(items));
  items_.assign(items.begin(), items.end());
  ResetBBox();
}

// Unlike GetData, this answers the bytes copied when there is a buffer, so a caller learns the
// full length only by passing null.
size_t _t_PDEPath::GetDataFloat(float* buffer, size_t size) const {
  if (!buffer) return length_in_bytes();
  const size_t n = std::min(length_in_bytes(), size);
  std::memcpy(buffer, items_.data(), n);
  return n;
}

void _t_PDEPath::SetPaintOp(uint32_t flags) {
  // The stroke allowance of the box depends on the stroke bit.
  if ((flags ^ paint_flags_) & kPDEStroke) ResetBBox();
  paint_flags_ = flags;
}

void _t_PDEPath::SetMatrix(const double matrix[6]) {
  Require(matrix != nullptr);
  // An equal matrix returns early and so keeps the cached box.
  if (std::equal(matrix, matrix + 6, GetMatrix())) return;
  _t_PDEGraphicElement::SetMatrix(matrix);
  ResetBBox();
}

Ref<_t_PDEElement> _t_PDEPath::Copy(uint32_t flags) {
  auto copy = MakeRef<_t_PDEPath>();
  copy->CopyGraphicPart(*this, flags);
  // Set directly rather than through SetPaintOp, so nothing here resets the box of the copy.
  copy->paint_flags_ = paint_flags_;
  copy->items_ = items_;
  copy->items_.shrink_to_fit();
  return copy;
}

void _t_PDEPath::GetBBox(KSFixedRect* box) {
  Require(box != nullptr);
  KSFixedRect cached;
  _t_PDEElement::GetBBox(&cached);
  // An empty cached box doubles as the mark for not yet measured. A path without points therefore
  // walks its items on each call.
  if (!IsEmptyBox(cached)) {
    *box = cached;
    return;
  }
  // The inverted infinities make the first point both minimum and maximum.
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  int lines = 0, rects = 0;
  bool curves = false, any = false;
  const auto include = [&](double x, double y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    any = true;
  };
  for (size_t i = 0; i < items_.size();) {
    const uint32_t op = OperatorOf(items_[i]);
    Require(op < kPDEPathLastType && items_.size() - i - 1 >= kPathOperandCount[op]);
    const float* v = &items_[i + 1];
    if (op == kPDERect) {
      include(v[0], v[1]);
      // The sum is made in double, and taking in two opposite corners is enough even when the
      // width or height is negative.
      include(double{v[0]} + v[2], double{v[1]} + v[3]);
      ++rects;
    } else {
      // Control points count as points. A curve lies inside the hull of its control points, so the
      // box can be larger than the curve but does not cut it.
      for (int k = 0; k + 1 < kPathOperandCount[op]; k += 2) include(v[k], v[k + 1]);
      if (op == kPDELineTo) ++lines;
      if (op >= kPDECurveTo && op <= kPDECurveToY) curves = true;
    }
    i += 1 + kPathOperandCount[op];
  }
  // Reached by an empty path and by one of closes alone. The infinities must not go on to the
  // conversion to fixed point.
  if (!any) {
    *box = kEmptyBox;
    return;
  }

  // How far the paint may reach past the points.
  const PDEGraphicState& state = gstate();
  const KSFixed half_width = state.line_width >> 1;
  KSFixed allowance = kThinAllowance;
  // A stroke widens the box only with a positive line width and the stroke bit set; otherwise the
  // quarter-unit allowance stands.
  if (state.line_width > 0 && (paint_flags_ & kPDEStroke)) {
    if (state.miter_limit <= 1) {
      allowance = KSFixedMul(half_width, kSqrt2);
    } else if (lines == 1 && !curves && rects == 0) {
      allowance = half_width;
    } else if (rects == 1 && lines == 0 && !curves) {
      // The outer corner of a stroked rectangle lies √2 half widths from the path's corner along
      // the diagonal. A line width of 2 gives a half width of 1 and an allowance of about 1.414.
      allowance = KSFixedMul(half_width, kSqrt2);
    } else {
      allowance = KSFixedMul(half_width, state.miter_limit >> 1);
    }
  }
  const double e = KSFixedToDouble(allowance);
  // The allowance is added before the matrix is applied, because the line width is in the path's
  // own units and has to scale with it.
  x0 -= e, y0 -= e, x1 += e, y1 += e;

  const double* m = GetMatrix();
  if (!IsIdentity(m)) {
    const vexel::Matrix matrix = {m[0], m[1], m[2], m[3], m[4], m[5]};
    const vexel::Rect mapped = matrix.MapRect({x0, y0, x1, y1});
    x0 = mapped.x0, y0 = mapped.y0, x1 = mapped.x1, y1 = mapped.y1;
  }
  // The order is left, top, right, bottom, and top takes the larger y, as the comparisons in
  // IsAtPoint expect.
  const KSFixedRect result = {KSDoubleToFixed(x0), KSDoubleToFixed(y1), KSDoubleToFixed(x1),
                              KSDoubleToFixed(y0)};
  SetCachedBBox(result);
  *box = result;
}

bool _t_PDEPath::IsAtPoint(KSFixedPoint point) {
  KSFixedRect box;
  GetBBox(&box);
  if (!(box.left <= point.h && point.h <= box.right && box.bottom <= point.v &&
        point.v <= box.top)) {
    return false;
  }
  constexpr double kScale = 16;
  const int32_t x = ToDevice(KSFixedToDouble(point.h), kScale);
  const int32_t y = ToDevice(KSFixedToDouble(point.v), kScale);
  // At 16 pixels to the unit the point becomes a box two pixels wide, an eighth of a unit. A
  // coordinate of 10 maps to 160 and is tested from 159 to 161.
  return HitTest({x - 1, y - 1, x + 1, y + 1}, kScale);
}

bool _t_PDEPath::IsAtRect(KSFixedRect rect) {
  // A rectangle without area touches nothing. The swaps that follow let callers give the corners
  // in either order.
  if (rect.left == rect.right || rect.top == rect.bottom) return false;
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.bottom > rect.top) std::swap(rect.bottom, rect.top);
  KSFixedRect box;
  GetBBox(&box);
  if (IsEmptyBox(box)) return false;
  if (rect.left > box.right || box.left > rect.right || rect.bottom > box.top ||
      box.bottom > rect.top) {
    return false;
  }
  // A box strictly inside the rectangle settles the answer before any graphics path is built.
  if (box.left > rect.left && box.right < rect.right && box.bottom > rect.bottom &&
      box.top < rect.top) {
    return true;
  }
  // The finest scale at which the rectangle still fits the device's 16-bit coordinates.
  const KSFixed reach = std::max({rect.right, rect.top, -rect.left, -rect.bottom, 0});
  // Each step keeps the scaled reach below 16384. A reach of 1500 fails the first test, passes the
  // second and gets scale 8, which makes 12000.
  const double scale = reach < KSFixedFromInt(1023)    ? 16
                       : reach < KSFixedFromInt(2047)  ? 8
                       : reach < KSFixedFromInt(4095)  ? 4
                       : reach < KSFixedFromInt(8191)  ? 2
                       : reach < KSFixedFromInt(16383) ? 1
                       : reach < KSFixedFromInt(32766) ? 0.5
                                                       : 0.25;
  int32_t x0 = ToDevice(KSFixedToDouble(rect.left), scale);
  int32_t y0 = ToDevice(KSFixedToDouble(rect.bottom), scale);
  int32_t x1 = ToDevice(KSFixedToDouble(rect.right), scale);
  int32_t y1 = ToDevice(KSFixedToDouble(rect.top), scale);
  // A narrow rectangle can round to one pixel edge: 10 to 10.02 at scale 16 gives 160 twice.
  // Widening it to 159 and 161 leaves an area to test.
  if (x0 == x1) --x0, ++x1;
  if (y0 == y1) --y0, ++y1;
  return HitTest({x0, y0, x1, y1}, scale);
}

bool _t_PDEPath::HitTest(const vexel::IntRect& device_box, double scale) {
  // An unpainted path answers before the item check, so an empty one raises only if some paint bit
  // is set.
  if (paint_flags_ == 0) return false;
  Require(!items_.empty());
  const double* m = GetMatrix();
  // The path's own matrix and the scale are joined, so segments and line width go to the graphics
  // library in user units.
  const vexel::Matrix to_device =
      vexel::Matrix{static_cast<float>(m[0]), static_cast<float>(m[1]), static_cast<float>(m[2]),
                    static_cast<float>(m[3]), static_cast<float>(m[4]), static_cast<float>(m[5])} *
      vexel::Matrix::Scale(scale, scale);
  const vexel::Path path = ToGraphicsPath(items_);
  if ((paint_flags_ & kPDEStroke) &&
      vexel::InStroke(path, StrokeStyleOf(gstate()), to_device, device_box)) {
    return true;
  }
  if ((paint_flags_ & kPDEFill) &&
      vexel::InFill(path, to_device, vexel::FillRule::kNonZero, device_box)) {
    return true;
  }
  return (paint_flags_ & kPDEEoFill) && vexel::InEOFill(path, to_device, device_box);
}

void _t_PDEPath::Dump(int32_t level, PDEObjectDumpProc proc, void* client_data) {
  _t_PDEGraphicElement::Dump(level, proc, client_data);
  PDEGStateDump(gstate(), level, proc, client_data);
  constexpr size_t kLineLimit = 120;
  std::string paint;
  if (paint_flags_ & kPDEStroke) paint += "stroke ";
  if (paint_flags_ & kPDEFill) paint += "fill ";
  if (!(paint_flags_ & (kPDEStroke | kPDEFill))) paint += "invisible ";
  char line[kLineLimit + 1];
  std::snprintf(line, sizeof line, "Op: %s\tSize: %ld { ", paint.c_str(),
                static_cast<long>(length_in_bytes()));
  proc(nullptr, line, client_data);
  for (size_t i = 0; i < items_.size();) {
    const uint32_t op = OperatorOf(items_[i]);
    if (op >= kPDEPathLastType) break;
    std::string text = std::string(kOpNames[op]) + ": ";
    for (int k = 0; k < kPathOperandCount[op] && i + 1 + k < items_.size(); ++k) {
      // Converting a float beyond the range of int is undefined, so it is clamped first; the upper
      // bound is the largest float below 2^31. NaN passes through the clamp and is printed as 0.
      const float value = std::clamp(items_[i + 1 + k], -2147483648.0f, 2147483520.0f);
      std::snprintf(line, sizeof line, "%d ", std::isnan(value) ? 0 : static_cast<int>(value));
      text += line;
    }
    text += '\t';
    // Long segments are cut to the limit that the header line's buffer also has.
    text.resize(std::min(text.size(), kLineLimit));
    proc(nullptr, text.c_str(), client_data);
    i += 1 + kPathOperandCount[op];
  }
  proc(nullptr, "}", client_data);
}

// --- Exports ---

PDEPath PDEPathCreate(void) {
  // Leak passes the first reference on, so the caller has to release the path.
  return Guard([] { return MakeRef<_t_PDEPath>().Leak(); });
}

void PDEPathAddSegment(PDEPath path, uint32_t op, KSFixed x1, KSFixed y1, KSFixed x2, KSFixed y2,
                       KSFixed x3, KSFixed y3) {
  Guard([&] {
    // All six values are gathered whatever the operator, and AddSegment takes as many as it needs.
    // For a rectangle, x2 and y2 are the width and height.
    const KSFixed values[6] = {x1, y1, x2, y2, x3, y3};
    CheckedAs<_t_PDEPath>(path).AddSegment(op, values);
  });
}

int32_t PDEPathGetData(PDEPath path, int32_t* data, int32_t size) {
  // A negative size would become huge as size_t, so it counts as 0: with a buffer nothing is
  // written, and the length is still answered.
  return Guard([&] {
    return static_cast<int32_t>(
        CheckedAs<_t_PDEPath>(path).GetData(data, static_cast<size_t>(std::max(size, 0))));
  });
}

void PDEPathSetData(PDEPath path, const int32_t* data, int32_t size) {
  // Here a negative size turns into 0, which SetData refuses.
  Guard([&] { CheckedAs<_t_PDEPath>(path).SetData(data, static_cast<size_t>(std::max(size, 0))); });
}

uint32_t PDEPathGetPaintOp(PDEPath path) {
  return Guard([&] { return CheckedAs<_t_PDEPath>(path).paint_op(); });
}

void PDEPathSetPaintOp(PDEPath path, uint32_t op) {
  Guard([&] { CheckedAs<_t_PDEPath>(path).SetPaintOp(op); });
}

int32_t zolf::PDEPathGetDataFloat(PDEPath path, float* data, int32_t size) {
  return Guard([&] {
    return static_cast<int32_t>(
        CheckedAs<_t_PDEPath>(path).GetDataFloat(data, static_cast<size_t>(std::max(size, 0))));
  });
}

void zolf::PDEPathSetDataFloat(PDEPath path, const float* data, int32_t size) {
  Guard([&] {
    CheckedAs<_t_PDEPath>(path).SetDataFloat(data, static_cast<size_t>(std::max(size, 0)));
  });
}
