// The interpreter of one content stream (ISO 32000-1, 7.8.2 and clause 8). A form, a pattern cell
// and a soft mask each get a parser of their own.
#pragma once

#include <optional>

#include "render/interpreter/content_output.h"
#include "render/interpreter/graphics_state.h"
#include "render/interpreter/markers.h"
#include "render/interpreter/operand_stack.h"
#include "render/interpreter/run_context.h"
#include "syntax/lexer.h"

namespace zolf {

// What d0 or d1 said, and whether the glyph went on to choose colours.
struct GlyphMetrics {
  enum class Kind : uint8_t { kNone, kColored, kStencil };

  Kind kind = Kind::kNone;
  float width = 0;
  vexel::Rect box;
  bool sets_color = false;
};

class IPParser : public KSAlloc {
 public:
  // For the content that the context's parameters name. The port is null for text capture.
  IPParser(RunContext& context, vexel::Port* port, IEGStateRec state);
  IPParser(const IPParser&) = delete;
  IPParser& operator=(const IPParser&) = delete;
  // A content that is left unfinished is cancelled for the text colorer.
  ~IPParser();

  // Runs to the end, or until the run is stopped. An operator that fails is skipped, and the first
  // such error is raised once the content has ended; an error that ends the run is raised at once.
  void Run();
  // The same for one batch of tokens. After kErrBytesNotReady it can be called again, and goes on
  // with the operator that failed; after any other error the parser is done.
  void RunBatch();
  // Ends the content where it stands.
  void Finish();
  bool done() const { return phase_ == Phase::kDone; }

  // Keeps the drawing's image options for the images of the run and passes them to every image that
  // is being read.
  void SetImageOptions(bool target_given, bool progressive_images, bool port_options_test,
                       bool yield_present, const GXMachine* machine);
  // Every image of the run that is being read stops; the rest of it is not painted.
  void CancelImageProducers();

  const GlyphMetrics& glyph_metrics() const { return glyph_; }
  // Of the first operator that failed and was skipped.
  KSErrorCode skipped_error() const { return skipped_error_; }
  // Whether the run went on to the end of the content, neither stopped nor ended by an error.
  bool read_to_end() const { return read_to_end_; }

 private:
  enum class Phase : uint8_t { kFresh, kRunning, kDone };
  enum class Audience : uint8_t { kEveryone, kWarningHandlers };

  struct SavedState {
    IEGStateRec state;
    int open_groups;
  };
  struct MarkedSequence {
    bool is_layer;
    bool hides;
  };
  struct PathPainting {
    std::optional<vexel::FillRule> fill;
    bool stroke = false;
    bool close = false;
  };

  IPParser(IPParser& parent, CosStream content, vexel::Port* port, IEGStateRec state);

  // parser.cpp
  void Begin();
  void BeginPageGroup();
  bool SkipFailedOperator(KSErrorCode error);
  void RunTokens();
  bool RunToken();
  bool RunLexerToken();
  void RunKeyword(std::string_view keyword);
  void CheckOperator(const OperatorInfo& info);
  void RunOperandOperator(Op op);
  void SkipUnknownOperator(std::string_view keyword);
  // The detail must be followed by a zero byte.
  void Report(KSErrorCode code, std::string_view detail, Audience audience = Audience::kEveryone);
  // A name that a form's or pattern's own resources lack is looked up where it is drawn, as
  // files made before forms carried resources of their own expect (readers at large do the same).
  CosValue LookupResource(KSAtom category, std::string_view name) const {
    for (const IPParser* run = this; run; run = run->parent_) {
      if (CosValue found = run->resources_.FindDict(category).Get(name)) return found;
    }
    return {};
  }
  ResourceScope Scope() const { return {params_.doc, resources_, *colors_}; }
  bool CapturesText() const { return context_.sink != nullptr; }
  // Whether anything that is painted now could show.
  bool Shows() const { return !CapturesText() && !state_.clipped_out && hiding_sequences_ == 0; }
  bool DrawsGraphics() const { return !CapturesText() && params_.mode <= DrawMode::kNoText; }
  template <class Tell>
  void TellObserver(Tell tell) {
    ContentObserver* observer = params_.observer;
    if (!observer || &observer->port() != output_.port() || !Shows() || context_.stopped()) return;
    if (!tell(*observer)) context_.summary.cancelled = true;
  }

  // state_operators.cpp
  void RunStateOperator(Op op);
  void Save();
  void Restore();
  void SetDash();
  void SetExtGState(std::string_view name);
  void ApplyExtGState(const EGState& entries);
  void CaptureExtGStateFont(CosDict dict);

  // path_operators.cpp
  void RunPathOperator(const OperatorInfo& info);
  void AddSegment(const OperatorInfo& info);
  void PaintPath(const PathPainting& painting);
  void DrawPath(const PathPainting& painting);
  bool RepeatsPageClip() const;
  void Clip(Ref<const vexel::Shape> shape);

  // color_operators.cpp
  void RunColorOperator(Op op, PaintState& side);
  void SetColorSpace(PaintState& side, std::string_view name);
  void SetDeviceColor(PaintState& side, vexel::ColorFamily family);
  void SetComponents(PaintState& side);
  void PopComponents(PaintState& side);
  void PopPatternOperands(PaintState& side, bool takes_color);
  void SetPattern(PaintState& side);
  void CaptureColor(Op op, PaintState& side);

  // paints.cpp
  // The state's parameters for the side, without a paint.
  vexel::Leaf NewLeaf(Ref<const vexel::Shape> shape, const PaintState& side) const;
  // With the side's paint, or the replacement for it.
  vexel::Leaf PaintedLeaf(Ref<const vexel::Shape> shape, PaintState& side);
  Ref<const vexel::Paint> ReplacedPaint(const vexel::Shape& shape, const PaintState& side) const;
  Ref<const vexel::Paint> MakePatternPaint(const PaintState& side);
  void ApplyPatternState(vexel::Leaf& leaf, const PaintState& side);
  Ref<const vexel::Group> PatternCell(const Ref<const PatternResource>& pattern);
  IEGStateRec CellState(const TilingPattern& tiling) const;
  Ref<const vexel::SoftMask> SoftMask(const Ref<const SoftMaskResource>& mask);

  // text_operators.cpp
  void RunTextOperator(Op op);
  void EndText();
  void SetFont();
  void SetRenderMode();
  void SetGlyphMetrics(GlyphMetrics::Kind kind);

  // text_showing.cpp
  void ShowString(Op op);
  void ShowArray();
  void BeginShowing();
  // `measured`, when it is not empty, holds the codes whose widths move the pen: those of the
  // string before its clean-up.
  void AdvanceOver(ByteSpan codes, size_t shown_bytes, ByteSpan measured = {});
  void CaptureString(ByteSpan codes, double advance);
  void AddGlyphs(ByteSpan codes, ByteSpan measured);
  GXFontInstance* SystemFontFor(ByteSpan codes, Bytes& printed);
  bool NeedsGlyphs() const;

  // glyph_drawing.cpp
  void DrawGlyphs();
  void DrawRun(vexel::TextRun run, RenderMode mode);
  void DrawRecoloredRun(vexel::TextRun run, RenderMode mode, uint32_t n);
  PDDrawTextColorer& colorer() const {
    return params_.colorer ? *params_.colorer : context_.glyph_colorer;
  }
  // Tells the colorer that the content ends, or that it was cancelled, if it was told of its start.
  void EndColoredContent(bool cancelled);

  // marked_content.cpp
  void RunMarkedContentOperator(Op op);
  void MarkWithProperties(bool begins);
  void ReportUncountedLayers();
  void MarkPoint(std::string_view tag, CosDict properties, bool has_properties);
  void BeginSequence(std::string_view tag, CosDict properties, CosDict layer, bool has_properties,
                     bool transient = false);
  void EndSequence();

  // xobjects.cpp
  void RunObjectOperator(Op op);
  void DoXObject(std::string_view name);
  void HandleXObjectError(KSErrorCode error, std::string_view name);
  void DrawForm(CosStream form);
  void DrawRetainedForm(CosStream form, IEGStateRec state);
  void CaptureForm(CosStream form, const FormResource& resource);
  vexel::GroupAttributes FormGroup(CosStream form, const FormResource& resource);
  // Where `content`, run in `matrix` and clipped to `box`, draws. A separate parser runs it into a
  // display list, which is then dropped.
  vexel::Rect IPMeasureContentBounds(CosStream content, const vexel::Rect& box,
                                     const vexel::Matrix& matrix);
  Ref<const vexel::ColorSpace> GroupColorSpace(CosValue object) const;
  void CheckNesting(CosStream content);
  void DrawShading(std::string_view name);

  // image_operators.cpp
  void DrawImageXObject(CosStream stream);
  CosStream ChooseImage(CosStream stream);
  void DrawInlineImage();
  enum class ImageSource : uint8_t { kXObject, kInline };
  void DrawImage(const ImageResource& resource, ImageSource source = ImageSource::kXObject);

  RunContext& context_;
  const ContentParams& params_;
  const IPParser* const parent_ = nullptr;
  CosDict content_;
  CosDict resources_;
  Ref<ColorSetupObject> colors_;  // null for text capture
  ContentOutput output_;
  MarkerWriter markers_;

  Phase phase_ = Phase::kFresh;
  Ref<const ContentBytes> bytes_;
  std::optional<ByteCursor> input_;
  uint64_t resume_position_ = 0;  // just after the last operator that completed
  CosToken token_;
  OperandStack operands_;
  Vector<size_t> compatibility_depths_;
  bool reported_unknown_operator_ = false;
  bool running_operator_ = false;
  KSErrorCode skipped_error_ = kNoError;  // of the first operator that failed
  // What the failing operator named that its error's message has room for, such as a resource.
  String failure_detail_;
  bool read_to_end_ = false;
  bool ends_run_ = false;  // the error that an operator raises is not to be skipped

  IEGStateRec state_;
  Vector<SavedState> saved_states_;
  const vexel::Matrix pattern_base_;  // patterns are placed in the content's default space
  IEGStateRec base_state_;            // as the content began: its tiling cells start from it
  bool ignores_colors_ = false;       // ISO 32000-1, 8.6.8
  bool measures_ = false;             // only finds where the content draws, and tells no one
  vexel::Path path_;
  std::optional<vexel::FillRule> pending_clip_;

  vexel::TextRun run_;  // the glyphs of the operator that is showing text
  Bytes measured_;      // a TJ string's codes as they were before the clean-up, kept for each one
  Ref<const vexel::GlyphSource> run_system_source_;  // null: the run is in the binding's font
  uint32_t shown_characters_ = 0;                    // in the mode kRecoloredText
  bool tells_colorer_ = false;                       // the colorer heard that the content began
  bool ends_colored_content_ = true;                 // Run tells the colorer itself
  Vector<vexel::TextRun> text_clip_;
  Set<String> own_missing_fonts_;
  Set<String>* missing_fonts_ = &own_missing_fonts_;  // the parent's while its resources are used
  bool failing_image_ = false;                        // the XObject that Do raised for is an image
  GlyphMetrics glyph_;

  Vector<MarkedSequence> sequences_;
  int hiding_sequences_ = 0;
};

}  // namespace zolf
