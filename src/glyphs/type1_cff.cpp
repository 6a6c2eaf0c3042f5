/*
 * Rewrites a Type 1 font as a CFF program by feeding the writer one glyph at a time and then the
 * font-wide values. WriteType1AsCFF drives it: Type1Steps runs a glyph's own charstring into a
 * list of steps, which Deliver passes to the writer's callbacks; where the run fails, Draw sends
 * the plain outline, without stems. The steps are buffered because a charstring can fail halfway,
 * when the writer must not yet have part of the glyph. The writer's calls are nested: set, font,
 * glyphs, end of font, end of set, and then the output is read.
 */
#include "glyphs/type1_cff.h"

#include <cmath>
#include <deque>
#include <initializer_list>
#include <memory>

#include "fontkit/cff_writer.h"
#include "fontkit/memory_streams.h"
#include "runtime/containers.h"

namespace zolf {
namespace {

struct WriterFree {
  void operator()(FkCffWriter* writer) const { FkCffWriteFree(writer); }
};

template <int N>
void CopyValues(FkValues<float, N>& out, const Vector<float>& values) {
  out.count = static_cast<int32_t>(std::min<size_t>(values.size(), N));
  for (int32_t i = 0; i < out.count; ++i) out.values[i] = values[static_cast<size_t>(i)];
}

// The result points into `text`, so the String has to stay alive and unchanged until the writer
// has used it.
FkString Text(const String& text) { return {text.empty() ? nullptr : text.c_str(), kFkNoSid}; }

void Draw(FkGlyphCallbacks* glyphs, const GlyphOutline& outline) {
  outline.Walk([&](OutlineVerb verb, std::span<const KSFloatPoint> points) {
    switch (verb) {
      case OutlineVerb::kMove:
        glyphs->move(glyphs, points[0].x, points[0].y);
        break;
      case OutlineVerb::kLine:
        glyphs->line(glyphs, points[0].x, points[0].y);
        break;
      case OutlineVerb::kCurve:
        glyphs->curve(glyphs, points[0].x, points[0].y, points[1].x, points[1].y, points[2].x,
                      points[2].y);
        break;
      case OutlineVerb::kClose:
        break;  // Type 2 contours close themselves.
    }
  });
}

// What a Type 1 charstring draws and hints, in its order, for the writer: absolute coordinates in
// font units, and the stems with a new hint set wherever the program substitutes its hints.
struct Step {
  enum Kind : uint8_t { kMove, kLine, kCurve, kStem } kind;
  uint32_t flags = 0;  // of a stem
  // A move or line uses the first two, a curve all six (two control points, then the end). A stem
  // holds its two edges, not a position and a width.
  float values[6] = {};
};

// Runs a charstring (Type 1 Font Format, chapter 6). Fails, with the steps left partial,
// where the program needs what only the font library's interpreter gives: an accented
// composite, a blend of masters, or a damaged charstring.
class Type1Steps {
 public:
  explicit Type1Steps(const Face& face) : face_(face) {}

  // One object serves many glyphs, so all state is reset first; the clear also gives steps_, moved
  // out by an earlier run, a known content. The charstring has to reach endchar: one that just
  // runs out of bytes fails.
  std::optional<Vector<Step>> Run(GlyphID glyph) {
    steps_.clear();
    stack_.clear();
    others_.clear();
    flex_.clear();
    x_ = y_ = side_x_ = side_y_ = 0;
    in_flex_ = new_set_ = ended_ = false;
    const std::optional<Bytes> charstring = face_.Type1CharString(glyph);
    if (!charstring || !Execute(*charstring, 0) || !ended_) return std::nullopt;
    return std::move(steps_);
  }

 private:
  static constexpr size_t kMostOperands = 48;
  // The charstring itself is at depth 0, so ten nested subroutines run and an eleventh fails. This
  // also ends a subroutine that calls itself.
  static constexpr int kMostDepth = 10;

  bool Push(float value) {
    if (stack_.size() >= kMostOperands) return false;
    stack_.push_back(value);
    return true;
  }
  bool Has(size_t count) const { return stack_.size() >= count; }
  // Whether an operand can be read as a number of a subroutine or of operands.
  static bool Small(float value) { return std::fabs(value) < 65536; }
  float At(size_t i) const { return stack_[i]; }

  void Add(Step::Kind kind, std::initializer_list<float> values, uint32_t flags = 0) {
    Step& step = steps_.emplace_back();
    step.kind = kind;
    step.flags = flags;
    std::copy(values.begin(), values.end(), step.values);
  }
  // Moves inside a flex start no contour: they only mark points, which OtherSubroutine later turns
  // into two curves.
  void MoveBy(float dx, float dy) {
    x_ += dx;
    y_ += dy;
    if (in_flex_) {
      flex_.push_back({x_, y_});
    } else {
      Add(Step::kMove, {x_, y_});
    }
  }
  void LineBy(float dx, float dy) {
    x_ += dx;
    y_ += dy;
    Add(Step::kLine, {x_, y_});
  }
  void CurveBy(float dx1, float dy1, float dx2, float dy2, float dx3, float dy3) {
    const float x1 = x_ + dx1, y1 = y_ + dy1;
    const float x2 = x1 + dx2, y2 = y1 + dy2;
    x_ = x2 + dx3;
    y_ = y2 + dy3;
    Add(Step::kCurve, {x1, y1, x2, y2, x_, y_});
  }
  // Stem operands are relative to the side bearing point, while the writer gets absolute edges:
  // with a left bearing of 50, a vertical stem 30 80 becomes 80 to 160. The flag for a new hint
  // set goes on the first stem after a substitution and is then cleared, so the stems that follow
  // join that set.
  void Stem(bool vertical, float at, float width) {
    const float origin = vertical ? side_x_ : side_y_;
    uint32_t flags = vertical ? kFkStemVertical : 0;
    if (new_set_) flags |= kFkStemNewHintSet;
    new_set_ = false;
    Add(Step::kStem, {origin + at, origin + at + width}, flags);
  }

  // The top of the stack is the subroutine's number, below it the count of arguments, below that
  // the arguments. No PostScript is run: the effects of the known numbers are imitated, and what
  // the program pops afterwards is left in others_.
  bool OtherSubroutine() {
    if (!Has(2) || !Small(stack_.back()) || !Small(stack_[stack_.size() - 2])) return false;
    const auto number = static_cast<int32_t>(stack_.back());
    const auto count = static_cast<int32_t>(stack_[stack_.size() - 2]);
    stack_.resize(stack_.size() - 2);
    if (count < 0 || !Has(static_cast<size_t>(count))) return false;
    const Vector<float> arguments(stack_.end() - count, stack_.end());
    stack_.resize(stack_.size() - static_cast<size_t>(count));
    switch (number) {
      case 0: {  // the end of a flex: the reference point and two curves
        if (!in_flex_ || flex_.size() != 7 || count != 3) return false;
        in_flex_ = false;
        // Point 0 is the reference point and is skipped; points 1 to 3 form the first curve and 4
        // to 6 the second.
        for (size_t i = 1; i < 7; i += 3) {
          Add(Step::kCurve, {flex_[i].x, flex_[i].y, flex_[i + 1].x, flex_[i + 1].y, flex_[i + 2].x,
                             flex_[i + 2].y});
        }
        x_ = flex_[6].x;
        y_ = flex_[6].y;
        // The pops take from the back, so x is pushed first and y lands on top, as setcurrentpoint
        // reads them.
        others_ = {y_, x_};  // "pop pop setcurrentpoint"
        return true;
      }
      case 1:  // the start of a flex
        in_flex_ = true;
        flex_.clear();
        return true;
      case 2:  // a flex point, which the move before it gave
        return in_flex_;
      case 3:  // hint substitution: the subroutine that "pop callsubr" calls holds the new hints
        if (count != 1) return false;
        // Only noted here; the next Stem carries it. The argument, a subroutine number, goes back
        // through pop to callsubr, which runs the stems of the new set.
        new_set_ = true;
        others_ = {arguments[0]};
        return true;
      default:
        // Counter control (12, 13) leaves the outline alone; a blend of masters does not.
        if (number >= 14 && number <= 18) return false;
        // Reversed, so that pops return the arguments in their first order: 5 6 7 is kept as 7 6
        // 5, and three pops push 5, 6, 7.
        others_.assign(arguments.rbegin(), arguments.rend());
        return true;
    }
  }

  // Operators that break out of the switch use up their operands, so the stack is cleared. Those
  // that return true leave it, because div, pop and callothersubr produce or keep operands for the
  // next operator.
  bool Escape(uint8_t op) {
    switch (op) {
      case 0:  // dotsection
        break;
      case 1:  // vstem3
      case 2:  // hstem3
        if (!Has(6)) return false;
        for (size_t i = 0; i < 6; i += 2) Stem(op == 1, At(i), At(i + 1));
        break;
      case 6:  // seac
        return false;
      case 7:  // sbw
        if (!Has(4)) return false;
        // The pen starts at the side bearing point. The advance is passed over, since
        // WriteType1AsCFF takes it from the outline.
        side_x_ = x_ = At(0);
        side_y_ = y_ = At(1);
        break;
      case 12: {  // div
        if (!Has(2) || stack_.back() == 0) return false;
        const float divisor = stack_.back();
        stack_.pop_back();
        stack_.back() /= divisor;
        return true;
      }
      case 16:  // callothersubr
        return OtherSubroutine();
      case 17:  // pop
        if (others_.empty()) return false;
        if (!Push(others_.back())) return false;
        others_.pop_back();
        return true;
      case 33:  // setcurrentpoint
        if (!Has(2)) return false;
        x_ = At(stack_.size() - 2);
        y_ = At(stack_.size() - 1);
        break;
      default:
        return false;
    }
    stack_.clear();
    return true;
  }

  // Runs one charstring or subroutine; a subroutine is a recursive call on the same stack and pen.
  // False stops every level. True means that this code ended, by return, by endchar or by running
  // out, and ended_ tells the levels above to stop too.
  bool Execute(ByteSpan code, int depth) {
    if (depth > kMostDepth) return false;
    for (size_t i = 0; i < code.size() && !ended_;) {
      const uint8_t v = code[i++];
      if (v >= 32) {
        float value = 0;
        // One byte covers -107 to 107, with 139 as 0. Two bytes carry on from there: 247 0 is 108,
        // 250 255 is 1131, and 251 0 is -108.
        if (v <= 246) {
          value = static_cast<float>(v) - 139;
        } else if (v <= 254) {
          if (i >= code.size()) return false;
          const int32_t w = code[i++];
          value =
              static_cast<float>(v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108);
        } else {
          if (i + 4 > code.size()) return false;
          const uint32_t bits = uint32_t{code[i]} << 24 | uint32_t{code[i + 1]} << 16 |
                                uint32_t{code[i + 2]} << 8 | code[i + 3];
          i += 4;
          value = static_cast<float>(static_cast<int32_t>(bits));
        }
        if (!Push(value)) return false;
        continue;
      }
      switch (v) {
        case 1:  // hstem
        case 3:  // vstem
          if (!Has(2)) return false;
          Stem(v == 3, At(0), At(1));
          break;
        case 4:  // vmoveto
          if (!Has(1)) return false;
          MoveBy(0, At(0));
          break;
        case 5:  // rlineto
          if (!Has(2)) return false;
          LineBy(At(0), At(1));
          break;
        case 6:  // hlineto
          if (!Has(1)) return false;
          LineBy(At(0), 0);
          break;
        case 7:  // vlineto
          if (!Has(1)) return false;
          LineBy(0, At(0));
          break;
        case 8:  // rrcurveto
          if (!Has(6)) return false;
          CurveBy(At(0), At(1), At(2), At(3), At(4), At(5));
          break;
        // The pen stays where it is, so the next relative move starts at the last point drawn.
        case 9:  // closepath: the writer closes every contour
          break;
        case 10: {  // callsubr
          if (!Has(1)) return false;
          const float number = stack_.back();
          stack_.pop_back();
          if (number < 0 || !Small(number)) return false;
          const std::optional<Bytes> subroutine =
              face_.Type1Subroutine(static_cast<uint32_t>(number));
          if (!subroutine || !Execute(*subroutine, depth + 1)) return false;
          continue;  // the operands stay for what follows
        }
        case 11:  // return
          return true;
        case 12:
          if (i >= code.size() || !Escape(code[i++])) return false;
          continue;
        case 13:  // hsbw
          if (!Has(2)) return false;
          side_x_ = x_ = At(0);
          side_y_ = y_ = 0;
          break;
        case 14:  // endchar
          ended_ = true;
          return true;
        case 21:  // rmoveto
          if (!Has(2)) return false;
          MoveBy(At(0), At(1));
          break;
        case 22:  // hmoveto
          if (!Has(1)) return false;
          MoveBy(At(0), 0);
          break;
        case 30:  // vhcurveto
          if (!Has(4)) return false;
          CurveBy(0, At(0), At(1), At(2), At(3), 0);
          break;
        case 31:  // hvcurveto
          if (!Has(4)) return false;
          CurveBy(At(0), 0, At(1), At(2), 0, At(3));
          break;
        default:
          return false;
      }
      // The operators that get here use up the whole stack. Numbers, callsubr and the escapes skip
      // this with `continue`.
      stack_.clear();
    }
    return true;
  }

  const Face& face_;
  Vector<Step> steps_;
  Vector<float> stack_;
  Vector<float> others_;  // what "pop" takes, last first
  Vector<KSFloatPoint> flex_;
  float x_ = 0, y_ = 0, side_x_ = 0, side_y_ = 0;
  bool in_flex_ = false, new_set_ = false, ended_ = false;
};

void Deliver(FkGlyphCallbacks* glyphs, const Vector<Step>& steps) {
  for (const Step& step : steps) {
    const float* v = step.values;
    switch (step.kind) {
      case Step::kMove:
        glyphs->move(glyphs, v[0], v[1]);
        break;
      case Step::kLine:
        glyphs->line(glyphs, v[0], v[1]);
        break;
      case Step::kCurve:
        glyphs->curve(glyphs, v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
      case Step::kStem:
        glyphs->stem(glyphs, step.flags, v[0], v[1]);
        break;
    }
  }
}

}  // namespace

std::optional<Bytes> WriteType1AsCFF(const Face& face, std::span<const GlyphID> kept) {
  const std::optional<PostScriptValues> values = face.ReadPostScriptValues();
  if (!values) return std::nullopt;
  const uint32_t count = face.info().glyph_count;
  if (count == 0) return std::nullopt;
  HashSet<GlyphID> wanted(kept.begin(), kept.end());
  wanted.insert(0);

  FkMemCallbacks memory = FkLibraryMemory();
  FkMemoryStreams streams;
  // Declared after the memory callbacks and the streams, so that it is destroyed before them, on
  // the early returns too.
  const std::unique_ptr<FkCffWriter, WriterFree> writer(
      FkCffWriteNew(&memory, streams.callbacks(), kFkCffWriteVersion, kFkFigures));
  if (!writer) return std::nullopt;
  // Glyphs keep their order, so that their indices still name them.
  if (FkCffWriteBeginSet(writer.get(), CFFW_EMBED | CFFW_KEEP_BLUES | CFFW_KEEP_ORDER) != 0 ||
      FkCffWriteBeginFont(writer.get(), nullptr) != 0) {
    return std::nullopt;
  }
  FkGlyphCallbacks glyphs = FkCffWriteGlyphCallbacks;
  glyphs.direct = writer.get();

  // The codes of each glyph in the built-in encoding.
  HashMap<GlyphID, Vector<int32_t>> codes;
  for (uint32_t code = 0; code < 256; ++code) {
    const GlyphID glyph = face.GlyphOfCode(CharMap::kBuiltIn, code);
    if (glyph) codes[glyph].push_back(static_cast<int32_t>(code));
  }
  // The writer keeps pointers to the glyph records, their names and code lists until the set is
  // written.
  std::deque<FkGlyphInfo> infos;
  // Deques, as adding at the end leaves earlier elements where they are. A vector would move them
  // and break the pointers already handed over.
  std::deque<String> names;
  std::deque<FkCodeNode> nodes;
  Type1Steps interpreter(face);
  for (uint32_t glyph = 0; glyph < count; ++glyph) {
    FkGlyphInfo& info = infos.emplace_back();
    FkInitGlyphInfo(&info);
    info.index = static_cast<uint16_t>(glyph);
    names.push_back(glyph == 0 ? String(".notdef") : face.GlyphName(glyph));
    if (names.back().empty()) return std::nullopt;
    info.name.text = names.back().c_str();
    if (const auto found = codes.find(glyph); found != codes.end()) {
      // The first code sits in the record itself and the rest hang from it as a chain: codes 32
      // and 160 give 32 in `info` and one node with 160. `link` is the pointer to fill next.
      info.encoding.code = found->second[0];
      FkCodeNode** link = &info.encoding.next;
      for (size_t i = 1; i < found->second.size(); ++i) {
        nodes.push_back({nullptr, found->second[i]});
        *link = &nodes.back();
        link = &nodes.back().next;
      }
    }
    const std::optional<GlyphOutline> outline = face.LoadUnscaledOutline(glyph);
    if (glyphs.begin(&glyphs, &info) != kFkGlyphParse) return std::nullopt;
    glyphs.width(&glyphs, outline ? outline->advance : 0);
    // A glyph left out still gets its begin, width and end, so that the glyphs after it keep their
    // indices. The test for an empty `kept` is needed because `wanted` then holds glyph 0 alone.
    if (outline && (kept.empty() || wanted.contains(glyph))) {
      // The program's own charstring keeps its stem hints; the font library's outline serves
      // where it cannot be run here.
      if (const std::optional<Vector<Step>> steps = interpreter.Run(static_cast<GlyphID>(glyph))) {
        Deliver(&glyphs, *steps);
      } else {
        Draw(&glyphs, *outline);
      }
    }
    glyphs.end(&glyphs);
    if (FkCffWriteStatus(writer.get()) != 0) return std::nullopt;
  }

  const String postscript = face.info().names.postscript;
  FkFontDict font;
  FkInitFontDict(&font);
  font.FontName = Text(postscript);
  FkPrivateDict& hints = font.Private;
  CopyValues(hints.BlueValues, values->blue_values);
  CopyValues(hints.OtherBlues, values->other_blues);
  CopyValues(hints.FamilyBlues, values->family_blues);
  CopyValues(hints.FamilyOtherBlues, values->family_other_blues);
  CopyValues(hints.StemSnapH, values->snap_h);
  CopyValues(hints.StemSnapV, values->snap_v);
  hints.BlueScale = values->blue_scale;
  hints.BlueShift = values->blue_shift;
  hints.BlueFuzz = values->blue_fuzz;
  hints.StdHW = values->std_hw;
  hints.StdVW = values->std_vw;
  hints.ForceBold = values->force_bold;
  hints.LanguageGroup = values->language_group;
  // A CFF font without a FontMatrix counts as 1000 units per em, so the matrix is given for other
  // sizes alone: 2048 units make a scale of 1/2048, about 0.000488.
  if (values->units_per_em != 1000 && values->units_per_em > 0) {
    const float scale = 1.0f / static_cast<float>(values->units_per_em);
    font.FontMatrix.count = 6;
    const float matrix[6] = {scale, 0, 0, scale, 0, 0};
    std::copy(matrix, matrix + 6, font.FontMatrix.values);
  }

  FkTopDict top;
  FkInitTopDict(&top);
  top.version = Text(values->version);
  top.Notice = Text(values->notice);
  top.FullName = Text(values->full_name);
  top.FamilyName = Text(values->family_name);
  top.Weight = Text(values->weight);
  top.isFixedPitch = values->fixed_pitch;
  top.ItalicAngle = values->italic_angle;
  top.UnderlinePosition = values->underline_position;
  top.UnderlineThickness = values->underline_thickness;
  std::copy(values->bbox, values->bbox + 4, top.FontBBox);
  top.units_per_em = values->units_per_em;
  top.source_kind = 0;
  top.FDArray = &font;
  top.FDArray_count = 1;
  if (FkCffWriteEndFont(writer.get(), &top) != 0 || FkCffWriteEndSet(writer.get()) != 0) {
    return std::nullopt;
  }
  // A view into `streams`, read once the set has ended; the bytes are copied out because `streams`
  // goes away on return.
  const ByteSpan program = streams.Contents(kFkStreamCffDestination);
  if (program.empty()) return std::nullopt;
  return Bytes(program.begin(), program.end());
}

}  // namespace zolf
