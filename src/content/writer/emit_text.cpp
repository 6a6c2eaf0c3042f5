// Text runs inside BT ... ET: the font and text state that changed, the positioning (Tm, Td, TD,
// T* or a TJ adjustment) that puts each run where its matrix says, the strings, and a marked span
// for a run's ActualText.

#include <cmath>
#include <cstring>

#include "content/fonts/element_font.h"
#include "content/model/containers.h"
#include "content/model/text.h"
#include "content/model/text_font.h"
#include "content/model/text_item.h"
#include "content/writer/emit_state.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

constexpr size_t kPendingSize = 128;
constexpr double kMaxTJAdjustment = 5000;
// The least adjustment that three decimal places show.
constexpr double kLeastTJAdjustment = 0.0005;

const PDEGraphicState& RunGState(_t_PDETextItem& run) {
  if (!run.gstate()) {
    KSAssertFailed(__FILE_NAME__, __LINE__, "textItem->PeekGState() != NULL");
    return PDEDefaultGStateRecord();
  }
  return run.gstate()->state();
}

_t_PDEFont* FontOf(_t_PDETextItem& run) {
  _t_PDEObject* font = run.font();
  return font && font->GetType() == kPDEFont ? static_cast<_t_PDEFont*>(font) : nullptr;
}

// Line moves are written as they are counted: each Td and TD adds to where the next starts, so a
// move written rounder than counted would shift every line after it a little more.
constexpr int32_t kMovePlaces = 5;

double Round5(double value) { return PEDoubleRound(value, -kMovePlaces); }

bool IsZero(KSDoublePoint p) { return p.h == 0 && p.v == 0; }

// The translation of `m` moved by `p` in its own coordinates.
PEDoublePoint MovedOrigin(const double m[6], PEDoublePoint p) {
  return {m[4] + p.x * m[0] + p.y * m[2], m[5] + p.x * m[1] + p.y * m[3]};
}

bool SameLinear(const double a[6], const double b[6]) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// A user-space vector in the coordinates of the linear part of `m`.
PEDoublePoint IntoTextSpace(const double m[6], PEDoublePoint v) {
  const double det = m[0] * m[3] - m[1] * m[2];
  if (det == 0) return {0, 0};
  return {(v.x * m[3] - v.y * m[2]) / det, (v.y * m[0] - v.x * m[1]) / det};
}

// The TJ adjustment, in thousandths of text space, of a displacement along the writing
// direction.
double Adjustment(PEDoublePoint g, const PDETextState& ts, bool vertical) {
  const double size = ts.font_size / 65536.0;
  const double scale = ts.h_scale / 65536.0 / 100.0;
  if (size == 0) return 0;
  if (vertical) return -1000.0 * g.y / size;
  if (scale == 0) return 0;
  return -1000.0 * g.x / (size * scale);
}

void PutUtf16Hex(PEStmRec& out, const uint32_t* code_points) {
  Bytes bytes;
  for (const uint32_t* c = code_points; *c; ++c) {
    uint32_t cp = *c;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    const auto unit = [&](uint32_t u) {
      bytes.push_back(static_cast<uint8_t>(u >> 8));
      bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    };
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  PEStmPutHexBytes(out, bytes);
}

int WhichForRenderMode(int32_t mode) {
  switch (mode) {
    case 0:
    case 3:
      return kPaintFill;
    case 1:
      return kPaintStroke;
    case 2:
      return kPaintFill | kPaintStroke;
    default:
      return 0;
  }
}

}  // namespace

bool ExtGStateIsTransparent(_t_PDEExtGState& egs) {
  const CosDict dict = egs.dict();
  CosValue mode = dict.Get(atoms::BM);
  if (mode.IsArray()) mode = CosArray(mode)[0];
  if (mode.IsName() && !mode.IsName(atoms::Normal) && !mode.IsName(atoms::Compatible)) return true;
  for (const KSAtom key : {atoms::CA, atoms::ca}) {
    if (dict.FindNumber(key).value_or(1) < 1) return true;
  }
  return false;
}

_t_PDEExtGState* TextOneRunExtGState(_t_PDEText& text) {
  if (text.num_runs() != 1) return nullptr;
  _t_PDETextItem& run = text.Run(0);
  return run.gstate() ? reinterpret_cast<_t_PDEExtGState*>(run.gstate()->state().ext_gstate)
                      : nullptr;
}

bool TextFirstRunMismatch(EmitState& state, _t_PDEText& text) {
  if (text.num_runs() == 0) return false;
  _t_PDETextItem& run = text.Run(0);
  const PDETextState ts = run.text_state();
  return state.IsStateMismatch(RunGState(run), &ts);
}

bool ContainerMayJoin(EmitState&, _t_PDEElement& container, _t_PDEClip* clip,
                      const double matrix[6], size_t running) {
  const Ref<_t_PDEContent> content = container.GetContent();
  if (!content || content->size() == 0) return false;
  _t_PDEExtGState* previous = nullptr;
  for (int32_t i = 0; i < content->size(); ++i) {
    _t_PDEElement& member = *content->Get(i);
    if (member.GetType() != kPDEText || member.clip() != clip ||
        !MatrixEqual(member.GetMatrix(), matrix) || ++running > 400) {
      return false;
    }
    auto& text = static_cast<_t_PDEText&>(member);
    if (text.num_runs() == 1) {
      _t_PDEExtGState* egs = TextOneRunExtGState(text);
      if (egs != previous && egs && ExtGStateIsTransparent(*egs)) return false;
      previous = egs;
    }
  }
  return true;
}

void EmitState::FlushString(const uint8_t* bytes, size_t length) {
  if (do_tj_ && !in_tj_) {
    Put("[");
    in_tj_ = true;
  }
  const auto put = [&](ByteSpan text) {
    if (hex_strings_) {
      PEStmPutHexString(out(), text);
    } else {
      PEStmPutLiteralString(out(), text, false);
    }
    if (!do_tj_) Op("Tj");
  };
  if (pending_count_ > 0) put(ByteSpan(pending_, pending_count_));
  pending_count_ = 0;
  if (bytes && length > 0) put(ByteSpan(bytes, length));
}

void EmitState::EndTJ() {
  if (in_tj_ && !do_tj_) KSAssertFailed(__FILE_NAME__, __LINE__, "mDoTJ");
  if (pending_count_ > 0) FlushString(nullptr, 0);
  if (in_tj_) Op("]TJ");
  in_tj_ = false;
  do_tj_ = false;
}

void EmitState::EmitTextState(const PDETextState& ts, bool flush) {
  const int32_t saved_precision = precision;
  precision = std::max(precision, 4);
  EmitLevel& l = level();
  bool flushed = !flush;
  const auto param = [&](uint32_t bit, KSFixed value, KSFixed& mine, const char* op) {
    uint32_t set = ts.flags & bit;
    if (explicit_state_ && value != mine) set = bit;
    if (explicit_state_ && !set) return;
    if (value == mine && !(!(l.text_known & bit) && set)) return;
    if (!flushed) {
      FlushText();
      flushed = true;
    }
    if (ExactOrigins()) {
      PEStmPutShortestFixed(out(), value);
    } else {
      Fixed(value);
    }
    Put(op);
    mine = value;
    l.text_known |= bit;
  };
  param(kTextCharSpacing, ts.char_spacing, l.ts.char_spacing, "Tc ");
  param(kTextWordSpacing, ts.word_spacing, l.ts.word_spacing, "Tw ");
  param(kTextRise, ts.text_rise, l.ts.text_rise, "Ts ");
  param(kTextHScale, ts.h_scale, l.ts.h_scale, "Tz ");
  {
    uint32_t set = ts.flags & kTextRenderMode;
    if (explicit_state_ && ts.render_mode != l.ts.render_mode) set = kTextRenderMode;
    const bool due = !(explicit_state_ && !set) && (ts.render_mode != l.ts.render_mode ||
                                                    (!(l.text_known & kTextRenderMode) && set));
    if (due) {
      if (!flushed) FlushText();
      PEStmPutIntSp(out(), ts.render_mode);
      Put("Tr ");
      l.ts.render_mode = ts.render_mode;
      l.text_known |= kTextRenderMode;
    }
  }
  precision = saved_precision;
}

double EmitState::PlaceChunk(_t_PDETextItem& run, _t_PDEFont* font, const PDETextState& ts,
                             const double t[6], PEDoublePoint move, bool run_start,
                             bool keep_advances, int32_t own_advances) {
  const PEDoublePoint origin = MovedOrigin(t, move);
  EmitLevel& now = level();
  if (!SameLinear(t, now.tm)) {
    FlushText();
    // The inherited advances follow the matrix as T*.
    const double rise = keep_advances ? now.pending_tstar * now.td_leading : 0;
    const PEDoublePoint at = MovedOrigin(t, {move.x, move.y - rise});
    double m[6] = {t[0], t[1], t[2], t[3], at.x, at.y};
    PutTextMatrix(m);
    now.line = {};
    now.pen = {};
    if (keep_advances) {
      for (int32_t i = 0; i < now.pending_tstar; ++i) Op("T*");
      now.line = {0, rise};
    }
    return 0;
  }
  if (keep_advances) {
    // The run's own advances as T*, then what is left to its origin.
    FlushText();
    for (int32_t i = 0; i < own_advances; ++i) Op("T*");
    now.line = {now.line.x, now.line.y + own_advances * now.td_leading};
    now.pen = {};
  }
  const PEDoublePoint pen = MovedOrigin(now.tm, {now.line.x + now.pen.x, now.line.y + now.pen.y});
  // The move is judged at four places (whether it runs along the line, or is none), and
  // written at five from its exact value: a move rounded twice lands up to 1e-4 off, which
  // splits or joins the letters of rotated text set glyph by glyph.
  const PEDoublePoint exact = IntoTextSpace(t, {origin.x - pen.x, origin.y - pen.y});
  const PEDoublePoint g = {PEDoubleRound(exact.x, -4), PEDoubleRound(exact.y, -4)};
  const bool vertical = font && font->IsVertical();
  const bool along = vertical ? g.x == 0 : g.y == 0;
  const double adjustment = along && font ? Adjustment(g, ts, vertical) : 0;
  if (g.x == 0 && g.y == 0) return 0;  // placed where the pen stands
  // Where origins are kept to the bit, a run that was placed on its own is placed so again: an
  // adjustment counted in thousandths of the font size lands a few millionths off.
  const bool by_adjustment = !(run_start && ExactOrigins());
  if (along && font && !keep_advances && by_adjustment && (pending_count_ > 0 || in_tj_) &&
      std::fabs(std::round(adjustment)) <= kMaxTJAdjustment) {
    now.pen = {now.pen.x + g.x, now.pen.y + g.y};
    return adjustment;
  }
  FlushText();
  const double dx = Round5(now.pen.x + exact.x);
  const double dy = Round5(now.pen.y + exact.y);
  if (ExactOrigins()) {
    // A reader adds a move to where the line started; where that sum misses the run's origin
    // (a move written rounder than counted, or sums that round otherwise), the origin is set
    // outright, so that what is kept draws to the bit where it drew before.
    const PEDoublePoint lands = MovedOrigin(now.tm, {now.line.x + dx, now.line.y + dy});
    if (lands.x != origin.x || lands.y != origin.y) {
      double m[6] = {t[0], t[1], t[2], t[3], origin.x, origin.y};
      PutTextMatrix(m);
      now.line = {};
      now.pen = {};
      return 0;
    }
  }
  if (dx == 0 && dy == now.td_leading && !(dy == 0 && run.GetLineFlag())) {
    // T* moves by the leading that the last TD set, or the one the form is drawn with.
    Op("T*");
  } else if (dx == 0 && run.GetLineFlag()) {
    now.td_leading = dy;
    PEStmPutDouble(out(), 0, precision);
    PEStmPutDouble(out(), dy, kMovePlaces);
    Op("TD");
  } else {
    PEStmPutDouble(out(), dx, kMovePlaces);
    PEStmPutDouble(out(), dy, kMovePlaces);
    Op("Td");
  }
  now.line = {now.line.x + dx, now.line.y + dy};
  now.pen = {};
  return 0;
}

bool EmitState::ExactOrigins() const { return (flags_ & kPDEWriteFivePlaces) != 0; }

void EmitState::PutTextMatrix(double m[6]) {
  if (ExactOrigins()) {
    for (int i = 0; i < 6; ++i) PEStmPutExactDouble(out(), m[i]);
  } else {
    PEStmPutMatrix(out(), m, std::max(precision, 4));
  }
  Op("Tm");
  std::copy(m, m + 6, level().tm);
}

void EmitState::EmitChunk(_t_PDETextItem& run, _t_PDEFont* font, const PDETextState& ts,
                          ByteSpan bytes, double tj, bool whole_run) {
  // Every adjustment that shows at three places is written: a dropped fraction of a unit would
  // move all that follows it on the line.
  if (std::fabs(tj) >= kLeastTJAdjustment) {
    do_tj_ = true;
    FlushString(nullptr, 0);
    PEStmPutDouble(out(), tj, 3);
  }
  if (bytes.empty()) return;
  if (pending_count_ + bytes.size() >= kPendingSize) FlushString(nullptr, 0);
  if (bytes.size() < kPendingSize) {
    std::memcpy(pending_ + pending_count_, bytes.data(), bytes.size());
    pending_count_ += bytes.size();
  } else {
    FlushString(bytes.data(), bytes.size());
  }
  // The item measures in text space only when its text state sets the font size.
  KSDoublePoint width{};
  if (whole_run && ((ts.flags & kTextFont) || run.num_glyphs() > 0 || !font)) {
    width = run.GetAdvance(0, -1);
  } else if (font) {
    PDETextState sized = ts;
    sized.flags |= kTextFont;
    PDEAdvanceRequest request;
    request.state = &sized;
    request.glyph_ids = CodesAreGlyphIDs(*font);
    double out[2] = {};
    font->GetAdvance(bytes, -1, request, out);
    width = {out[0], out[1]};
  }
  EmitLevel& after = level();
  after.pen = {after.pen.x + width.h, after.pen.y + width.v};
}

bool EmitState::EmitTextRun(_t_PDETextItem& run, int32_t index, bool as_clip, bool check_mismatch) {
  if (run.text().empty() && !run.unicode()) return true;
  const PDEGraphicState& gs = RunGState(run);
  PDETextState ts = run.text_state();
  if (check_mismatch && is_form() && explicit_state_ && IsStateMismatch(gs, &ts)) {
    if (index != 0) {
      KSAssertFailed(__FILE_NAME__, __LINE__, "runIndex == 0");
    } else {
      RepairMismatch();
      return false;
    }
  }
  _t_PDEFont* font = FontOf(run);
  if (font && (font->map_flags() & kPDEFontCreateNeedFlags) && !run.text().empty()) {
    const CosObj font_cos = font->GetCosObjForDoc(doc());
    PDEDocResEnsureCodePoints(font_cos, *font);
    PDEDocResAddCodePoints(doc(), *font, run.text());
  }
  if (as_clip) {
    ts.render_mode = 7;
    ts.flags |= kTextRenderMode;
  } else {
    int which = WhichForRenderMode(ts.render_mode);
    if (explicit_state_ && !(ts.flags & kTextRenderMode)) which = kPaintFill | kPaintStroke;
    EmitGState(gs, which);
  }
  if (!in_text()) BeginText();

  // The font and the text state.
  EmitLevel& l = level();
  // A form's run in the font in force where the form is drawn is left to that content's Tf.
  const bool font_due = !(l.text_known & kTextFont) && !(run.inherits_font() && font == l.font);
  if (font && (font != l.font || ts.font_size != l.ts.font_size || font_due)) {
    FlushText();
    const KSAtom name = ResourceName(*font);
    if (name == KSAtomNull) KSAssertFailed(__FILE_NAME__, __LINE__, "resName != KSAtomNull");
    if (ts.font_size == 0) KSAssertFailed(__FILE_NAME__, __LINE__, "textState.fontSize != 0");
    PEStmPutNameSp(out(), name);
    if (ExactOrigins()) {
      PEStmPutShortestFixed(out(), ts.font_size);
    } else {
      PEStmPutDouble(out(), ts.font_size / 65536.0, 3);
    }
    Op("Tf");
    l.font = font;
    l.ts.font_size = ts.font_size;
    l.text_known |= kTextFont;
  }
  hex_strings_ = font && font->IsMultiByte();
  EmitTextState(ts, true);

  if (const uint32_t* actual = run.unicode(); actual && !as_clip) {
    FlushText();
    Put("/Span<</ActualText<FEFF");
    PutUtf16Hex(out(), actual);
    Put(">>> BDC ");
    Sep();
  }

  // Where the run's first glyph stands. A run that starts a line at the text matrix ends the
  // line advances pending from before; its own advances, which its placement includes at the
  // advance the content was read with, are pending from here on.
  KSDoubleMatrix placement;
  KSDoublePoint delta, advance, adjust;
  run.GetPlacement(&placement, &delta, &advance, &adjust);
  EmitLevel& l0 = level();
  const bool td_run = run.GetLineFlag() != 0;
  if (IsZero(delta) && IsZero(advance) && IsZero(adjust)) l0.pending_tstar = 0;
  const int32_t own_advances = td_run ? 0 : run.GetLineCount();
  l0.pending_tstar += own_advances;
  // Inherited advances are written as T*, so that the text moves with the leading the form is
  // drawn with; they stand where that leading puts them.
  const bool keep_advances = own_advances > 0 && l0.initial_leading != 0;
  const double lift = l0.pending_tstar * (l0.initial_leading - top().read_line_advance);

  const std::span<const uint32_t> offsets = run.glyph_offsets();
  const std::span<const KSDoublePoint> positions = run.glyph_positions();
  const std::span<const uint8_t> bytes = run.text();
  const bool positioned = !offsets.empty() && !positions.empty();
  for (size_t glyph = 0, chunk = 0;; ++chunk) {
    // A chunk: a glyph with its own position and those after it that have none.
    size_t from = 0, to = bytes.size();
    double t[6] = {placement.a, placement.b, placement.c, placement.d, placement.h, placement.v};
    PEDoublePoint move = {delta.h + advance.h + adjust.h, delta.v + advance.v + adjust.v + lift};
    if (positioned) {
      if (glyph >= positions.size()) break;
      size_t next = glyph + 1;
      while (next < positions.size() && positions[next].h == 0 && positions[next].v == 0) ++next;
      from = std::min<size_t>(offsets[glyph], bytes.size());
      to = next < positions.size() ? std::min<size_t>(offsets[next], bytes.size()) : bytes.size();
      if (const KSDoublePoint at = positions[glyph]; at.h != 0 || at.v != 0) {
        t[4] = at.h;
        t[5] = at.v;
        move = {};
      } else if (chunk > 0) {
        move = {};
      }
      glyph = next;
    } else if (chunk > 0) {
      break;
    }
    const ByteSpan piece = bytes.subspan(from, to - from);
    const double tj =
        PlaceChunk(run, font, ts, t, move, chunk == 0, chunk == 0 && keep_advances, own_advances);
    EmitChunk(run, font, ts, piece, tj, !positioned);
  }
  if (run.unicode() && !as_clip) {
    FlushText();
    Op("EMC ");
  }
  return true;
}

int EmitState::EmitText(_t_PDEText& text, bool check_mismatch, bool as_clip) {
  EmitMatrix(text.GetMatrix(), true);
  if (text.num_runs() == 0) return 1;
  procset |= kProcText;
  for (int32_t i = 0; i < text.num_runs(); ++i) {
    if (!EmitTextRun(text.Run(i), i, as_clip, check_mismatch)) return 0;
  }
  FlushText();
  return 1;
}

}  // namespace zolf
