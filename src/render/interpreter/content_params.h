// What the interpreter is to draw, and how.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "cos/objects/views.h"
#include "graphics/ports/port.h"
#include "render/images/image_resource.h"
#include "render/interpreter/color.h"
#include "render/resources/color_setup.h"
#include "zolf/document.h"

struct _t_PDOCContext;

namespace zolf {

enum class DrawMode : uint8_t { kEverything = 1, kNoText = 2, kTextOnly = 3, kRecoloredText = 4 };

// What becomes of the page's own transparency group, if it has one.
enum class PageGroupMode : uint8_t { kNone = 0, kAsStated = 1, kIsolated = 2, kPlain = 3 };

// What a colorer makes of a character.
enum class TextColorUse : uint8_t {
  kOwnColor = 0,  // the character is drawn in its own colour
  kColor = 1,     // in the colorer's colour
  kLeaveOut = 2,  // not at all
};

// Gives every character its colour in the mode kRecoloredText. Each content stream that is drawn,
// the page's own and that of every form, pattern cell and soft mask inside it, is announced by
// BeginContent and closed by EndContent, or by CancelContent when its drawing stops before its
// end; the innermost stream is the current one. Characters are numbered from 0 in each stream, in
// the order the stream shows them, and a stream drawn again numbers its characters the same way.
class PDDrawTextColorer {
 public:
  struct Color {
    uint8_t red, green, blue;
  };

  virtual ~PDDrawTextColorer() = default;
  // For character n of the current stream; the colour is read only with TextColorUse::kColor.
  virtual void GetTextColor(uint32_t n, uint8_t& red, uint8_t& green, uint8_t& blue,
                            TextColorUse& use) = 0;
  // `content` is the page dictionary for the page's own content, else the stream.
  virtual void BeginContent(CosObj /*content*/) {}
  virtual void EndContent(CosObj /*content*/) {}
  virtual void CancelContent(CosObj /*content*/) {}
};

// The colorer of a drawing that names none. It numbers the glyphs over the whole drawing, and its
// colours tell the number, so that a picture can be read back to find the glyph under a pixel. It
// hears only of the top content; a glyph that ColorOfRun gives no colour is left out.
class DrawingGlyphColorer : public PDDrawTextColorer {
 public:
  virtual std::optional<Color> ColorOfRun(uint32_t index);
  virtual void OnBegin(CosDict /*content*/) {}
  virtual void OnEnd() {}
  virtual void OnCancel() {}

  void GetTextColor(uint32_t n, uint8_t& red, uint8_t& green, uint8_t& blue,
                    TextColorUse& use) final;
  void BeginContent(CosObj content) final;
  void EndContent(CosObj content) final;
  void CancelContent(CosObj content) final;

 private:
  uint32_t glyphs_ = 0;
  int depth_ = 0;
};

// Puts the user's colours in place of the document's. A null paint keeps the colour. Patterns are
// not offered.
class ColorReplacer {
 public:
  virtual ~ColorReplacer() = default;
  // `path` is null unless a path is filled; `ctm` maps it to the port's user space.
  virtual Ref<const vexel::Paint> GraphicPaint(const ContentColor& color, const vexel::Path* path,
                                               const vexel::Matrix& ctm) = 0;
  // A stroke is never the background, but may have its colour.
  virtual Ref<const vexel::Paint> StrokePaint(const ContentColor& color) = 0;
  virtual Ref<const vexel::Paint> TextPaint(const ContentColor& color) = 0;
  virtual bool HidesShadings() const = 0;
};

struct IEGStateRec;

// Hears of the objects that are drawn into the drawing's own port, and so not of those inside
// patterns, soft masks and glyphs. An answer of false stops the run.
class ContentObserver {
 public:
  enum class Mark : uint8_t { kBegin, kEnd, kPoint };

  // A path or text; the state's matrix places it.
  virtual bool OnShape(const vexel::Shape& shape, const IEGStateRec& state) = 0;
  virtual bool OnInlineImage(const vexel::Image& image, CosDict dict, const IEGStateRec& state) = 0;
  // Before it is drawn. `resources` are those that name it.
  virtual bool OnXObject(std::string_view name, CosStream xobject, CosDict resources,
                         const IEGStateRec& state) = 0;
  virtual bool OnMark(Mark mark, std::string_view tag, CosDict properties) = 0;
  // The drawing's own port.
  virtual const vexel::Port& port() const = 0;

 protected:
  ~ContentObserver() = default;
};

// Which markers go to a port that wants markers.
struct MarkerOptions {
  bool marked_content = false;
  bool opi = false;
  bool metadata = false;
  bool layers = false;
  bool object_numbers = false;
};

struct ContentParams {
  PDDoc doc = nullptr;
  // A page dictionary, or a stream whose /Matrix, /BBox and /Group are the caller's business.
  CosDict content;
  // The content is a form XObject, and is drawn as Do draws it: with all those entries.
  bool as_form = false;
  CosDict resources;             // serve when neither the content nor its ancestors have any
  Ref<ColorSetupObject> colors;  // null: one with default flags
  vexel::Matrix matrix;          // the content's user space to the port's
  // Decides at once what is hidden; null shows everything.
  _t_PDOCContext* layers = nullptr;

  DrawMode mode = DrawMode::kEverything;
  PDDrawTextColorer* colorer = nullptr;  // null: a DrawingGlyphColorer of the drawing
  ColorReplacer* color_replacer = nullptr;
  ContentObserver* observer = nullptr;
  PageGroupMode page_group = PageGroupMode::kNone;
  // A rectangular clip that only repeats this box is ignored.
  std::optional<vexel::Rect> ignored_page_clip;
  CosDict default_ext_gstate;  // applied first
  bool show_large_images = true;
  bool emit_unicode = false;
  // The drawing's port writes text (as PostScript or a flattened page does), and needs it for every
  // font, where kPDDrawEmitUnicode alone gives it for fonts that carry it.
  bool text_for_every_font = false;
  // As DrawOptions has it.
  uint32_t system_font_request = 0;
  ImageOptions images;
  MarkerOptions markers;
  // A form's drawing is kept, with metadata for the port, and drawn again wherever the form is used
  // in the same state.
  bool retains_forms = false;

  // Draws what a form's /Ref stands for, inside the form's clip and group; `matrix` maps the form's
  // space to the port's. False has the form's own content drawn.
  std::function<bool(CosStream form, vexel::Port& port, const vexel::Matrix& matrix)>
      draw_reference;
  bool raise_reference_errors = false;  // they end the content, and not just their form

  // Hears of the problems after which the content goes on. The detail may be null.
  std::function<void(KSErrorCode code, const char* detail)> report_error;
  // An operator that fails ends the run, rather than costing only itself: a glyph procedure with
  // any fault draws nothing.
  bool operator_errors_end_run = false;
  // Asked after each batch of tokens, also inside forms; true stops for good.
  std::function<bool()> should_cancel;
  // Asked before each band of an image's rows; null asks `should_cancel`. Drawings that ask
  // `should_cancel` less often keep the host's own procedure here.
  std::function<bool()> should_cancel_between_bands;
};

// What a run has met so far.
struct RunSummary {
  bool cancelled = false;
  bool painted = false;
  bool uses_transparency = false;
  bool uses_overprint = false;
  bool xobject_failed = false;
  bool operator_failed = false;  // and was passed over, the rest drawn
  int unknown_operators = 0;
  int xobjects = 0;
};

}  // namespace zolf
