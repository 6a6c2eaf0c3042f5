// The state of one content write: the output, the resources being filled, the stack of q levels
// with what the stream is known to have at each, the clip in force, and the bookkeeping of text
// objects and strings. The element writers of this folder share it.
#pragma once

#include <cstdint>
#include <string_view>

#include "content/model/clip.h"
#include "content/model/content.h"
#include "content/model/ext_gstate.h"
#include "content/model/utilities.h"
#include "content/stream/pe_stm.h"
#include "content/writer/content_writer.h"
#include "cos/objects/views.h"
#include "runtime/containers.h"

struct _t_PDEFont;
struct _t_PDETextItem;
struct _t_PDEText;
struct _t_PDEPath;
struct _t_PDEGraphicElement;

namespace zolf {

// The parameters of the graphics state, as an element's was-set flags and a level's known mask.
enum : uint32_t {
  kParamFillSpace = 0x1,
  kParamFillValue = 0x2,
  kParamStrokeSpace = 0x4,
  kParamStrokeValue = 0x8,
  kParamDash = 0x10,
  kParamLineWidth = 0x20,
  kParamMiterLimit = 0x40,
  kParamFlatness = 0x80,
  kParamLineCap = 0x100,
  kParamLineJoin = 0x200,
  kParamIntent = 0x400,
  kParamExtGState = 0x800,
  kParamFill = kParamFillSpace | kParamFillValue,
  kParamStroke = kParamStrokeSpace | kParamStrokeValue,
  kParamAllButExtGState = 0x7FF,
};

// The text-state parameters, as a run's text-state flags and a level's text mask.
enum : uint32_t {
  kTextCharSpacing = 0x1,
  kTextWordSpacing = 0x2,
  kTextRenderMode = 0x4,
  kTextFont = 0x8,
  kTextHScale = 0x10,
  kTextRise = 0x20,
  kTextAll = 0x3F,
};

// Which parts of the graphics state an element paints with.
enum : int { kPaintFill = 1, kPaintStroke = 2 };

// The ProcSet bits of the top content.
enum : uint32_t { kProcText = 1, kProcImageB = 2, kProcImageC = 4, kProcImageI = 8 };

// The error that makes the element loop write a container again outside its text group.
inline constexpr KSErrorCode kErrRollBackTextGroup = kErrPDEUnknownColorSpace;

inline constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};

// What the stream has at one level of q nesting.
struct EmitLevel {
  uint32_t known = 0;
  PDEGraphicState gs{};  // handles lent by the elements, which outlive the write
  uint32_t text_known = 0;
  PDETextState ts{};
  _t_PDEFont* font = nullptr;
  double ctm[6] = {1, 0, 0, 1, 0, 0};
  double tm[6] = {1, 0, 0, 1, 0, 0};
  PEDoublePoint line{};  // the line start's offset from the text matrix
  PEDoublePoint pen{};   // the pen's offset from the line start
  double td_leading = 0;
  double initial_leading = 0;
  int32_t pending_tstar = 0;
  int32_t tstar_count = 0;
};

class EmitState {
 public:
  EmitState(_t_PDEContent& content, uint32_t flags, const PDEContentAttrs& attrs, CosDoc doc,
            CosDict resources);
  ~EmitState();
  EmitState(const EmitState&) = delete;
  EmitState& operator=(const EmitState&) = delete;

  // --- Output
  PEStmRec& out() { return *out_; }
  void Put(std::string_view text) { PEStmPutCString(*out_, text); }
  void Sep() { PEStmPutChar(*out_, (flags_ & kPDEWriteOneLine) ? ' ' : '\n'); }
  // The text, then the separator.
  void Op(std::string_view text) {
    Put(text);
    Sep();
  }
  void Num(double value) { PEStmPutDouble(*out_, value, precision); }
  void Fixed(KSFixed value) { PEStmPutDouble(*out_, value / 65536.0, precision); }

  // --- Levels
  EmitLevel& level() { return levels_.back(); }
  void PushQ();  // q
  void PopQ();   // Q
  size_t depth() const { return levels_.size(); }

  // --- Text objects
  void BeginText();  // BT
  void EndText();    // ET, when one is open
  bool in_text() const { return in_text_; }

  // --- Resources
  KSAtom ResourceName(_t_PDEObject& object);
  KSAtom LookupName(const _t_PDEObject& object) const;

  // --- The writers of the other parts, as the Parts name them
  void EmitGState(const PDEGraphicState& gs, int which);
  void EmitColor(bool stroke, const PDEColorSpec& spec, uint32_t element_flags, bool force);
  void EmitRenderingIntent(const PDEGraphicState& gs);
  void EmitExtGState(const PDEGraphicState& gs);
  void EmitMatrix(const double matrix[6], bool placement);
  void EmitConcat(const double from[6], const double to[6]);
  void ClosePlacement();
  void ClosePlacementBefore(const double matrix[6]);
  bool IsStateMismatch(const PDEGraphicState& gs, const PDETextState* ts);
  void RepairMismatch();

  void EmitPath(_t_PDEPath& path);
  void EmitPathSegments(_t_PDEPath& path);
  void EmitClip(_t_PDEClip* clip);
  void EmitClipMember(_t_PDEElement* member);
  void EmitElementClip(_t_PDEElement& element);

  // 0 when a state mismatch at the first run restored the state; else 1.
  int EmitText(_t_PDEText& text, bool check_mismatch, bool as_clip);
  void FlushString(const uint8_t* bytes, size_t length);
  // Pending strings and an open TJ array, before an operator that may not stand inside one.
  void FlushText() {
    FlushString(nullptr, 0);
    EndTJ();
  }
  void EndTJ();
  bool HasPendingText() const { return pending_count_ > 0 || in_tj_; }
  void EmitTextState(const PDETextState& ts, bool flush);

  void EmitBeginMarked(KSAtom tag, bool is_inline, bool has_dict, CosValue dict, KSAtom name);
  void EmitEndMarked();
  void EmitPlace(_t_PDEElement& place);
  void EmitContainer(_t_PDEElement& container);
  void EmitGroup(_t_PDEElement& group);

  void EmitImage(_t_PDEElement& image);
  void EmitForm(_t_PDEElement& form);
  void EmitXObject(_t_PDEElement& element);
  void EmitShading(_t_PDEElement& shading);
  void EmitGlyphMetrics();

  // --- The element loop
  void WriteElements(_t_PDEContent& content);
  void WriteElement(_t_PDEElement& element);

  // --- What the parts share
  uint32_t flags() const { return flags_; }
  bool explicit_state() const { return explicit_state_; }
  bool is_form() const { return (flags_ & kPDEWriteForm) != 0; }
  CosDoc doc() const { return doc_; }
  CosDict resources() const { return resources_; }
  _t_PDEContent& top() const { return *top_; }
  _t_PDEContent* current() const { return current_; }
  const PDEContentAttrs& attrs() const { return attrs_; }

  int32_t precision = 3;
  uint32_t procset = 0;
  bool uncolored_glyph = false;
  _t_PDEObject* default_rgb = nullptr;
  _t_PDEObject* default_gray = nullptr;

 private:
  friend class ElementLoop;

  void FoldClipMarkers(_t_PDEClip& clip);
  void EmitClipMembers(_t_PDEContent& content);
  bool EmitTextRun(_t_PDETextItem& run, int32_t index, bool as_clip, bool check_mismatch);
  // Moves the pen to a chunk of a run whose text matrix is `t` moved by `move`; answers the
  // TJ adjustment that places it, 0 when an operator did.
  double PlaceChunk(_t_PDETextItem& run, _t_PDEFont* font, const PDETextState& ts,
                    const double t[6], PEDoublePoint move, bool run_start, bool keep_advances,
                    int32_t own_advances);
  // Whether text origins are written to the bit (five-place writing), else at four places.
  bool ExactOrigins() const;
  // `m` as Tm, which becomes the level's text and line matrix.
  void PutTextMatrix(double m[6]);
  // The chunk's adjustment and bytes, and the pen moved past them.
  void EmitChunk(_t_PDETextItem& run, _t_PDEFont* font, const PDETextState& ts, ByteSpan bytes,
                 double tj, bool whole_run);

  PEStm out_;
  const PDEContentAttrs& attrs_;
  CosDict resources_;
  CosDoc doc_;
  _t_PDEContent* current_;
  Ref<_t_PDEContent> top_;
  Ref<_t_PDEClip> clip_;
  _t_PDEExtGState* last_text_egs_ = nullptr;
  Vector<EmitLevel> levels_;
  uint32_t flags_;
  Vector<Ref<_t_PDEObject>> keep_;  // objects made for the write, alive until it ends

  // Text.
  uint8_t pending_[128] = {};
  size_t pending_count_ = 0;
  bool hex_strings_ = false;
  bool in_tj_ = false;
  bool do_tj_ = false;
  bool in_text_ = false;
  bool explicit_state_ = false;
  uint32_t clips_written_ = 0;  // path and text clip members written

 public:
  // Flags of the element loop and the clip writer.
  bool in_group_container = false;
  bool in_clip = false;
  bool in_text_clip_group = false;
  bool marked_in_clip = false;
  bool placement_pending = false;
  bool placement_disallowed = false;
  bool keep_text_open = false;
  double base_matrix[6] = {1, 0, 0, 1, 0, 0};
  bool base_matrix_set = false;

  void set_current(_t_PDEContent* content) { current_ = content; }
  _t_PDEClip* clip() const { return clip_.get(); }
  void set_clip(_t_PDEClip* clip) { clip_ = Ref(clip); }
  _t_PDEExtGState*& last_text_egs() { return last_text_egs_; }
  void Keep(Ref<_t_PDEObject> object) { keep_.push_back(std::move(object)); }
  // Forgets pending strings and an open TJ array, for a roll-back.
  void ResetText() {
    pending_count_ = 0;
    in_tj_ = false;
    do_tj_ = false;
  }
  void SetInText(bool open) { in_text_ = open; }
  void TruncateLevels(size_t depth) {
    while (levels_.size() > depth && levels_.size() > 1) levels_.pop_back();
  }
};

// BMC or BDC for a container or begin marker.
void EmitMarkedBegin(EmitState& state, _t_PDEElement& element);

// What the element loop asks of text elements.
// Whether a container's members may join a text group of `clip` and `matrix` that holds
// `running` entries.
bool ContainerMayJoin(EmitState& state, _t_PDEElement& container, _t_PDEClip* clip,
                      const double matrix[6], size_t running);
// Whether the first run of the element shows a state mismatch.
bool TextFirstRunMismatch(EmitState& state, _t_PDEText& text);
// The extended graphics state of an element of one run, or null.
_t_PDEExtGState* TextOneRunExtGState(_t_PDEText& text);
// A blend mode other than Normal or Compatible, or an opacity below 1.
bool ExtGStateIsTransparent(_t_PDEExtGState& egs);

// Whether two matrices are equal in every entry.
bool MatrixEqual(const double a[6], const double b[6]);
// a x b, row vectors.
void MatrixConcat(const double a[6], const double b[6], double out[6]);
// False for a singular matrix.
bool MatrixInvert(const double m[6], double out[6]);

// Writes one direct object in PDF syntax: the inline dictionaries of marked content and images.
void PDEEmitCosObj(PEStmRec& out, CosValue obj);

// Whether the elements, with containers and groups descended into, hold one that marks the page.
bool ContentMarksPage(_t_PDEContent& content);
bool ElementMarksPage(_t_PDEElement& element);

// Whether an inline image can spell the space itself: a device space, or an indexed one over a
// device space. Any other space of an inline image is named in the resources.
bool InlineImageSpellsSpace(const _t_PDEColorSpace& space);

}  // namespace zolf
