// Text objects, the text state, fonts, and the runs that show operators add.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "content/fonts/element_font_create.h"
#include "content/reader/reader_state.h"
#include "document/pages/page_errors.h"
#include "runtime/atoms.h"
#include "values/geometry/double_geometry.h"
#include "values/geometry/fixed.h"
#include "values/numbers/checked.h"
#include "zolf/content_ext_gstate.h"

namespace zolf::reader {
namespace {

constexpr int32_t kFirstClipMode = 4;
constexpr int32_t kLastClipMode = 7;
constexpr int32_t kInvisibleClipMode = 7;

_t_PDEFont& RequireFont(const FullStateRec& state) {
  Require(static_cast<bool>(state.font), kErrPDEWrongType);
  return *state.font;
}

void StartLine(FullStateRec& state) {
  state.current_point = {0, 0};
  state.pending_adjustment = 0;
}

}  // namespace

void _t_PDEState::BeginText() {
  DropLastStroke();
  FullStateRec& state = cur();
  state.text_matrix = state.ctm;
  state.text_space = kDoubleIdentity;
  state.width_as_set.reset();
  ScaleTextLineWidth(state);
  state.line_origin = {0, 0};
  StartLine(state);
  snapshot_.clip_count = state.clip->size();
  snapshot_.content_count = content().size();
  snapshot_.record_count = static_cast<int32_t>(level().records.size());
  snapshot_.level_count = level_count();
  snapshot_.restored_in_text = false;
  snapshot_.marked_content_crossed = false;
  in_text_ = true;
  first_show_pending_ = true;
  clip_at_text_begin_ = state.clip;
  clip_at_text_begin_->shared = true;
}

void _t_PDEState::EndText() {
  in_text_ = false;
  first_show_pending_ = false;
  // Every state that the text object scaled, also one saved inside it that a Q after ET brings
  // back, gets the width as set again.
  for (const std::unique_ptr<FullStateRec>& state : states_) {
    if (state->width_as_set) {
      state->gstate.line_width = *std::exchange(state->width_as_set, std::nullopt);
      state->gstate.Changed();
    }
  }
  FlushTextClip();
  const Ref<_t_PDEClip> at_begin = std::move(clip_at_text_begin_);
  if (snapshot_.restored_in_text) return;
  if (snapshot_.marked_content_crossed || level_count() != snapshot_.level_count) {
    MarkLevelPainted();
    return;
  }
  _t_PDEClip& clip = *cur().clip;
  const int32_t first = snapshot_.clip_count;
  const int32_t k = clip.size() - first;
  if (k <= 0) return;
  const int32_t m = level().painted ? 0 : content().size() - snapshot_.content_count;
  if (k == 1 && m == 0 && clip.Get(first)->GetType() == kPDEText) return;

  // The clip elements of one text object stay together in a group.
  auto group = MakeRef<_t_PDEGroup>();
  auto group_content = MakeRef<_t_PDEContent>();
  group->SetContent(group_content.get());
  if (at_begin && at_begin->size() > 0) group->SetClip(at_begin.get());
  if (m > 0) {
    Vector<ClipRecord>& records = level().records;
    Require(records.size() >= static_cast<size_t>(m));
    for (int32_t j = 0; j < m; ++j) {
      ClipRecord& record = records[records.size() - static_cast<size_t>(m - j)];
      record.group_position = record.clip_index - first + j;
      record.clip_index = first;
    }
  }
  for (int32_t i = 0; i < k; ++i) group_content->Insert(kAppend, clip.Get(first + i));
  clip.RemoveRange(first, k);
  clip.Insert(kAppend, group.get());
}

void _t_PDEState::SetTextStateValue(uint32_t flag) {
  const KSFixed value = ContentFixed(ops_.PopNumber());
  PDETextState& text = cur().text_state;
  switch (flag) {
    case kTextCharSpacing:
      text.char_spacing = value;
      break;
    case kTextWordSpacing:
      text.word_spacing = value;
      break;
    case kTextHScale:
      text.h_scale = value;
      break;
    default:
      text.text_rise = value;
      break;
  }
  text.flags |= flag;
}

void _t_PDEState::SetRenderMode() {
  PDETextState& text = cur().text_state;
  text.render_mode = ops_.PopInt();
  text.flags |= kTextRenderMode;
}

void _t_PDEState::SetLeading() {
  FullStateRec& state = cur();
  state.leading_offset = -ops_.PopNumber();
  state.leading_set = true;
}

void _t_PDEState::SetFont() {
  FullStateRec& state = cur();
  // Both operands are taken before anything changes: a Tf that fails is left out whole.
  const double size = ops_.PopNumber();
  const std::string_view name = ops_.PopNameText();
  state.text_state.font_size = ContentFixed(size);
  state.text_state.flags |= kTextFontSize;
  state.font_inherited = false;
  if (name == std::string_view(state.font_name)) return;
  if (!state.font_name.empty()) {
    state.font = {};
    state.font_name.clear();
  }
  const CosValue dict = FindResource(atoms::Font, name);
  // A repaired file's missing font is stood in for without a word.
  if (!dict.IsDict() && repaired_) return UseStandInFont(state, {}, name);
  const KSErrorCode error = Try([&] { state.font = _t_PDEFont::FindOrCreateShown(dict); });
  if (!error) {
    state.font_name.assign(name);
    NoteStandInMetrics(*state.font);
    return;
  }
  if (IsPassingError(error)) Raise(error);
  // A font that is missing, or there but cannot be read, is drawn in a stand-in, and so it is
  // read; the problem is logged.
  NoteProblem(error, name);
  UseStandInFont(state, dict, name);
}

// Once a parse for each font: its text is read, but its metrics are not its own.
void _t_PDEState::NoteStandInMetrics(_t_PDEFont& font) {
  if (!font.HasStandInMetrics()) return;
  if (!fonts_standing_in_.emplace(font.cos_obj().handle(), true).second) return;
  const KSAtom base = font.base_font();
  const std::string_view name = base == KSAtomNull ? "" : AtomName(base);
  const std::string_view stand_in = AtomName(font.StandInName());
  char text[120];
  std::snprintf(text, sizeof text, "content: font '%.*s' has no descriptor; %.*s stands in",
                static_cast<int>(std::min<size_t>(name.size(), 40)), name.data(),
                static_cast<int>(stand_in.size()), stand_in.data());
  NoteProblem(kErrBadFont, name, text);
}

// One stand-in for each font dictionary, made at its first use. It is in force under the name
// that the content gave, so a real font of the stand-in's own name is still set when named.
void _t_PDEState::UseStandInFont(FullStateRec& state, CosValue dict, std::string_view name) {
  const CosObj key = dict.IsDict() ? dict.handle() : kCosNullObj;
  if (const auto found = stand_in_fonts_.find(key); found != stand_in_fonts_.end()) {
    state.font = found->second;
  } else {
    SubstituteFont(state);
    // Written back, the text keeps the font that the file names.
    if (state.font && dict.IsDict()) state.font->stands_for = dict.handle();
    stand_in_fonts_.emplace(key, state.font);
  }
  state.font_name.assign(name);
}

// An installed Helvetica, or else Courier.
void _t_PDEState::SubstituteFont(FullStateRec& state) {
  for (const char* substitute : {"Helvetica", "Courier"}) {
    PDEFontAttrs wanted{};
    wanted.name = Intern(substitute);
    wanted.type = atoms::Type1;
    _t_PDSysFont* sys_font = FindSysFont(wanted, kPDSysFontFindByType | 1, nullptr, nullptr);
    if (!sys_font) continue;
    const KSAtom encoding_name = sys_font->Attrs().encoding;
    if (encoding_name == Intern("MacRomanEncoding") || encoding_name == Intern("WinAnsiEncoding")) {
      const Ref<_t_PDSysEncoding> encoding = _t_PDSysEncoding::FromBaseName(encoding_name, nullptr);
      const uint32_t needed = SysFontCreateFlags(*sys_font, *encoding, 0);
      state.font =
          needed == kSysFontUnusable
              ? PDEFontCreateFromSysFontExInDoc(*sys_font, kPDEFontCreateNotEmbedded, KSAtomNull,
                                                nullptr, nullptr)
              : PDEFontCreateFromSysFontAndEncodingInDoc(
                    *sys_font, *encoding, KSAtomNull, needed | kPDEFontCreateNotEmbedded, nullptr);
    }
    state.font_name.assign(substitute);
    return;
  }
}

void _t_PDEState::MoveText(bool set_leading) {
  FullStateRec& state = cur();
  const double ty = ops_.PopNumber();
  const double tx = ops_.PopNumber();
  if (set_leading) {
    ++line_moves_;
    state.leading_offset = ty;
    state.leading_set = true;
  }
  state.line_origin.h += tx;
  state.line_origin.v += ty;
  StartLine(state);
}

void _t_PDEState::SetTextMatrix() {
  FullStateRec& state = cur();
  KSDoubleMatrix m;
  m.v = ops_.PopNumber();
  m.h = ops_.PopNumber();
  m.d = ops_.PopNumber();
  m.c = ops_.PopNumber();
  m.b = ops_.PopNumber();
  m.a = ops_.PopNumber();
  state.text_space = m;
  KSDoubleMatrixConcat(&state.text_matrix, &state.ctm, &m);
  state.line_origin = {0, 0};
  StartLine(state);
}

void _t_PDEState::NextLine() {
  FullStateRec& state = cur();
  ++line_moves_;
  state.line_origin.v += state.leading_offset;
  StartLine(state);
}

// A popped string stays valid until the next push, and showing it pushes nothing.
void _t_PDEState::ShowText() {
  const std::string_view bytes = ops_.PopString();
  ShowString(bytes, cur().pending_adjustment);
  cur().pending_adjustment = 0;
}

// ' and " move to the next line (and " sets the spacing) before the show, which fails for want of
// a font only then.
void _t_PDEState::NextLineShowText() {
  const std::string_view bytes = ops_.PopString();
  NextLine();
  ShowString(bytes, 0);
}

void _t_PDEState::SpacedShowText() {
  const std::string_view bytes = ops_.PopString();
  const double char_spacing = ops_.PopNumber();
  const double word_spacing = ops_.PopNumber();
  PDETextState& text = cur().text_state;
  text.char_spacing = ContentFixed(char_spacing);
  text.word_spacing = ContentFixed(word_spacing);
  text.flags |= kTextCharSpacing | kTextWordSpacing;
  NextLine();
  ShowString(bytes, 0);
}

void _t_PDEState::ShowTextArray() {
  FullStateRec& state = cur();
  _t_PDEFont& font = RequireFont(state);
  double scale = KSFixedToDouble(state.text_state.font_size);
  if (!font.IsVertical()) scale *= KSFixedToDouble(state.text_state.h_scale) / 100;
  // The elements in order: the runs before an element of another kind stay, and it raises. The
  // numbers as their Cos objects would give them: reals in single precision.
  const PoppedElements elements = ops_.PopArrayElements();
  // Nothing between the strings of one array changes the element that their runs join: it is
  // found for the first of them, with room for them all.
  std::optional<uint16_t> flag_word;
  for (const Operand& element : elements) {
    if (element.kind == kCosString) {
      if (!flag_word) {
        flag_word = StartShow();
        if (text_ && state.text_state.render_mode != kInvisibleClipMode) {
          text_->ReserveRuns(static_cast<size_t>(
              std::count_if(elements.begin(), elements.end(),
                            [](const Operand& each) { return each.kind == kCosString; })));
        }
      }
      AddShownRun(element.token.text, cur().pending_adjustment, *flag_word);
      cur().pending_adjustment = 0;
    } else if (element.kind == kCosInteger || element.kind == kCosReal) {
      const double number = element.kind == kCosInteger
                                ? static_cast<double>(element.token.integer)
                                : KSDoubleToFloatChecked(element.token.real);
      cur().pending_adjustment -= static_cast<float>(number) * scale / 1000;
    } else {
      Raise(kErrPDEWrongOperandType);
    }
  }
}

void _t_PDEState::ShowString(std::string_view bytes, double adjustment) {
  // The adjustment needs the font before anything changes.
  if (adjustment != 0) RequireFont(cur());
  const uint16_t flag_word = StartShow();
  AddShownRun(bytes, adjustment, flag_word);
}

uint16_t _t_PDEState::StartShow() {
  FullStateRec& state = cur();
  const int32_t mode = state.text_state.render_mode;
  const bool visible = mode != kInvisibleClipMode;
  if (element_state_ != ElementState::kTextOpen) FlushText();
  uint16_t flag_word = 1;
  // Under a soft mask that knocks text out, each text object's first text starts its own element.
  const auto ext = reinterpret_cast<PDEExtGState>(state.gstate.ext_gstate.get());
  if (element_state_ == ElementState::kTextOpen && ext && state.gstate.ext_gstate->has_matrix() &&
      PDEExtGStateHasSoftMask(ext) && PDEExtGStateGetTK(ext) && first_show_pending_) {
    FlushText();
    flag_word = 0;
  }
  // Text that clipped in an earlier text object narrowed the clip after the open element took
  // its own: what shows now is drawn under the narrower clip, in an element of its own.
  if (text_ && visible && text_->clip() != CurrentClipOrNull()) FlushText();
  first_show_pending_ = false;
  if (visible) MarkLevelPainted();
  // Every run needs the font: a show without one adds no run, and no empty text element either.
  RequireFont(state);
  if (visible && !text_) {
    text_ = MakeRef<_t_PDEText>();
    text_->flag = flag_word;
    AttachClip(*text_);
    element_state_ = ElementState::kTextOpen;
  }
  return flag_word;
}

void _t_PDEState::AddShownRun(std::string_view bytes, double adjustment, uint16_t flag_word) {
  FullStateRec& state = cur();
  const int32_t mode = state.text_state.render_mode;
  const bool clipping = mode >= kFirstClipMode && mode <= kLastClipMode;
  const bool visible = mode != kInvisibleClipMode;
  _t_PDEFont& font = RequireFont(state);
  KSDoublePoint displacement = {0, 0};
  if (adjustment != 0) {
    if (font.IsVertical()) {
      displacement.v = adjustment;
    } else {
      displacement.h = adjustment;
    }
  }

  const KSDoubleMatrix matrix = state.text_matrix;
  const KSDoublePoint origin = state.line_origin;
  const KSDoublePoint point = state.current_point;
  TextItemParts parts;
  parts.bytes = AsBytes(bytes);
  parts.font = &font;
  parts.text_state = &state.text_state;
  parts.matrix = &matrix;
  parts.delta = &origin;
  parts.advance = &point;
  parts.adjust = &displacement;
  parts.inherits_font = state.font_inherited;

  if (visible) {
    TextItemParts run = parts;
    run.gstate = state.gstate.Interned().get();
    run.pending_line_count = &line_moves_;
    run.line_flag = state.leading_set ? 1 : 0;
    run.raw_bytes = (font.map_flags() & kPDEFontCodesAreGlyphIDs) != 0;
    text_->AddRun(1, text_->num_runs(), run);
  }
  if (clipping) {
    if (!state.text_clip) {
      state.text_clip = MakeRef<_t_PDEText>();
      state.text_clip->flag = flag_word;
    }
    state.text_clip->AddRun(1, state.text_clip->num_runs(), parts);
  }
  _t_PDEText& shown = clipping ? *state.text_clip : *text_;
  const KSDoublePoint advance = shown.Run(shown.num_runs() - 1).GetAdvance(0, -1);
  state.current_point.h += advance.h + displacement.h;
  state.current_point.v += advance.v + displacement.v;
}

}  // namespace zolf::reader
