// The state of one parse of page content: the stream being read, the operands, the graphics
// states saved by q, the content levels of marked content, and what painting and text have
// pending. Only the reader's own files see it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "content/fonts/element_font.h"
#include "content/model/clip.h"
#include "content/model/color_space.h"
#include "content/model/containers.h"
#include "content/model/content.h"
#include "content/model/ext_gstate.h"
#include "content/model/graphic_element.h"
#include "content/model/path.h"
#include "content/model/text.h"
#include "content/reader/operand_stack.h"
#include "io/streams/stream.h"
#include "syntax/stream_cursor.h"

namespace zolf::reader {

// The index that inserts after the last element of a content or clip.
inline constexpr int32_t kAppend = 0x7FFFFFFE;

// The paint flags of a path.
enum : uint32_t { kPaintStroke = 1, kPaintFill = 2, kPaintEOFill = 4 };

// The path segment codes, as the element stores them.
enum : uint32_t {
  kSegMoveTo = 0,
  kSegLineTo = 1,
  kSegCurveTo = 2,
  kSegCurveToV = 3,
  kSegCurveToY = 4,
  kSegRect = 5,
  kSegClosePath = 6,
  kSegNone = 7
};

// The bits of a graphics state's flags that the public header leaves unnamed.
enum : uint32_t {
  kPDEFillSpaceWasSet = 0x1,
  kPDEFillValueWasSet = 0x2,
  kPDEStrokeSpaceWasSet = 0x4,
  kPDEStrokeValueWasSet = 0x8,
  kPDEDashWasSet = 0x10,
  kPDEExtGStateWasSet = 0x800,
  kPDESoftMaskWasSet = 0x1000
};

// The bits of a text state's flags that its operators set.
enum : uint32_t {
  kTextCharSpacing = 0x1,
  kTextWordSpacing = 0x2,
  kTextRenderMode = 0x4,
  kTextFontSize = 0x8,
  kTextHScale = 0x10,
  kTextRise = 0x20
};

// What the last operators left pending.
enum class ElementState : uint32_t { kNone = 0, kClipPath = 1, kTextOpen = 3 };

// A colour with references of its own to what the element's record lends.
struct ReaderColor {
  Ref<_t_PDEColorSpace> space;
  KSFixed values[7] = {};
  Ref<_t_PDEObject> pattern;
  Ref<_t_PDEDeviceNColors> devicen;
  int64_t count = 0;
};

// The graphics state that elements copy, with the interned record of its present values, made
// again only after a change.
class ReaderGState {
 public:
  ReaderGState();

  uint32_t was_set = 0;
  ReaderColor fill;
  ReaderColor stroke;
  PDEDash dash{};
  KSFixed line_width = 0x10000;
  KSFixed miter_limit = 10 << 16;
  KSFixed flatness = 0x10000;
  int32_t line_cap = 0;
  int32_t line_join = 0;
  KSAtom rendering_intent;
  Ref<_t_PDEExtGState> ext_gstate;
  KSFixedMatrix soft_mask_matrix = {0x10000, 0, 0, 0x10000, 0, 0};

  // Call after every change.
  void Changed() { interned_ = {}; }
  const Ref<PDEGraphicStateRC>& Interned();

 private:
  Ref<PDEGraphicStateRC> interned_;
};

// The full state that q saves and Q restores.
struct FullStateRec {
  KSDoubleMatrix ctm = {1, 0, 0, 1, 0, 0};
  ReaderGState gstate;
  Ref<_t_PDEClip> clip;
  Ref<_t_PDEText> text_clip;
  uint32_t pending_clip = 0;
  bool clip_private = false;
  KSDoubleMatrix text_matrix = {1, 0, 0, 1, 0, 0};  // the text space's alone, then ctm
  KSDoubleMatrix text_space = {1, 0, 0, 1, 0, 0};   // that of Tm (BT: the identity)
  KSDoublePoint line_origin = {0, 0};
  KSDoublePoint current_point = {0, 0};
  double pending_adjustment = 0;
  PDETextState text_state{};
  double leading_offset = 0;
  String font_name;
  Ref<_t_PDEFont> font;
  // While a text object scales the stroke width by the matrix in force: the width as w set it.
  std::optional<KSFixed> width_as_set;
  bool leading_set = false;
  // The font is the one in force where the form is drawn: the content has set none of its own.
  bool font_inherited = false;
};

// One potential member of a clip: the clip's size when the element came, and its place in a group
// that a text object made of the clip, or -1.
struct ClipRecord {
  int32_t clip_index;
  int32_t group_position;
};

// One level of marked content.
struct ContentLevel {
  Ref<_t_PDEContent> content;
  Ref<_t_PDEContainer> container;  // null at the root
  Ref<_t_PDEClip> clip_at_open;
  Vector<ClipRecord> records;
  bool painted = false;
  bool opened_in_text = false;
};

// What BT notes for ET.
struct TextSnapshot {
  int32_t clip_count = 0;
  int32_t content_count = 0;
  int32_t record_count = 0;
  int32_t level_count = 0;
  bool restored_in_text = false;
  bool marked_content_crossed = false;
};

class _t_PDEState {
 public:
  _t_PDEState(CosObj contents, CosObj resources, Ref<_t_PDEContent> content, _t_PDEObject* font,
              const PDETextState& text_state, double leading,
              std::span<const CosObj> outer_resources);
  ~_t_PDEState();
  _t_PDEState(const _t_PDEState&) = delete;
  _t_PDEState& operator=(const _t_PDEState&) = delete;

  // The token loop, to the end of the contents. An operator that fails costs only itself, as in
  // drawing: it is left out, with a line in the document's log, and the reading goes on. Bytes
  // that no token reads end the reading there. Only what says nothing of the content (a lack of
  // memory, bytes not yet arrived, a stop) is raised.
  void ReadTokens();

  // --- Shared by the handlers ---
  CosDoc doc() const { return doc_; }
  bool repaired() const { return repaired_; }
  CosDict resources() const { return resources_; }
  // The resource of `category` called `name`: in this content's resources, else in those of the
  // contents that draw it, innermost first, as drawing looks it up. Null when none has it.
  CosValue FindResource(KSAtom category, CosKey name) const;
  // The scopes that a form drawn here looks names up in: these resources, then the outer ones.
  Vector<CosObj> ScopesWithin() const;
  FullStateRec& cur() { return *states_.back(); }
  OperandStack& ops() { return ops_; }
  ContentLevel& level() { return levels_.back(); }
  int32_t level_count() const { return static_cast<int32_t>(levels_.size()); }
  _t_PDEContent& content() { return *levels_.back().content; }

  void AddElement(_t_PDEElement* element);
  void FlushText();
  void AttachClip(_t_PDEElement& element);
  // The clip that AttachClip gives an element made now: none while the clip is empty.
  _t_PDEClip* CurrentClipOrNull();
  void MarkLevelPainted() { levels_.back().painted = true; }
  void NotePotentialClipObj();
  void PrivatizeClip();
  void FlushTextClip();
  void DropLastStroke() { last_stroke_ = {}; }
  // Before the state's clip is let go.
  void KeepUnheldClipText(FullStateRec& state);

  // The raw input, for inline images: the cursor stands after "BI".
  StreamCursor* cursor() { return cursor_.get(); }
  // Where the part of an array of contents that holds `position` ends; nothing for a single
  // stream.
  std::optional<uint64_t> PartEnd(uint64_t position) const;
  // Goes back to an earlier position of the contents.
  void SeekBack(uint64_t position);

  // --- Handlers, by family ---
  void Dispatch(std::string_view keyword);

  // Paths and painting.
  void AddPathSegment(uint32_t code, int32_t count);
  void PaintPath(uint32_t flags);
  void SetPendingClip(uint32_t clip);

  // Graphics state and colour.
  void Save();
  void Restore();
  void Concat();
  void SetLineWidth();
  void SetLineCap();
  void SetLineJoin();
  void SetMiterLimit();
  void SetFlatness();
  void SetDash();
  void SetIntent();
  void SetExtGState();
  void SetFontOfExtGState(CosArray font);
  void SetDeviceColor(bool fill, KSAtom family, int32_t count);
  void SetColorSpace(bool fill);
  void SetColorValues(bool fill);
  void Shade();
  void DrawXObject();
  void SetGlyphWidth();
  void SetGlyphWidthAndBox();

  // Text.
  void BeginText();
  void EndText();
  void SetTextStateValue(uint32_t flag);
  void SetRenderMode();
  void SetLeading();
  void SetFont();
  void UseStandInFont(FullStateRec& state, CosValue dict, std::string_view name);
  void SubstituteFont(FullStateRec& state);
  // Logs, once a parse, a font whose metrics stand in.
  void NoteStandInMetrics(_t_PDEFont& font);
  void MoveText(bool set_leading);
  void SetTextMatrix();
  void NextLine();
  void ShowText();
  void ShowTextArray();
  void NextLineShowText();
  void SpacedShowText();

  // Marked content.
  void BeginMarkedContent(bool with_properties);
  void EndMarkedContent();
  void MarkPoint(bool with_properties);

  // Inline images.
  void InlineImage();
  // The image of the dictionary that the cursor stands after, read with its data.
  void AddInlineImage(PoppedObject& owner);

  // An operator the reader does not know.
  void Unknown(std::string_view keyword);
  // BX and EX: unknown operators between them are no fault.
  void Compatibility(bool begins);
  // Notes operands that `keyword` did not take, once for each operand: those already noted that
  // still wait are not noted again at the operators that follow.
  void NoteExtraOperands(std::string_view keyword);

  // Puts a problem of the content in the document's log (the first few of each parse).
  // Logs what was left out, or, for a message with a place for it, `detail`.
  void NoteProblem(KSErrorCode error, std::string_view what, std::string_view detail = {});

 private:
  bool OpenNextStream();
  // False at the end of the contents, or after bytes that no token reads.
  bool NextToken(CosToken& token);
  // One token read in the loop: an operand pushed or an operator run.
  void TakeToken(CosToken& token);
  // At the end of the contents, as EMC would.
  void CloseOpenMarkedContent();
  // An array at the top level, its elements kept as operands.
  void ReadArray(CosToken& token);
  // Into `operand`, fresh: arrays and dictionaries at `depth` as Cos objects.
  void ReadOperand(CosToken& token, int depth, Operand& operand);

  // One string shown: StartShow, then AddShownRun.
  void ShowString(std::string_view bytes, double adjustment);
  // Before the first string of a show: requires the font, and opens the text element that visible
  // runs join, ending the open one where the clip or a soft mask that knocks text out asks for a
  // new one. Gives the flag word for a text that clips, if the show makes one.
  uint16_t StartShow();
  // The run of one string after StartShow, in the open text element or the text that clips, and
  // the current point moved past it.
  void AddShownRun(std::string_view bytes, double adjustment, uint16_t flag_word);
  void BeginContainer(KSAtom tag, CosObj properties, bool is_inline);
  void PushLevel(Ref<_t_PDEContent> content, Ref<_t_PDEContainer> container);
  void PopLevel();
  CosObj PopProperties(bool* is_inline);
  // `abbreviations_first` for an inline image, whose G, RGB and CMYK name the device families even
  // where the resources hold spaces of those names.
  Ref<_t_PDEColorSpace> FindColorSpace(KSAtom name, bool abbreviations_first);

  CosDoc doc_ = nullptr;
  bool repaired_ = false;
  CosObj contents_;
  CosDict resources_;
  Vector<CosObj> outer_;  // the resources of the contents that draw this one, innermost first
  int32_t streams_opened_ = 0;
  int32_t stream_count_ = 0;
  Bytes joined_;                // the parts of an array of streams, read as one
  Vector<uint64_t> part_ends_;  // where each part ends in joined_, before the line end after it
  StmPtr stream_;
  std::unique_ptr<StreamCursor> cursor_;
  bool unreadable_ = false;  // a token could not be read: the reading ends there
  bool lexing_ = false;      // what fails now is a token that cannot be read
  // The operator being carried out, kept for the log: an inline image reads on past its keyword.
  std::array<char, 40> operator_{};
  size_t operator_size_ = 0;
  bool opening_ = false;  // what fails now is a part of the contents that cannot be opened
  int32_t problems_noted_ = 0;

  OperandStack ops_;
  Vector<std::unique_ptr<FullStateRec>> states_;
  Vector<ContentLevel> levels_;
  // Marked content opened past the nesting limit, each read in place of the sequence it was in:
  // as many EMCs close nothing.
  int32_t unkept_levels_ = 0;
  int32_t compatibility_depth_ = 0;
  // How many of the operands at the bottom of the stack are noted as more than an operator took.
  size_t extra_noted_ = 0;

  // The path under construction, as the path element stores it.
  Vector<float> path_;
  uint32_t last_path_op_ = kSegNone;
  bool closepath_seen_ = false;
  Ref<_t_PDEPath> last_stroke_;

  Ref<_t_PDEText> text_;
  Ref<_t_PDEClip> clip_at_text_begin_;
  ElementState element_state_ = ElementState::kNone;
  TextSnapshot snapshot_;
  // The stand-ins made in this reading, by the font dictionary they stand for (null for a
  // missing one).
  CosObjMap<Ref<_t_PDEFont>> stand_in_fonts_;
  CosObjMap<bool> fonts_standing_in_;  // those logged by NoteStandInMetrics
  bool in_text_ = false;
  bool first_show_pending_ = false;
  int32_t line_moves_ = 0;
};

// The matrix as the six numbers that elements take.
inline std::array<double, 6> MatrixNumbers(const KSDoubleMatrix& m) {
  return {m.a, m.b, m.c, m.d, m.h, m.v};
}

// The colour value that an element's record holds for the colour, lent.
PDEColorValueRec ColorValueOf(const ReaderColor& color);

// The fixed value of a number read from content: rounded half away from zero, saturated.
KSFixed ContentFixed(double value);

// Inside a text object the stroke width is kept as the text would scale it: the width as w set
// it, times the matrix in force at its horizontal scale. Called at BT, w and cm.
void ScaleTextLineWidth(FullStateRec& state);

}  // namespace zolf::reader
