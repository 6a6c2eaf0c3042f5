// The converters of paths, clips, text, images, containers and shadings.
#include "content/svg/converters.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "content/fonts/element_font.h"
#include "content/model/clip.h"
#include "content/model/containers.h"
#include "content/model/content.h"
#include "content/model/graphic_element.h"
#include "content/model/image.h"
#include "content/model/shading_element.h"
#include "content/model/text.h"
#include "content/model/text_item.h"
#include "content/svg/svg_content.h"
#include "content/svg/svg_output.h"
#include "cos/objects/object_services.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/content_images.h"
#include "zolf/cos.h"

namespace zolf::svg {

// Turns page elements into SVG markup in two passes. CreateConverter picks a converter by the
// object's type, BuildConverter calls its Step until that returns false, and Write then appends
// the markup to a string. Containers, text and clips build converters for what they hold and pass
// no frame or owner, so those take both from the parent and share its log, clip ids, image names
// and error mark. A clip's converter numbers its paths, and paths and containers cite such
// numbers. Building must come before Write, because segments, children, font families and image
// names are gathered in Step.
Converter::Converter(_t_PDEObject* object, const KSFixedRect* frame, Converter* parent,
                     _t_PDESVGContent* owner)
    : object_(object),
      parent_(parent),
      owner_(owner    ? owner
             : parent ? parent->owner_
                      : nullptr) {
  if (frame) {
    frame_ = *frame;
  } else if (parent) {
    frame_ = parent->frame_;
  } else {
    // With no frame and no parent, the object's own box becomes the frame, which children given no
    // frame then inherit.
    object->GetBBox(&frame_);
  }
}

void BuildConverter(Converter& converter) {
  // A Step that returns false ends the building, whether it finished, found nothing or met bad
  // data, so a failure has to be kept in the converter's members, as truncated_ is. Image and text
  // item converters do all their work in that one last call.
  while (converter.Step()) {
  }
}

namespace {

// Writes the clip's clipPath references as nested groups, all but the last; the last goes on the
// element's own start tag.
struct ClipUse {
  // Borrowed from the owner and read again in Write, so the list has to stay in place until then.
  const Vector<uint32_t>* ids = nullptr;

  bool Active() const { return ids && !ids->empty(); }
  void Open(std::string& out) const {
    if (!Active()) return;
    // Nested groups make the clips intersect. With ids 1, 2 and 3, two groups are opened for 1 and
    // 2, the element itself cites 3, and Close ends two groups.
    for (size_t i = 0; i + 1 < ids->size(); ++i) {
      AppendFormat(out, "<g style =\"clip-path: url(#0x%08X);\">\n", (*ids)[i]);
    }
  }
  // Call this only when Active holds; back() of an empty list is undefined.
  uint32_t Last() const { return ids->back(); }
  void Close(std::string& out) const {
    if (!Active()) return;
    for (size_t i = 0; i + 1 < ids->size(); ++i) out += "</g>\n";
  }
};

// Takes in what elements share: the box, the clip and whether to show the element at all. The
// container asks Shown before it calls a child's Write; the Write methods themselves do not test
// it.
class ElementConverter : public Converter {
 public:
  // with_clip is false for a path that is itself part of a clip, which is then written without
  // clip references and stays shown.
  ElementConverter(_t_PDEElement* element, const KSFixedRect* frame, Converter* parent,
                   _t_PDESVGContent* owner, bool with_clip = true)
      : Converter(element, frame, parent, owner), element_(element) {
    element->GetBBox(&bbox_);
    _t_PDEClip* clip = element->clip();
    if (with_clip && clip && clip->size() > 0) {
      // A clip that ClipVisible accepts is cited by its ids. For another the element gets no
      // references, and ClipMeetsFrame decides whether it is written at all.
      if (owner_->ClipVisible(clip, frame_)) {
        clip_.ids = &owner_->ClipIds(clip);
      } else {
        // Written without its clip, an element clipped away would show where the page has
        // nothing.
        shown_ = owner_->ClipMeetsFrame(clip);
      }
    }
  }

  bool Shown() const override { return shown_; }

 protected:
  _t_PDEElement* element_;
  KSFixedRect bbox_{};
  ClipUse clip_;
  bool shown_ = true;
};

class GraphicConverter : public ElementConverter {
 public:
  GraphicConverter(_t_PDEElement* element, const KSFixedRect* frame, Converter* parent,
                   _t_PDESVGContent* owner, bool with_clip = true)
      : ElementConverter(element, frame, parent, owner, with_clip) {
    const double* m = element->GetMatrix();
    for (int i = 0; i < 6; ++i) matrix_[i] = m ? m[i] : (i == 0 || i == 3 ? 1 : 0);
    element->GetGState(&gstate_, sizeof gstate_);
  }

  // The debug line of a graphic element that has none of its own: its kind, box and matrix.
  void LogCreation() const {
    Log& log = owner_->log();
    if (!log.IsOpen()) return;
    const KSFixedMatrix fixed{FloatToFixedSaturated(matrix_[0]), FloatToFixedSaturated(matrix_[1]),
                              FloatToFixedSaturated(matrix_[2]), FloatToFixedSaturated(matrix_[3]),
                              FloatToFixedSaturated(matrix_[4]), FloatToFixedSaturated(matrix_[5])};
    log.Comment("Creating %s BBox = %s Matrix = %s", element_->GetTypeName(),
                RectText(bbox_, 2).c_str(), MatrixText(fixed, 2).c_str());
  }

  // A point of the element's space in the frame, through the single-precision matrix.
  void TransformPoint(float x, float y, float& out_x, float& out_y) const {
    const float a = static_cast<float>(matrix_[0]), b = static_cast<float>(matrix_[1]);
    const float c = static_cast<float>(matrix_[2]), d = static_cast<float>(matrix_[3]);
    const float h = static_cast<float>(matrix_[4]), v = static_cast<float>(matrix_[5]);
    // Matrix first, then frame: with the matrix 2 0 0 2 10 20 the point (3, 4) becomes (16, 28)
    // before MapX and MapY place it.
    out_x = static_cast<float>(MapX(x * a + y * c + h));
    out_y = static_cast<float>(MapY(x * b + y * d + v));
  }

 protected:
  double matrix_[6] = {1, 0, 0, 1, 0, 0};
  PDEGraphicState gstate_{};
};

// --- Paths ---

enum class PathState {
  // The order must match the names in StateName, which indexes its table by these values. Write
  // puts out nothing for a path that ends in kInitial or kPositioned, as it has drawn nothing.
  kInitial,
  kPositioned,
  // Entered by any rectangle segment. From here and from kPolygon only another rectangle has a
  // transition, and that leads here.
  kRectangle,
  kPolygon,
  kPolyLine,
  kCurved,
  // A move after lines or curves leads here, and further moves, lines, curves and closes stay
  // here.
  kBroken,
  kClosed
};

// One operator with its operands; points holds up to three x, y pairs, and a rectangle uses the
// first four as x, y, width and height.
struct Segment {
  uint32_t op;
  float points[6];
};

// The names that the debug log gives states and segments; the rectangle state has none.
const char* StateName(PathState state) {
  static constexpr const char* kNames[] = {"Initial",  "Positioned", "Unknown",    "Polygon",
                                           "PolyLine", "CurvedPath", "BrokenPath", "ClosedPath"};
  return kNames[static_cast<size_t>(state)];
}

const char* SegmentName(uint32_t op) {
  switch (op) {
    case kPDEMoveTo:
      return "PDEMoveTo";
    case kPDELineTo:
      return "PDELineTo";
    case kPDERect:
      return "PDERect";
    case kPDEClosePath:
      return "PDEClosePath";
    default:
      return "PDECurveTo";
  }
}

// Splits the flat float data into segments, one a Step, while tracking a rough shape state. The
// state decides whether anything is written; the path data itself comes from the segments alone.
class PathConverter : public GraphicConverter {
 public:
  PathConverter(_t_PDEPath* path, const KSFixedRect* frame, Converter* parent,
                _t_PDESVGContent* owner, bool in_clip = false)
      : GraphicConverter(path, frame, parent, owner, !in_clip),
        data_(path->GetSegmentData()),
        paint_op_(path->paint_op()),
        in_clip_(in_clip) {
    stroke_ = ColorToRgb(gstate_.stroke, &owner_->log(), "PDEPath");
    fill_ = ColorToRgb(gstate_.fill, &owner_->log(), "PDEPath");
    if (owner_->log().IsOpen()) {
      owner_->log().Comment(
          "PDEPath FillSpec = %s   strokeSpec = %s LineWidth = %s Paint Opp = %s",
          ColorSpecText(gstate_.fill, 2).c_str(), ColorSpecText(gstate_.stroke, 2).c_str(),
          FixedText(gstate_.line_width, 2).c_str(), std::to_string(paint_op_).c_str());
      owner_->log().Comment("PDEPath RGB values : Fill Color = %s   Stroke Color = %s",
                            fill_.Text().c_str(), stroke_.Text().c_str());
    }
  }

  bool Step() override {
    if (at_ >= data_.size()) return false;
    const float item = data_[at_];
    const auto op = static_cast<uint32_t>(item);
    // An unknown operator ends the reading without marking the path as truncated, so the segments
    // before it are still written.
    if (!(item >= 0) || op >= kPDEPathLastType) return false;
    const size_t count = kPathOperandCount[op];
    // The operator needs all its operands in the data. If some are missing the whole path is given
    // up, because Write leaves a truncated path out.
    if (at_ + 1 + count > data_.size()) {
      truncated_ = true;
      at_ = data_.size();
      return false;
    }
    Segment segment{op, {}};
    for (size_t i = 0; i < count; ++i) segment.points[i] = data_[at_ + 1 + i];
    at_ += 1 + count;
    segments_.push_back(segment);
    LogSegment(segment);
    // Comes after the segment is stored: one that the state cannot take is still written with the
    // rest.
    UpdateState(op);
    return true;
  }

  void Write(std::string& out) override {
    // A path of lines with no move before them stays in kInitial and is left out too.
    if (truncated_ || state_ == PathState::kInitial || state_ == PathState::kPositioned) return;
    clip_.Open(out);
    out += "<path ";
    if (clip_.Active()) AppendFormat(out, "style =\"clip-path: url(#0x%08X);\"", clip_.Last());
    AppendDash(out);
    const bool fills = (paint_op_ & (kPDEFill | kPDEEoFill)) != 0;
    AppendFormat(out, " stroke=\"%s\" fill=\"%s\"",
                 paint_op_ & kPDEStroke ? stroke_.Text().c_str() : "none",
                 fills ? fill_.Text().c_str() : "none");
    // Inside a clipPath SVG takes the winding rule from clip-rule; fill-rule has no effect there.
    if (paint_op_ & kPDEEoFill)
      out += in_clip_ ? " clip-rule=\"evenodd\"" : " fill-rule=\"evenodd\"";
    AppendFormat(out, " stroke-width=\"%s\"", StrokeWidth().c_str());
    out += " d=\"";
    WriteData(out);
    out += "\"/>\n";
    clip_.Close(out);
  }

 private:
  // The state after the segment; none for a segment that the state cannot take.
  static std::optional<PathState> NextState(PathState from, uint32_t op) {
    using S = PathState;
    // A move, two lines and a close go through kPositioned and kPolyLine to kPolygon. With a curve
    // among them the state becomes kCurved and then kClosed, and a further move makes it kBroken.
    switch (op) {
      case kPDEMoveTo:
        if (from == S::kInitial) return S::kPositioned;
        if (from == S::kPolyLine || from == S::kCurved || from == S::kBroken ||
            from == S::kClosed) {
          return S::kBroken;
        }
        break;
      case kPDELineTo:
        if (from == S::kPositioned || from == S::kPolyLine) return S::kPolyLine;
        if (from == S::kCurved || from == S::kBroken) return from;
        break;
      case kPDECurveTo:
      case kPDECurveToV:
      case kPDECurveToY:
        if (from == S::kPositioned || from == S::kPolyLine || from == S::kCurved) return S::kCurved;
        if (from == S::kBroken) return from;
        break;
      case kPDEClosePath:
        if (from == S::kPolyLine) return S::kPolygon;
        if (from == S::kCurved) return S::kClosed;
        if (from == S::kBroken) return from;
        break;
      case kPDERect:
        return S::kRectangle;
      default:
        break;
    }
    return std::nullopt;
  }

  void UpdateState(uint32_t op) {
    // Without a transition the state stays as it was and an open log gets a line; no segment is
    // dropped and no error is set.
    if (const std::optional<PathState> next = NextState(state_, op)) {
      state_ = *next;
      return;
    }
    Log& log = owner_->log();
    if (!log.IsOpen()) return;
    if (op == kPDEClosePath) {
      log.Comment("Can't update path state %s with a %s", StateName(state_), SegmentName(op));
    } else {
      log.Comment("ERROR : Can't update path state %s with a %s", StateName(state_),
                  SegmentName(op));
    }
  }

  void LogSegment(const Segment& s) const {
    Log& log = owner_->log();
    if (!log.IsOpen()) return;
    const float* p = s.points;
    switch (s.op) {
      case kPDEMoveTo:
      case kPDELineTo:
        log.Comment("%s %g %g", SegmentName(s.op), p[0], p[1]);
        break;
      case kPDECurveTo:
        log.Comment("PDECurveTo %g %g %g %g %g %g", p[0], p[1], p[2], p[3], p[4], p[5]);
        break;
      case kPDECurveToV:
      case kPDECurveToY:
        log.Comment("PDECurveTo %g %g %g %g", p[0], p[1], p[2], p[3]);
        break;
      case kPDERect:
        log.Comment("PDERect %g %g %g %g", p[0], p[1], p[2], p[3]);
        break;
      case kPDEClosePath:
        log.Comment("PDEClosePath");
        break;
      default:
        break;
    }
  }

  // The line width times the matrix's scale, √|ad − bc|, so that rotation keeps the width.
  std::string StrokeWidth() const {
    // A quarter turn, 0 1 -1 0, gives 1; the matrix 2 0 0 2 gives 2, so a width of 1.5 becomes 3.
    const double scale = std::sqrt(std::fabs(matrix_[0] * matrix_[3] - matrix_[1] * matrix_[2]));
    const KSFixed width = KSFixedMul(gstate_.line_width, KSDoubleToFixed(scale));
    // PDF draws width 0 as the thinnest line, whereas SVG draws nothing for it. Widths that the
    // scaling brings down to 0 end here as well.
    if (width == 0) return "0.25pt";
    std::string text = FixedText(width, 6);
    // A negative width is an error in SVG, so the sign is dropped.
    if (!text.empty() && text[0] == '-') text.erase(0, 1);
    return text;
  }

  void AppendDash(std::string& out) const {
    const PDEDash& dash = gstate_.dash;
    // Eleven lengths at most are read, whatever the count says; a count of 0 or less leaves the
    // line solid.
    const int32_t count = std::min<int32_t>(dash.count, 11);
    if (count <= 0) return;
    if (dash.phase != 0) {
      AppendFormat(out, " stroke-dashoffset=\"%.1f\"", KSFixedToDouble(dash.phase));
    }
    out += " stroke-dasharray=\"";
    for (int32_t i = 0; i < count; ++i) {
      AppendFormat(out, i ? " ,%.1f" : "%.1f", KSFixedToDouble(dash.lengths[i]));
    }
    out += "\"";
  }

  void WriteData(std::string& out) const {
    float cx = 0, cy = 0, sx = 0, sy = 0;  // the current point and the subpath's start, mapped
    for (const Segment& s : segments_) {
      const float* p = s.points;
      float x[3], y[3];
      switch (s.op) {
        case kPDEMoveTo:
          TransformPoint(p[0], p[1], x[0], y[0]);
          AppendFormat(out, "M %g %g ", x[0], y[0]);
          cx = sx = x[0], cy = sy = y[0];
          break;
        case kPDELineTo:
          TransformPoint(p[0], p[1], x[0], y[0]);
          AppendFormat(out, "L %g %g ", x[0], y[0]);
          cx = x[0], cy = y[0];
          break;
        case kPDECurveTo:
          for (int i = 0; i < 3; ++i) TransformPoint(p[2 * i], p[2 * i + 1], x[i], y[i]);
          AppendFormat(out, "C %g %g %g  %g %g %g", x[0], y[0], x[1], y[1], x[2], y[2]);
          cx = x[2], cy = y[2];
          break;
        case kPDECurveToV:
          // The first control point is the current point.
          TransformPoint(p[0], p[1], x[0], y[0]);
          TransformPoint(p[2], p[3], x[1], y[1]);
          // SVG's C wants both control points, so the current point, already mapped, is written
          // out as the first. This is why the cases that move the pen have to update cx and cy.
          AppendFormat(out, "C %s %s %s", FloatPointText(cx, cy, 2).c_str(),
                       FloatPointText(x[0], y[0], 2).c_str(),
                       FloatPointText(x[1], y[1], 2).c_str());
          cx = x[1], cy = y[1];
          break;
        case kPDECurveToY:
          // The end point doubles as the second control point and is written twice.
          TransformPoint(p[0], p[1], x[0], y[0]);
          TransformPoint(p[2], p[3], x[1], y[1]);
          AppendFormat(out, "C %s %s %s", FloatPointText(x[0], y[0], 2).c_str(),
                       FloatPointText(x[1], y[1], 2).c_str(),
                       FloatPointText(x[1], y[1], 2).c_str());
          cx = x[1], cy = y[1];
          break;
        case kPDERect: {
          // All four corners are mapped, since a rotated or skewed rectangle no longer has upright
          // sides; a path of lines can show it.
          const float corners[4][2] = {
              {p[0], p[1]}, {p[0] + p[2], p[1]}, {p[0] + p[2], p[1] + p[3]}, {p[0], p[1] + p[3]}};
          float mx[4], my[4];
          for (int i = 0; i < 4; ++i) TransformPoint(corners[i][0], corners[i][1], mx[i], my[i]);
          AppendFormat(out, "M %g,%g L %g,%g L %g,%g L %g,%g z ", mx[0], my[0], mx[1], my[1], mx[2],
                       my[2], mx[3], my[3]);
          cx = sx = mx[0], cy = sy = my[0];
          break;
        }
        case kPDEClosePath:
          out += "Z";
          // A V curve that follows a close takes its first control point from here.
          cx = sx, cy = sy;
          break;
        default:
          break;
      }
    }
  }

  std::span<const float> data_;
  size_t at_ = 0;
  uint32_t paint_op_;
  bool in_clip_;
  bool truncated_ = false;
  Rgb stroke_, fill_;
  PathState state_ = PathState::kInitial;
  Vector<Segment> segments_;
};

// --- Containers ---

class ContainerConverter : public ElementConverter {
 public:
  ContainerConverter(_t_PDEContainer* container, const KSFixedRect* frame, Converter* parent,
                     _t_PDESVGContent* owner)
      : ElementConverter(container, frame, parent, owner), content_(container->GetContent()) {
    count_ = content_ ? content_->size() : 0;
    if (owner_->log().IsOpen()) {
      owner_->log().Comment("PDEContainer with %i elements", count_);
      if (!clip_.Active())
        owner_->log().Comment("This %s has an invalid clip path", "PDEContainer");
    }
  }

  bool Step() override {
    if (next_ >= count_) return false;
    _t_PDEElement* element = content_->Get(next_++);
    if (element) {
      // Lives until the child is built. Building recurses through nested containers, so each level
      // on the stack holds one of these.
      const ContentDepth depth;
      std::unique_ptr<Converter> child = CreateConverter(element, nullptr, this, nullptr);
      BuildConverter(*child);
      children_.push_back(std::move(child));
    }
    return true;
  }

  void Write(std::string& out) override {
    clip_.Open(out);
    if (clip_.Active()) {
      AppendFormat(out, "<g style =\"clip-path: url(#0x%08X);\">\n", clip_.Last());
    } else {
      out += "<g>\n";
    }
    // A failure inside ends the group early, and the document still closes it.
    size_t mark = out.size();
    const KSErrorCode failure = Try([&] {
      for (const std::unique_ptr<Converter>& child : children_) {
        // Set before each child, so that a failure costs the failing child and those after it,
        // while finished siblings stay.
        mark = out.size();
        if (child->Shown()) child->Write(out);
      }
    });
    if (failure != kNoError) {
      out.resize(mark);  // what the failing child began
      owner_->log().Comment("OOPS !");
      // The failure goes no further: an outer container carries on with its next child, and the
      // owner's error mark records it.
      owner_->SetError();
    }
    out += "</g>\n";
    clip_.Close(out);
  }

 private:
  // Keeps the content alive, as the children hold bare pointers to its elements.
  Ref<_t_PDEContent> content_;
  int32_t count_ = 0;
  int32_t next_ = 0;
  Vector<std::unique_ptr<Converter>> children_;
};

// --- Text ---

class TextItemConverter : public Converter {
 public:
  TextItemConverter(_t_PDETextItem* item, Converter* parent)
      : Converter(item, nullptr, parent, nullptr), item_(item) {
    const std::span<const uint8_t> bytes = item->text();
    text_.assign(bytes.begin(), bytes.end());
    bool replaced = false;
    for (char& c : text_) {
      const auto byte = static_cast<uint8_t>(c);
      // Each replaced byte becomes exactly one space, so an index in text_ still matches the byte
      // offsets that the item reports in Write.
      if (byte == '&' || byte >= 128) {
        c = ' ';
        replaced = true;
      }
    }
    if (replaced && owner_->log().IsOpen()) {
      std::string note = "<!-- Unescaped text ";
      for (const uint8_t byte : bytes) {
        if (byte == '&') {
          note += "&amp; ";
        } else {
          AppendFormat(note, "0x%02x ", byte);
        }
      }
      note += "-->\n";
      owner_->log().Write(note);
    }
    const PDETextState& state = item->text_state();
    KSDoubleMatrix m{};
    item->GetPlacement(&m, nullptr, nullptr, nullptr);
    // The size along the line: the matrix's a alone gives turned text no size and mirrored
    // text a negative one, which SVG refuses.
    font_size_ = KSFixedMul(state.font_size, KSDoubleToFixed(std::hypot(m.a, m.b)));
    if (item->gstate()) fill_ = ColorToRgb(item->gstate()->state().fill, &owner_->log(), "PDEText");
  }

  bool Step() override {
    _t_PDEObject* font = item_->font();
    if (font && font->GetType() == kPDEFont) {
      const std::string_view base = AtomName(static_cast<_t_PDEFont*>(font)->base_font());
      const std::string_view name = base.substr(0, std::min<size_t>(base.size(), 128));
      // A subset tag ends at the plus sign and the style starts at the last hyphen, so
      // ABCDEF+Serif-Bold gives Serif.
      const size_t plus = name.find('+');
      const size_t start = plus == std::string_view::npos ? 0 : plus + 1;
      size_t end = name.rfind('-');
      // A hyphen in front of the plus sign does not count: A-B+Serif gives Serif.
      if (end == std::string_view::npos || end < start) end = name.size();
      family_ = std::string(name.substr(start, end - start));
    }
    if (owner_->log().IsOpen()) {
      const PDETextState& state = item_->text_state();
      owner_->log().Comment(
          "PDETextItem Base Font = %s size = %s hScale = %s font-size = %s text = (%s)",
          font && font->GetType() == kPDEFont
              ? std::string(AtomName(static_cast<_t_PDEFont*>(font)->base_font())).c_str()
              : "",
          FixedText(state.font_size, 2).c_str(), FixedText(state.h_scale, 2).c_str(),
          FixedText(font_size_, 2).c_str(), text_.c_str());
    }
    return false;
  }

  void Write(std::string& out) override {
    size_t first = 0;
    // One leading space is dropped, which may also be a replaced byte; text of just that space
    // then writes nothing.
    if (!text_.empty() && text_[0] == ' ') first = 1;
    // A byte that XML cannot carry is left out with its position.
    const auto carried = [&](size_t i) {
      const auto c = static_cast<uint8_t>(text_[i]);
      return c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
    };
    // Like a run of one space, a run of nothing XML can carry writes no element.
    size_t shown = first;
    while (shown < text_.size() && !carried(shown)) ++shown;
    if (shown >= text_.size()) return;
    // Each byte at the origin of the character it belongs to: one a byte for single-byte fonts.
    Vector<KSFixedPoint> origins(text_.size(), KSFixedPoint{0, 0});
    const int32_t chars = item_->GetNumChars();
    for (int32_t c = 0; c < chars; ++c) {
      int32_t length = 0;
      const int32_t offset = item_->GetByteOffset(c, &length);
      const KSDoubleMatrix m = item_->GetMatrixAt(c);
      const KSFixedPoint origin{KSDoubleToFixed(m.h), KSDoubleToFixed(m.v)};
      // Both ends are held inside text_, whatever offsets the item gives. A two-byte character at
      // offset 4 puts its origin on bytes 4 and 5.
      for (int32_t b = std::max(offset, 0); b < offset + length && b < text_len(); ++b) {
        origins[static_cast<size_t>(b)] = origin;
      }
    }
    out += "<text style =\"font-size:" + FixedText(font_size_, 0) + "; font-family:";
    AppendEscaped(out, family_);
    out += "; fill: " + fill_.Text() + "\" y = \"";
    // SVG pairs the nth y and the nth x with the nth character, so this loop and the one for x
    // must start at the same byte and skip the same ones.
    for (size_t i = first; i < text_.size(); ++i) {
      if (carried(i)) out += FixedText(MapFixedY(origins[i].v), 4) + " ";
    }
    out += "\" x = \"";
    for (size_t i = first; i < text_.size(); ++i) {
      if (carried(i)) out += FixedText(MapFixedX(origins[i].h), 4) + " ";
    }
    out += "\">";
    AppendEscaped(out, std::string_view(text_).substr(first));
    out += "</text>\n";
  }

 private:
  int32_t text_len() const { return static_cast<int32_t>(text_.size()); }

  _t_PDETextItem* item_;
  std::string text_;
  std::string family_;
  KSFixed font_size_ = 0;
  Rgb fill_;
};

class TextConverter : public ElementConverter {
 public:
  TextConverter(_t_PDEText* text, const KSFixedRect* frame, Converter* parent,
                _t_PDESVGContent* owner)
      : ElementConverter(text, frame, parent, owner), text_(text), count_(text->num_runs()) {
    if (owner_->log().IsOpen()) {
      owner_->log().Comment("PDEText Number of Text Runs = %d FrameRect = %s", count_,
                            RectText(frame_, 2).c_str());
    }
  }

  bool Step() override {
    if (next_ >= count_) return false;
    _t_PDETextItem& item = text_->Run(next_++);
    auto run = std::make_unique<TextItemConverter>(&item, this);
    BuildConverter(*run);
    runs_.push_back(std::move(run));
    // The last run's text matrix and where in its text space it starts, for the debug log.
    KSDoubleMatrix matrix{};
    KSDoublePoint delta{}, advance{}, adjust{};
    item.GetPlacement(&matrix, &delta, &advance, &adjust);
    run_matrix_ = {FloatToFixedSaturated(matrix.a), FloatToFixedSaturated(matrix.b),
                   FloatToFixedSaturated(matrix.c), FloatToFixedSaturated(matrix.d),
                   FloatToFixedSaturated(matrix.h), FloatToFixedSaturated(matrix.v)};
    run_origin_ = {FloatToFixedSaturated(delta.h + advance.h + adjust.h),
                   FloatToFixedSaturated(delta.v + advance.v + adjust.v)};
    return true;
  }

  void Write(std::string& out) override {
    if (owner_->log().IsOpen() && !runs_.empty()) {
      const KSFixedPoint at = MapRunPoint(run_origin_);
      owner_->log().Comment("<text x = \"%s\" y = \"%s\">", FixedText(at.h, 2).c_str(),
                            FixedText(at.v, 2).c_str());
    }
    for (const std::unique_ptr<TextItemConverter>& run : runs_) run->Write(out);
  }

 private:
  // A point of the last run's text space in the frame.
  KSFixedPoint MapRunPoint(KSFixedPoint point) const {
    KSFixedPoint page{};
    KSFixedMatrixTransform(&page, &run_matrix_, &point);
    return {MapFixedX(page.h), MapFixedY(page.v)};
  }

  _t_PDEText* text_;
  int32_t count_;
  int32_t next_ = 0;
  Vector<std::unique_ptr<TextItemConverter>> runs_;
  KSFixedMatrix run_matrix_{kKSFixedOne, 0, 0, kKSFixedOne, 0, 0};
  KSFixedPoint run_origin_{};
};

// --- Images and shadings ---

class ImageConverter : public GraphicConverter {
 public:
  ImageConverter(_t_PDEImage* image, const KSFixedRect* frame, Converter* parent,
                 _t_PDESVGContent* owner)
      : GraphicConverter(image, frame, parent, owner), image_(image) {
    LogCreation();
  }

  // Finds the image's Cos object and registers a name for it with the owner; Write looks the name
  // up by the same object. Everything happens in one call.
  bool Step() override {
    if (!image_->is_xobject()) {
      owner_->log().Comment("EXCEPTION: There is NO Cos Object for this image");
      return false;
    }
    cos_ = image_->GetCosObjValue();
    if (!CosObjIsIndirect(cos_)) {
      owner_->log().Comment("EXCEPTION: Cos Object for this image is NOT INDIRECT");
      cos_ = kCosNullObj;
      return false;
    }
    KSAtom filter = atoms::Unknown;
    const CosValue filters = CosDict(cos_).Get(atoms::Filter);
    // Of a chain of filters the first one counts; with none at all the filter passed on is
    // Unknown.
    const CosValue first = filters.IsArray() ? CosArray(filters).Get(0) : filters;
    if (const auto name = first.AsName()) filter = *name;
    owner_->RegisterImageName(cos_, filter);
    if (owner_->log().IsOpen()) {
      const PDEImageAttrs& attrs = image_->attrs();
      const FileObjNumAndGen id = CosObjGetIDAndGeneration(cos_);
      owner_->log().Comment("Cos Object for this image is %u %u  width = %i height = %i", id.number,
                            unsigned{id.generation}, attrs.width, attrs.height);
      owner_->log().Comment(
          "Type = %s %s ", image_->GetTypeName(),
          PDEImageHasSMask(reinterpret_cast<PDEImage>(image_)) ? "Has Soft Mask:" : "");
    }
    return false;
  }

  void Write(std::string& out) override {
    const auto round = [](int64_t fixed) {
      // From 16.16 to whole units, halves away from zero: 98304 is 1.5 and gives 2.
      return static_cast<int>(std::llround(fixed / 65536.0));
    };
    // Subtracted in 64 bits, because the sides of a box may lie further apart than a 32-bit number
    // holds.
    const int width = round(int64_t{bbox_.right} - bbox_.left);
    const int height = round(int64_t{bbox_.top} - bbox_.bottom);
    const int x = round(MapFixedX(bbox_.left));
    // SVG places a box by its upper left corner, hence top and not bottom.
    const int y = round(MapFixedY(bbox_.top));
    AppendFormat(out,
                 "<rect x = \"%i\" y = \"%i\" width = \"%i\" height = \"%i\" style = "
                 "\"fill:none;stroke: red;\"/>\n",
                 x, y, width, height);
    // The outline above goes out for every image written; the image reference needs a registered
    // name.
    const std::string* name = CosObjIsIndirect(cos_) ? owner_->GetImageName(cos_) : nullptr;
    if (!name) return;  // no file stands for an image of no object of its own
    out += "<image xlink:href=\"";
    AppendEscaped(out, *name);
    AppendFormat(out, "\" x=\"%i\" y=\"%i\" height=\"%i\" width=\"%i\"/>\n", x, y, height, width);
  }

 private:
  _t_PDEImage* image_;
  CosObj cos_ = kCosNullObj;
};

class ShadingConverter : public GraphicConverter {
 public:
  ShadingConverter(_t_PDEElement* shading, const KSFixedRect* frame, Converter* parent,
                   _t_PDESVGContent* owner)
      : GraphicConverter(shading, frame, parent, owner) {
    LogCreation();
  }

  void Write(std::string&) override {
    // Nothing is written to the output, but the error mark records that the drawing lacks
    // something.
    owner_->log().Comment("ERROR Currently unable to handle shading");
    owner_->SetError();
  }
};

const char* UnconvertedName(PDEType type) {
  switch (type) {
    case kPDEContent:
      return "PDEContent";
    case kPDEForm:
      return "PDEForm";
    case kPDEFont:
      return "PDEFont";
    case kPDEColorSpace:
      return "PDEColorSpace";
    case kPDEExtGState:
      return "PDEExtGState";
    case kPDEPlace:
      return "PDEPlace";
    case kPDSysFont:
      return "PDSysFont";
    case kPDEPattern:
      return "PDEPattern";
    case kPDEDeviceNColors:
      return "PDEDeviceNColors";
    case kPDEGroup:
      return "PDEGroup";
    default:
      return "UNKNOWN PDE TYPE";
  }
}

}  // namespace

// Chooses by GetType, on which the casts below rely. The result is never null: a type without a
// converter of its own gets a plain one and a line in the log.
std::unique_ptr<Converter> CreateConverter(_t_PDEObject* object, const KSFixedRect* frame,
                                           Converter* parent, _t_PDESVGContent* owner) {
  switch (object->GetType()) {
    case kPDEText:
      return std::make_unique<TextConverter>(static_cast<_t_PDEText*>(object), frame, parent,
                                             owner);
    case kPDEPath:
      return std::make_unique<PathConverter>(static_cast<_t_PDEPath*>(object), frame, parent,
                                             owner);
    case kPDEImage:
      return std::make_unique<ImageConverter>(static_cast<_t_PDEImage*>(object), frame, parent,
                                              owner);
    case kPDEContainer:
      return std::make_unique<ContainerConverter>(static_cast<_t_PDEContainer*>(object), frame,
                                                  parent, owner);
    case kPDEShading:
      return std::make_unique<ShadingConverter>(static_cast<_t_PDEElement*>(object), frame, parent,
                                                owner);
    default: {
      auto plain = std::make_unique<Converter>(object, frame, parent, owner);
      plain->owner().log().Comment("We just encountered a %s SO DEAL WITH IT",
                                   UnconvertedName(object->GetType()));
      return plain;
    }
  }
}

// --- Clips ---

namespace {

// A path of one rectangle and nothing else.
bool IsSingleRect(std::span<const float> data) {
  // The exact length rules out empty data before the first item is read, and any segment after the
  // rectangle.
  return data.size() == 1 + kPathOperandCount[kPDERect] &&
         static_cast<uint32_t>(data[0]) == kPDERect;
}

}  // namespace

// The id is drawn here, before it is known whether the clip has any path; the first path takes it
// over in Step.
ClipConverter::ClipConverter(_t_PDEClip* clip, const KSFixedRect& frame, _t_PDESVGContent* owner)
    : Converter(clip, &frame, nullptr, owner), clip_(clip), id_(owner_->NextClipId()) {
  Log& log = owner_->log();
  if (log.IsOpen()) log.Comment("Creating %s with id = 0x%08X", "PDEClip", id_);
}

ClipConverter::~ClipConverter() = default;

// Goes through the clip's elements in one call. An element that meets the frame sets visible_, and
// a path also becomes a clipPath of its own. Other kinds of element affect visibility alone.
bool ClipConverter::Step() {
  Log& log = owner_->log();
  const uint32_t id = id_;
  if (log.IsOpen()) log.Comment("vvvv Clipping Elements for id = 0x%08X vvvv", id);
  clip_->FlattenedEnum([&](_t_PDEElement* element) {
    bool hit = true;  // an element without an exact test counts as meeting the frame
    // A test that throws leaves hit at true, which keeps content rather than hiding it on a
    // failure.
    Try([&] { hit = element->IsAtRect(frame_); });
    visible_ |= hit;
    if (log.IsOpen()) {
      if (hit) {
        log.Comment("**** HIT TEST TRUE  for id = 0x%08X ****", id);
      } else {
        log.Comment("**** HIT TEST FALSE for id = 0x%08X ****", id);
      }
    }
    if (element->GetType() == kPDEPath) {
      auto* path_element = static_cast<_t_PDEPath*>(element);
      const std::span<const float> data = path_element->GetSegmentData();
      if (log.IsOpen() && IsSingleRect(data)) {
        log.Comment("Clip Rect %s %s", FloatPointText(data[1], data[2], 2).c_str(),
                    FloatPointText(data[1] + data[3], data[2] + data[4], 2).c_str());
      }
      // The last argument marks a path in a clip: it cites no clip of its own and uses clip-rule.
      // This converter as parent supplies frame and owner.
      auto path = std::make_unique<PathConverter>(path_element, nullptr, this, nullptr, true);
      BuildConverter(*path);
      children_.push_back(std::move(path));
      // Kept in step with children_, which Write pairs by index. The first path reuses the id from
      // construction, the rest draw new ones.
      ids_.push_back(ids_.empty() ? id_ : owner_->NextClipId());
    }
    return true;
  });
  if (log.IsOpen()) log.Comment("^^^^ Clipping Elements for id = 0x%08X ^^^^", id);
  return false;
}

void ClipConverter::Write(std::string& out) {
  for (size_t i = 0; i < children_.size(); ++i) {
    AppendFormat(out, "<clipPath id=\"0x%08X\">\n", ids_[i]);
    // A path that writes nothing leaves an empty clipPath, which in SVG hides whatever cites it.
    children_[i]->Write(out);
    out += "</clipPath>\n";
  }
}

}  // namespace zolf::svg
