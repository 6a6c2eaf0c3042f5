/*
 * Interprets a Type 2 charstring and reports the glyph through callbacks: width, stems, moves,
 * lines, curves and flexes. Run reads one byte range, pushing numbers and passing operators to
 * Operator; subroutines and the components of accented glyphs enter Run again with another range.
 * Path operators take their operands as steps from the current point and then clear the stack.
 * Stems are collected first and sent at a moveto or hintmask, because a counter mask may still
 * change their flags. One Parser serves one glyph, and an error leaves it as an exception that
 * FkType2Parse turns into a code.
 */
#include "fontkit/type2_parser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "fontkit/input.h"
#include "runtime/limits.h"

namespace zolf {

namespace {

// The width operand takes up one of these places as well.
constexpr int kStackSize = 48;
constexpr int kTransientSize = 32;
constexpr int kMaxStems = 96;
// One bit for each of kMaxStems stems, 96 / 8; the two constants have to change together.
constexpr int kMaxMaskBytes = 12;
constexpr float kFlexDepth = 50;

// The values are the charstring's operator bytes. Bytes from 32 up are numbers, and Run handles
// kShortInt before Operator sees it.
enum Op : int {
  kHStem = 1,
  kVStem = 3,
  kVMoveTo = 4,
  kRLineTo = 5,
  kHLineTo = 6,
  kVLineTo = 7,
  kRRCurveTo = 8,
  kCallSubr = 10,
  kReturn = 11,
  kEscape = 12,
  kEndChar = 14,
  kHStemHM = 18,
  kHintMask = 19,
  kCntrMask = 20,
  kRMoveTo = 21,
  kHMoveTo = 22,
  kVStemHM = 23,
  kRCurveLine = 24,
  kRLineCurve = 25,
  kVVCurveTo = 26,
  kHHCurveTo = 27,
  kShortInt = 28,
  kCallGSubr = 29,
  kVHCurveTo = 30,
  kHVCurveTo = 31,
};

// The byte after kEscape has its own numbering: 10 is kAdd here but kCallSubr above.
enum EscapeOp : int {
  kDotSection = 0,
  kAnd = 3,
  kOr = 4,
  kNot = 5,
  kAbs = 9,
  kAdd = 10,
  kSub = 11,
  kDiv = 12,
  kNeg = 14,
  kEq = 15,
  kDrop = 18,
  kPut = 20,
  kGet = 21,
  kIfElse = 22,
  kRandom = 23,
  kMul = 24,
  kSqrt = 26,
  kDup = 27,
  kExch = 28,
  kIndex = 29,
  kRoll = 30,
  kHFlex = 34,
  kFlex = 35,
  kHFlex1 = 36,
  kFlex1 = 37,
  kThreeStemOff = 38,
};

// The order matters: AddStems shifts stems from kSeacAccentStart on. That phase lasts until the
// accent's first moveto.
enum SeacPhase { kNoSeac, kSeacBase, kSeacAccentStart, kSeacAccent };
// Only the first counter mask is held back; once the state is kMasksDelivered, later ones are sent
// as they are read.
enum MaskState { kNoMask, kCounterPending, kMasksDelivered };

struct Stem {
  float edge0, edge1;
  uint16_t flags;  // kFkStemVertical, kFkStemCounterAndHint
};

// Arithmetic can take values past what a float holds: they are clamped.
float ToFloat(double value) {
  // Only a NaN differs from itself, and the clamp below would not remove it.
  if (value != value) return 0;
  return static_cast<float>(std::fmax(std::fmin(value, 3.0e38), -3.0e38));
}

// A code outside 0 to 255, or a NaN, becomes 0; a fraction is cut off.
int ToCode(double value) { return value >= 0 && value < 256 ? static_cast<int>(value) : 0; }

struct Failure {
  int code;
};
[[noreturn]] void Fail(int code) { throw Failure{code}; }

class Parser {
 public:
  Parser(FkType2Source* source, FkGlyphCallbacks* callbacks)
      : source_(source), callbacks_(callbacks), input_(kFkType2StreamError) {
    input_.Attach(source->streams, source->stream);
    three_stem_off_ = callbacks->info && (callbacks->info->flags & kFkGlyphLanguageGroup1);
  }

  void Glyph(FkCharstringRange range) {
    // Cleared so that the caller does not take an earlier glyph's components for this one's.
    source_->seac_base = source_->seac_accent = 0;
    Run(range, 0, false);
  }

 private:
  // ---- the stack

  void Push(double value) {
    if (count_ >= kStackSize) Fail(kFkType2StackOverflow);
    stack_[count_++] = value;
  }
  double Pop() {
    if (count_ <= 0) Fail(kFkType2StackUnderflow);
    return stack_[--count_];
  }
  void Need(int count) {
    // Counts from base_, so a width operand cannot stand in for a missing argument.
    if (count_ - base_ < count) Fail(kFkType2StackUnderflow);
  }
  // Does not check i: the handlers call Need or test Args first.
  double Arg(int i) const { return stack_[base_ + i]; }
  int Args() const { return count_ - base_; }
  void Clear() { count_ = base_ = 0; }

  // ---- output

  float X(double x, double y) const {
    // The matrix is applied to absolute points on their way out; x_ and y_ stay untransformed, so
    // later steps add up correctly.
    const float* m = source_->transform;
    return ToFloat((source_->options & kFkType2Transform) ? m[0] * x + m[2] * y + m[4] : x);
  }
  float Y(double x, double y) const {
    const float* m = source_->transform;
    return ToFloat((source_->options & kFkType2Transform) ? m[1] * x + m[3] * y + m[5] : y);
  }
  void MoveBy(double dx, double dy) {
    x_ += dx;
    y_ += dy;
  }
  void Line(double dx, double dy) {
    MoveBy(dx, dy);
    if (callbacks_->line) callbacks_->line(callbacks_, X(x_, y_), Y(x_, y_));
  }
  void Curve(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
    // Each pair of steps starts from the point before it, not from the curve's start. The current
    // point moves even when there is no curve callback.
    const double x1 = x_ + dx1, y1 = y_ + dy1;
    const double x2 = x1 + dx2, y2 = y1 + dy2;
    x_ = x2 + dx3;
    y_ = y2 + dy3;
    if (callbacks_->curve) {
      callbacks_->curve(callbacks_, X(x1, y1), Y(x1, y1), X(x2, y2), Y(x2, y2), X(x_, y_),
                        Y(x_, y_));
    }
  }
  void Generic(int op) {
    if (!callbacks_->generic) return;
    float arguments[kStackSize];
    // Passes the whole stack from the bottom and removes nothing.
    for (int i = 0; i < count_; ++i) arguments[i] = ToFloat(stack_[i]);
    callbacks_->generic(callbacks_, count_, arguments, op);
  }

  // ---- width and stems

  // At the first stem, moveto, mask or endchar of each charstring: an extra first operand is
  // the width, sent once per glyph.
  bool Width(bool has_width) {
    // Run resets this flag at depth 0, so a subroutine does not look for a second width, while a
    // component does.
    if (width_checked_) return false;
    width_checked_ = true;
    // The width stays at the bottom of the stack and Arg skips it: for an hmoveto with 30 100, the
    // width is nominalWidthX + 30 and Arg(0) is 100.
    if (has_width) base_ = 1;
    // A component's own width is skipped as an operand but not reported.
    if (width_delivered_) return false;
    width_delivered_ = true;
    double width = has_width ? source_->nominalWidthX + stack_[0] : source_->defaultWidthX;
    if (source_->options & kFkType2Transform) width *= source_->transform[0];
    if (callbacks_->width) callbacks_->width(callbacks_, ToFloat(width));
    if (source_->options & kFkType2WidthOnly) {
      // Treated like an endchar, so that every enclosing subroutine call returns as well.
      endchar_ = true;
      return true;
    }
    return false;
  }

  void SendStem(const Stem& stem, uint32_t extra) {
    float scale = 1;
    if (source_->options & kFkType2Transform) {
      // Stem edges are scaled along their own axis; translation and skew are not applied to them.
      scale = (stem.flags & kFkStemVertical) ? source_->transform[0] : source_->transform[3];
    }
    callbacks_->stem(callbacks_, stem.flags | extra, ToFloat(double(stem.edge0) * scale),
                     ToFloat(double(stem.edge1) * scale));
  }

  void AddStems(bool vertical) {
    const int pairs = Args() / 2;
    // Tested before the loop, which writes to stems_ without a further check.
    if (pairs + stem_count_ > kMaxStems) Fail(kFkType2StemOverflow);
    double edge = 0;
    const double shift = seac_phase_ >= kSeacAccentStart ? (vertical ? accent_x_ : accent_y_) : 0;
    for (int i = 0; i < pairs; ++i) {
      // A pair is the distance from the previous edge and a thickness: 10 20 30 5 gives stems from
      // 10 to 30 and from 60 to 65.
      const double edge0 = edge + Arg(2 * i);
      const double edge1 = edge0 + Arg(2 * i + 1);
      edge = edge1;
      stems_[stem_count_++] = {ToFloat(edge0 + shift), ToFloat(edge1 + shift),
                               static_cast<uint16_t>(vertical ? kFkStemVertical : 0)};
    }
    // One bit for each stem, rounded up to bytes: 10 stems need 2.
    mask_bytes_ = (stem_count_ + 7) / 8;
  }

  void DeliverStems() {
    if (!callbacks_->stem || stems_delivered_) return;
    for (int i = 0; i < stem_count_; ++i) {
      // The accent's first stem opens a new hint set, which separates its stems from the base's.
      SendStem(stems_[i], i == 0 && seac_phase_ == kSeacAccentStart ? kFkStemNewHintSet : 0);
    }
    stems_delivered_ = true;
  }

  bool Selected(const uint8_t* mask, int stem) const {
    // Stems are numbered from the high bit: stem 9 is bit 0x40 of the second byte.
    return mask[stem / 8] & (0x80 >> (stem % 8));
  }

  void ReadMask(uint8_t* mask) {
    if (mask_bytes_ == 0 || mask_bytes_ > kMaxMaskBytes) Fail(kFkType2InvalidMask);
    for (int i = 0; i < mask_bytes_; ++i) mask[i] = Byte();
    // Bits past the last stem must be zero: with 10 stems, 6 bits are left over and the last byte
    // is tested against 0x3F.
    const int unused = mask_bytes_ * 8 - stem_count_;
    if (mask[mask_bytes_ - 1] & ((1 << unused) - 1)) Fail(kFkType2InvalidMask);
  }

  void SendCounterGroup(const uint8_t* mask) {
    bool first = true;
    for (int i = 0; i < stem_count_; ++i) {
      if (!Selected(mask, i)) continue;
      SendStem(stems_[i], kFkStemCounterOnly | (first ? kFkStemNewCounterGroup : 0));
      first = false;
    }
    // A mask that selects no stem has no stem call to carry it, so it is reported as an operator.
    if (first) Generic(kFkOpCounterMask);
  }

  // A glyph's first counter mask waits until the next hintmask or moveto: three stems of a
  // direction (or of each) are a three-stem group rather than a counter group.
  void ResolveCounterMask() {
    if (mask_state_ != kCounterPending) return;
    mask_state_ = kMasksDelivered;
    if (!three_stem_off_) {
      int horizontal = 0, vertical = 0;
      for (int i = 0; i < stem_count_; ++i) {
        if (Selected(counter_mask_, i))
          ++((stems_[i].flags & kFkStemVertical) ? vertical : horizontal);
      }
      // Three vertical stems and no horizontal ones pass this test; four vertical stems do not and
      // go out as a counter group.
      if ((horizontal == 3 || horizontal == 0) && (vertical == 3 || vertical == 0) &&
          horizontal + vertical > 0) {
        for (int i = 0; i < stem_count_; ++i) {
          // Only marks the stems; the flag goes out with them whenever they are next sent.
          if (Selected(counter_mask_, i)) stems_[i].flags |= kFkStemCounterAndHint;
        }
        return;
      }
    }
    SendCounterGroup(counter_mask_);
  }

  bool Mask(bool counter) {
    if (Width(Args() % 2 == 1)) return true;
    if (counter) {
      // A second counter mask shows that the first was not waiting for a three-stem test, so the
      // first goes out as a counter group before this one.
      if (mask_state_ == kCounterPending && callbacks_->stem) {
        mask_state_ = kMasksDelivered;
        SendCounterGroup(counter_mask_);
      }
    } else {
      ResolveCounterMask();
    }
    // Operands left before a mask are vertical stems without an operator of their own. They must
    // be added before ReadMask, since they decide how many bytes the mask has.
    if (Args() >= 2) AddStems(true);
    uint8_t mask[kMaxMaskBytes] = {};
    ReadMask(mask);
    if (callbacks_->stem) {
      if (counter) {
        if (mask_state_ == kNoMask) {
          std::memcpy(counter_mask_, mask, sizeof mask);
          mask_state_ = kCounterPending;
        } else {
          SendCounterGroup(mask);
        }
      } else {
        bool first = true;
        for (int i = 0; i < stem_count_; ++i) {
          if (!Selected(mask, i)) continue;
          // A new hint set is announced only if stems have been sent before; the glyph's first
          // hintmask simply sends its selection.
          SendStem(stems_[i], first && stems_delivered_ ? kFkStemNewHintSet : 0);
          first = false;
        }
        stems_delivered_ = true;
      }
    }
    Clear();
    return false;
  }

  bool Stems(bool vertical) {
    if (Width(Args() % 2 == 1)) return true;
    AddStems(vertical);
    Clear();
    return false;
  }

  bool MoveTo(int op) {
    // A width shows as one operand too many: three for rmoveto, two for hmoveto or vmoveto.
    const bool has_width = op == kRMoveTo ? Args() % 2 == 1 : Args() % 2 == 0 && Args() > 0;
    if (Width(has_width)) return true;
    Need(op == kRMoveTo ? 2 : 1);
    // Must come before DeliverStems, which sends the flags this call may set.
    ResolveCounterMask();
    DeliverStems();
    // Changed only after the stems are sent, because DeliverStems looks for kSeacAccentStart.
    if (seac_phase_ == kSeacAccentStart) seac_phase_ = kSeacAccent;
    if (op == kRMoveTo)
      MoveBy(Arg(0), Arg(1));
    else if (op == kHMoveTo)
      MoveBy(Arg(0), 0);
    else
      MoveBy(0, Arg(0));
    if (callbacks_->move) callbacks_->move(callbacks_, X(x_, y_), Y(x_, y_));
    Clear();
    return false;
  }

  // ---- path operators

  void Lines(int op) {
    if (op == kRLineTo) {
      Need(2);
      for (int i = 0; i + 1 < Args(); i += 2) Line(Arg(i), Arg(i + 1));
    } else {
      Need(1);
      // The operator names the first line's direction; each further operand turns by a right
      // angle.
      bool horizontal = op == kHLineTo;
      for (int i = 0; i < Args(); ++i, horizontal = !horizontal) {
        horizontal ? Line(Arg(i), 0) : Line(0, Arg(i));
      }
    }
    Clear();
  }

  void Curves(int op) {
    const int n = Args();
    switch (op) {
      case kRRCurveTo:
        Need(6);
        for (int i = 0; i + 5 < n; i += 6) {
          Curve(Arg(i), Arg(i + 1), Arg(i + 2), Arg(i + 3), Arg(i + 4), Arg(i + 5));
        }
        break;
      case kRCurveLine: {
        Need(8);
        int i = 0;
        // Holds back two operands for the line: 14 operands give curves at 0 and 6 and a line at
        // 12.
        for (; i + 5 < n - 2; i += 6) {
          Curve(Arg(i), Arg(i + 1), Arg(i + 2), Arg(i + 3), Arg(i + 4), Arg(i + 5));
        }
        Line(Arg(i), Arg(i + 1));
        break;
      }
      case kRLineCurve: {
        Need(8);
        int i = 0;
        // Holds back six operands for the curve: 10 operands give lines at 0 and 2 and a curve at
        // 4.
        for (; i + 1 < n - 6; i += 2) Line(Arg(i), Arg(i + 1));
        Curve(Arg(i), Arg(i + 1), Arg(i + 2), Arg(i + 3), Arg(i + 4), Arg(i + 5));
        break;
      }
      case kHHCurveTo:
      case kVVCurveTo: {
        Need(n % 2 ? 5 : 4);
        int i = 0;
        double first = 0;
        // An odd count means a leading step across the main direction. It applies to the first
        // curve alone, so the loop resets it to 0.
        if (n % 2) first = Arg(i++);
        for (; i + 3 < n; i += 4, first = 0) {
          if (op == kHHCurveTo) {
            Curve(Arg(i), first, Arg(i + 1), Arg(i + 2), Arg(i + 3), 0);
          } else {
            Curve(first, Arg(i), Arg(i + 1), Arg(i + 2), 0, Arg(i + 3));
          }
        }
        break;
      }
      case kHVCurveTo:
      case kVHCurveTo: {
        Need(4);
        // Curves alternate between starting horizontal and starting vertical. With 9 operands, the
        // curve at 4 is the last and takes Arg(8) as its extra step.
        bool horizontal = op == kHVCurveTo;
        for (int i = 0; i + 3 < n; i += 4, horizontal = !horizontal) {
          // The last curve of the run takes a fifth operand, when there is one.
          const double last = (i + 8 > n && i + 4 < n) ? Arg(i + 4) : 0;
          if (horizontal) {
            Curve(Arg(i), 0, Arg(i + 1), Arg(i + 2), last, Arg(i + 3));
          } else {
            Curve(0, Arg(i), Arg(i + 1), Arg(i + 2), Arg(i + 3), last);
          }
        }
        break;
      }
    }
    Clear();
  }

  void Flex(int op) {
    double d[12];
    // The shorter forms carry no depth operand and keep this one.
    double depth = kFlexDepth;
    switch (op) {
      case kFlex:
        Need(13);
        for (int i = 0; i < 12; ++i) d[i] = Arg(i);
        depth = Arg(12);
        break;
      case kHFlex:
        Need(7);
        // The second step's rise is undone by the fifth, so the flex ends at the height where it
        // began.
        d[0] = Arg(0), d[1] = 0, d[2] = Arg(1), d[3] = Arg(2), d[4] = Arg(3), d[5] = 0;
        d[6] = Arg(4), d[7] = 0, d[8] = Arg(5), d[9] = -Arg(2), d[10] = Arg(6), d[11] = 0;
        break;
      case kHFlex1:
        Need(9);
        d[0] = Arg(0), d[1] = Arg(1), d[2] = Arg(2), d[3] = Arg(3), d[4] = Arg(4), d[5] = 0;
        d[6] = Arg(5), d[7] = 0, d[8] = Arg(6), d[9] = Arg(7), d[10] = Arg(8);
        // Takes back the sum of the other y steps, again ending at the starting height.
        d[11] = -(Arg(1) + Arg(3) + Arg(7));
        break;
      default: {  // flex1
        Need(11);
        double dx = 0, dy = 0;
        for (int i = 0; i < 10; i += 2) {
          d[i] = Arg(i), d[i + 1] = Arg(i + 1);
          dx += d[i];
          dy += d[i + 1];
        }
        // The last operand belongs to the direction with the larger total, and the other one is
        // closed. Totals of 100 and 5 make it an x step, with -5 for y.
        if (std::fabs(dx) > std::fabs(dy)) {
          d[10] = Arg(10), d[11] = -dy;
        } else {
          d[10] = -dx, d[11] = Arg(10);
        }
      }
    }
    if (callbacks_->flex) {
      double px[6], py[6];
      double x = x_, y = y_;
      for (int i = 0; i < 6; ++i) {
        x += d[2 * i];
        y += d[2 * i + 1];
        px[i] = x;
        py[i] = y;
      }
      x_ = x;
      y_ = y;
      float p[12];
      for (int i = 0; i < 6; ++i) p[2 * i] = X(px[i], py[i]), p[2 * i + 1] = Y(px[i], py[i]);
      callbacks_->flex(callbacks_, ToFloat(depth), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7],
                       p[8], p[9], p[10], p[11]);
    } else {
      // Without a flex callback, the same twelve steps are drawn as two ordinary curves.
      Curve(d[0], d[1], d[2], d[3], d[4], d[5]);
      Curve(d[6], d[7], d[8], d[9], d[10], d[11]);
    }
    Clear();
  }

  // ---- subroutines and endchar

  void Call(bool global, int depth) {
    const auto& subrs = global ? source_->global : source_->local;
    const int fault = global ? kFkType2InvalidGlobalCall : kFkType2InvalidLocalCall;
    const double operand = Pop();
    // The bias lets short negative numbers reach the first subroutines: with 100 of them, operand
    // -107 calls index 0.
    const int32_t bias = subrs.count < 1240 ? 107 : subrs.count < 33900 ? 1131 : 32768;
    // Written so that a NaN fails too; the limit keeps the conversion to an integer defined.
    if (!(std::fabs(operand) < 1e9)) Fail(fault);
    const int64_t index = static_cast<int64_t>(operand) + bias;
    if (index < 0 || index >= subrs.count) Fail(fault);
    // Also ends a subroutine that keeps calling itself.
    if (depth >= limits::kType2SubrDepth) Fail(fault);
    const int64_t back = input_.Offset();
    const int64_t end = end_;
    Run(subrs.ranges[index], depth + 1, global);
    // After an endchar nothing more is read, so the caller's position need not be restored.
    if (endchar_) return;
    end_ = end;
    input_.Seek(back);
  }

  void Component(int code) {
    FkCharstringRange range{};
    if (!source_->lookup || !source_->lookup(source_->lookup_context, code, &range)) {
      Fail(kFkType2InvalidSeac);
    }
    Clear();
    // The base's endchar has set this flag, and the accent has to run after it.
    endchar_ = false;
    Run(range, 0, false);
  }

  bool EndChar() {
    const bool has_width = Args() % 2 == 1;
    if (Width(has_width)) return true;
    if (Args() > 1) {
      Need(4);
      const double accent_x = Arg(0), accent_y = Arg(1);
      const int base = ToCode(Arg(2)), accent = ToCode(Arg(3));
      source_->seac_base = static_cast<uint8_t>(base);
      source_->seac_accent = static_cast<uint8_t>(accent);
      // A component that ends with four operands itself is not expanded again, which bounds the
      // recursion.
      if ((source_->options & kFkType2ExpandSeac) && seac_phase_ == kNoSeac) {
        seac_phase_ = kSeacBase;
        Component(base);
        // The accent has its own stems and masks, so the base's are dropped; it starts from its
        // offset, which AddStems also adds to its stem edges.
        mask_state_ = kNoMask;
        x_ = accent_x_ = accent_x;
        y_ = accent_y_ = accent_y;
        stem_count_ = 0;
        mask_bytes_ = 0;
        stems_delivered_ = false;
        seac_phase_ = kSeacAccentStart;
        Component(accent);
      } else if (callbacks_->seac) {
        callbacks_->seac(callbacks_, X(accent_x, accent_y), Y(accent_x, accent_y), base, accent);
      }
    }
    endchar_ = true;
    return true;
  }

  // ---- the interpreter

  uint8_t Byte() {
    // The byte limit counts the whole glyph, subroutines included, so repeated calls cannot run on
    // without end. Reading past the range fails too, hence a charstring must end with an operator.
    if (input_.Offset() >= end_ || ++bytes_read_ > limits::kType2GlyphBytes) {
      Fail(kFkType2StreamError);
    }
    return input_.Byte();
  }

  void Run(FkCharstringRange range, int depth, bool) {
    // Depth 0 is the glyph itself or a component, each of which may begin with its own width.
    if (depth == 0) width_checked_ = false;
    input_.Seek(range.begin);
    end_ = range.end;
    for (;;) {
      const uint8_t b = Byte();
      if (b >= 32 && b <= 246) {
        // One byte covers -107 to 107.
        Push(b - 139);
      } else if (b >= 247 && b <= 250) {
        // Two bytes cover 108 (247 0) to 1131 (250 255).
        Push((b - 247) * 256 + Byte() + 108);
      } else if (b >= 251 && b <= 254) {
        // The mirror image, from -108 (251 0) to -1131 (254 255).
        Push(-(b - 251) * 256 - Byte() - 108);
      } else if (b == kShortInt) {
        const uint16_t high = Byte();
        // The cast restores the sign: FF FE is -2.
        Push(static_cast<int16_t>(high << 8 | Byte()));
      } else if (b == 255) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
        // A 16.16 fixed-point number: 00 01 80 00 is 98304 / 65536 = 1.5.
        Push(static_cast<int32_t>(value) / 65536.0);
      } else if (Operator(b, depth)) {
        return;
      }
    }
  }

  // True when the charstring ends here.
  bool Operator(int op, int depth) {
    switch (op) {
      case kHStem:
      case kHStemHM:
        return Stems(false);
      case kVStem:
      case kVStemHM:
        return Stems(true);
      case kHintMask:
      case kCntrMask:
        return Mask(op == kCntrMask);
      case kRMoveTo:
      case kHMoveTo:
      case kVMoveTo:
        return MoveTo(op);
      case kRLineTo:
      case kHLineTo:
      case kVLineTo:
        Lines(op);
        return false;
      case kRRCurveTo:
      case kRCurveLine:
      case kRLineCurve:
      case kVVCurveTo:
      case kHHCurveTo:
      case kVHCurveTo:
      case kHVCurveTo:
        Curves(op);
        return false;
      case kCallSubr:
      case kCallGSubr:
        Call(op == kCallGSubr, depth);
        // False after a plain return, so reading goes on behind the call; true after an endchar,
        // which ends each enclosing Run in turn.
        return endchar_;
      case kReturn:
        return true;
      case kEndChar:
        return EndChar();
      case kEscape:
        return Escape(Byte());
      default:
        Fail(kFkType2InvalidOperator);
    }
  }

  bool Escape(int op) {
    switch (op) {
      case kDotSection:
        if (!(source_->options & kFkType2ExpandSeac) && callbacks_->stem) Generic(kFkOpDotSection);
        Clear();
        return false;
      case kThreeStemOff:
        three_stem_off_ = true;
        Generic(kFkOpThreeStemOff);
        return false;
      case kHFlex:
      case kFlex:
      case kHFlex1:
      case kFlex1:
        Flex(op);
        return false;
      default:
        Arithmetic(op);
        return false;
    }
  }

  void Arithmetic(int op) {
    switch (op) {
      case kAnd: {
        // The top of the stack is the second operand; it is popped first here and in the other
        // two-operand cases.
        const double b = Pop(), a = Pop();
        Push(a != 0 && b != 0);
        break;
      }
      case kOr: {
        const double b = Pop(), a = Pop();
        Push(a != 0 || b != 0);
        break;
      }
      case kNot:
        Push(Pop() == 0);
        break;
      case kAbs:
        Push(std::fabs(Pop()));
        break;
      case kAdd: {
        const double b = Pop(), a = Pop();
        Push(a + b);
        break;
      }
      case kSub: {
        const double b = Pop(), a = Pop();
        Push(a - b);
        break;
      }
      case kDiv: {
        const double b = Pop(), a = Pop();
        // Division by zero gives 0 and lets the glyph continue.
        Push(b != 0 ? a / b : 0);
        break;
      }
      case kMul: {
        const double b = Pop(), a = Pop();
        Push(a * b);
        break;
      }
      case kNeg:
        Push(-Pop());
        break;
      case kEq: {
        const double b = Pop(), a = Pop();
        Push(a == b);
        break;
      }
      case kDrop:
        Pop();
        break;
      case kPut: {
        const double i = Pop(), value = Pop();
        // The negated test rejects a NaN as well, before the index is converted.
        if (!(i >= 0 && i < kTransientSize)) Fail(kFkType2BoundsPut);
        transient_[static_cast<int>(i)] = value;
        break;
      }
      case kGet: {
        const double i = Pop();
        if (!(i >= 0 && i < kTransientSize)) Fail(kFkType2BoundsGet);
        Push(transient_[static_cast<int>(i)]);
        break;
      }
      case kIfElse: {
        const double v2 = Pop(), v1 = Pop(), s2 = Pop(), s1 = Pop();
        // The stack holds s1 s2 v1 v2 from the bottom; s1 is kept when v1 is not greater than v2.
        Push(v1 <= v2 ? s1 : s2);
        break;
      }
      case kRandom:
        // A fixed sequence, so that a glyph's outline never depends on what ran before.
        seed_ = seed_ * 1103515245 + 12345;
        // Adding 1 keeps the result above 0 and at most 1.
        Push(((seed_ >> 16) % 32768 + 1) / 32768.0);
        break;
      case kSqrt: {
        const double value = Pop();
        if (value < 0) Fail(kFkType2Sqrt);
        Push(std::sqrt(value));
        break;
      }
      case kDup: {
        const double value = Pop();
        Push(value);
        Push(value);
        break;
      }
      case kExch: {
        const double b = Pop(), a = Pop();
        Push(b);
        Push(a);
        break;
      }
      case kIndex: {
        double i = Pop();
        // A negative index copies the top element, as index 0 does.
        if (i < 0) i = 0;
        if (!(i < count_)) Fail(kFkType2BoundsIndex);
        Push(stack_[count_ - 1 - static_cast<int>(i)]);
        break;
      }
      case kRoll: {
        const double shift = Pop(), n = Pop();
        if (!(n >= 0 && n <= count_)) Fail(kFkType2BoundsRoll);
        const int span = static_cast<int>(n);
        // Leaves before the remainder below, which would divide by zero.
        if (span == 0) break;
        if (!(std::fabs(shift) < 1e9)) Fail(kFkType2BoundsRoll);
        // Reduces the shift to 0 up to span - 1: with three elements, -1 becomes 2.
        int j = static_cast<int>(static_cast<int64_t>(shift) % span);
        if (j < 0) j += span;
        double* first = stack_ + count_ - span;
        // A positive shift moves elements towards the top and wraps the topmost to the bottom: a b
        // c rolled by 1 gives c a b.
        std::rotate(first, first + (span - j), stack_ + count_);
        break;
      }
      default:
        Fail(kFkType2InvalidOperator);
    }
  }

  FkType2Source* source_;
  FkGlyphCallbacks* callbacks_;
  FkInput input_;
  int64_t end_ = 0;
  int64_t bytes_read_ = 0;
  double stack_[kStackSize] = {};
  int count_ = 0;
  int base_ = 0;  // 1 while the width is the first operand
  double transient_[kTransientSize] = {};
  double x_ = 0, y_ = 0;
  Stem stems_[kMaxStems] = {};
  int stem_count_ = 0;
  int mask_bytes_ = 0;
  int mask_state_ = kNoMask;
  uint8_t counter_mask_[kMaxMaskBytes] = {};
  double accent_x_ = 0, accent_y_ = 0;
  int seac_phase_ = kNoSeac;
  bool width_checked_ = false;
  bool width_delivered_ = false;
  bool stems_delivered_ = false;
  bool endchar_ = false;
  bool three_stem_off_ = false;
  uint32_t seed_ = 1;
};

// Indexed by error code, so the order must follow the codes' values.
const char* const kMessages[] = {
    "no error",
    "source stream error",
    "operand stack underflow",
    "operand stack overflow",
    "invalid operator",
    "invalid local subroutine call",
    "invalid global subroutine call",
    "stem hint overflow",
    "invalid hint/cntrmask operator",
    "invalid or missing seac component",
    "bounds check (put)",
    "bounds check (get)",
    "bounds check (index)",
    "bounds check (roll)",
    "domain error (sqrt)",
};

}  // namespace

int FkType2Parse(FkCharstringRange range, FkType2Source* source, FkGlyphCallbacks* callbacks) {
  try {
    // Built inside the try block because its constructor already attaches the input, whose
    // failures arrive as FkExit rather than Failure.
    Parser parser(source, callbacks);
    parser.Glyph(range);
    return kFkType2Ok;
  } catch (const Failure& failure) {
    return failure.code;
  } catch (const FkExit&) {
    return kFkType2StreamError;
  }
}

const char* FkType2ErrorString(int code) {
  if (code < 0 || code >= static_cast<int>(std::size(kMessages))) return "unknown error";
  return kMessages[code];
}

}  // namespace zolf
