// Turns leaves and groups into PostScript operators: the drawing half of the PostScript port, also
// used for what is drawn inside other things (Type 3 glyphs, pattern cells).
#pragma once

#include "graphics/print/postscript_port.h"
#include "graphics/print/print_color.h"
#include "graphics/print/ps_fonts.h"
#include "graphics/print/ps_writer.h"

namespace zolf::vexel {

// What all the emitters of one document share.
struct PsDocument {
  PostScriptOptions options;
  PsFonts fonts;
  vexel::Rect sheet = vexel::Rect::Everything();  // the page's clip, in the sheet's space
  // What the leaves of a Type 3 glyph's procedure paint that take the colour of the text.
  Ref<const Paint> text_color = Paint::Gray(0);
  // The Separation colour spaces that the page has defined, under their names in ZolfLocal; the
  // page's end forgets them.
  HashMap<const ColorSpace*, std::pair<Ref<const ColorSpace>, String>> spot_spaces;
  // The same for DeviceN colours, one space for each colour (keyed by the space and the tints).
  HashMap<String, std::pair<Ref<const ColorSpace>, String>> devicen_spaces;
  uint32_t spot_serial = 0;
  // Separation spaces downloaded for the rest of the job, by their definition, under their names
  // in ZolfLocal.
  HashMap<String, String> defined_spots;
  // The CIEBasedDEFG spaces defined for CMYK profiles, under their names in ZolfSpaces, for the
  // rest of the job; and the definitions that wait, while a page is drawn, to go out before it.
  HashMap<const kce::Profile*, String> cmyk_spaces;
  String pending_spaces;
  bool in_page = false;
  // The sheet's colour conversion: its options and destination space; none keeps every colour.
  Ref<const PrintColorOptions> conversion;
  Ref<const ColorSpace> destination;
};

// The definition of a Separation space that goes out as such, or nothing when its colours go out
// as their alternate's.
std::optional<String> SeparationArray(const ColorSpace* space, const PostScriptOptions& options);

// Whether a colour space's colours go out CIE-based, in ZRGB: those of ICC-based and Lab spaces
// when the printer manages colour.
bool GoesOutCieBased(const ColorSpace* space, const PostScriptOptions& options);
// The definitions of ZRGB and ZGray in ZolfDict.
extern const std::string_view kPsCieRgbSpace;
// The CIE-based space (sRGB's) that colours of a gray or RGB family go out in.
std::string_view CieSpaceName(ColorFamily family);
// Whether the device colours of `family` are tagged CIE-based: gray and RGB, when the sheet's
// policy for the family says so and the prolog defines the CIE-based spaces.
bool TagsDeviceFamily(ColorFamily family, const PsDocument& document);
// A CIEBasedDEFG space whose table gives the sRGB colour of each CMYK colour of `space`, which
// has a CMYK profile; ZRGB's stages make XYZ of it.
String CmykCieSpace(const ColorSpace& space);
// The PostScript device space of a family.
std::string_view PlainSpaceName(ColorFamily family);
// How the output names the space of a device family: CIE-based when tagged, else the device's.
std::string_view DeviceSpaceName(ColorFamily family, const PsDocument& document);
// The space that colours of `space` are converted to before they go out, by the sheet's policy
// for its family; null when they go out as they are.
const ColorSpace* ConversionTarget(const ColorSpace* space, const PsDocument& document);

// The device family (gray, RGB or CMYK) and components that a colour goes out as, converted to
// the sheet's destination where its policy says so.
ColorFamily DeviceFamilyOf(const ConstantPaint& paint, float* components,
                           const PsDocument& document);

class PsEmitter : public PrintPort {
 public:
  PsEmitter(PsDocument& document, PsWriter* out) : document_(document), out_(out) {}

  PortType type() const override { return PortType::kOther; }
  bool WantsText() const override { return true; }

  // Leaves without a paint take this one (a stencil glyph's or an uncoloured pattern's).
  void SetDefaultPaint(Ref<const Paint> paint) { default_paint_ = std::move(paint); }
  // Leaves' paints are replaced by this one (an uncoloured pattern's cell).
  void SetOverridePaint(Ref<const Paint> paint) { override_paint_ = std::move(paint); }
  void SetOutput(PsWriter* out) { out_ = out; }
  PsWriter& out() { return *out_; }

 protected:
  bool OnBeginGroup(const GroupAttributes& attributes) override;
  void OnEndGroup() override;
  void OnDraw(const Leaf& leaf) override;

  PsDocument& document_;

 private:
  struct State {
    Matrix ctm;  // content space to the sheet's space
    String color;
    bool overprint = false;
    vexel::Rect clip = vexel::Rect::Everything();  // in the sheet's space
  };

  const Matrix& Ctm() const { return states_.empty() ? matrix() : states_.back().ctm; }
  const vexel::Rect& ClipBounds() const {
    return states_.empty() ? document_.sheet : states_.back().clip;
  }
  String& CurrentColor() { return states_.empty() ? top_color_ : states_.back().color; }
  bool& CurrentOverprint() { return states_.empty() ? top_overprint_ : states_.back().overprint; }

  // Path output: in the sheet's space, or in the shape's own under a concatenated matrix.
  void WritePath(const Path& path, const Matrix& to_sheet);
  void WritePathRaw(const Path& path, int decimals);
  void WriteClip(const Shape& shape, const Matrix& to_sheet);
  void WriteStrokeStyle(const StrokeStyle& style);
  // False when the colour paints nothing (the None colorant).
  bool SetColor(const ConstantPaint& paint);
  // The profiled CMYK space in which CMYK colours of `space` go out CIE-based: its own for an
  // ICC-based space that the printer manages, the default CMYK space for tagged device CMYK;
  // null when they go out otherwise.
  Ref<const ColorSpace> CieCmykSpace(const ColorSpace* space);
  // The operand that names the CIE-based space of `cmyk` (which CieCmykSpace gave), defined in
  // global VM on its first use in the job: before the page that uses it, or where the output
  // stands between pages.
  String CmykSpaceOperand(const ColorSpace& cmyk);
  // The operators that set a Separation colour kept as such; nothing when the colour goes out as
  // its alternate.
  std::optional<String> SpotColorOperator(const ConstantPaint& paint);
  std::optional<String> DeviceNColorOperator(const ConstantPaint& paint);

  void DrawPath(const Leaf& leaf, const Paint& paint, const Matrix& to_sheet);
  void DrawText(const Leaf& leaf, const Paint& paint, const Matrix& to_sheet);
  void DrawType3Text(const Paint& paint, const TextRun& run, const Matrix& to_sheet);
  // Shows the runs through the document's fonts; Type 3 runs only when given their paint.
  void ShowGlyphs(const Shape& shape, const Matrix& to_sheet, const Paint* type3_paint);
  // The procedures of a Type 3 run's glyphs that no font has yet, written for a downloaded font;
  // nothing when one of them cannot be.
  std::optional<HashMap<uint32_t, String>> GlyphProcedures(const TextRun& run,
                                                           const Matrix& to_sheet);
  void DrawImageArea(const Leaf& leaf, const Paint& paint, const Matrix& to_sheet);
  // Fills the area of the shape (or all of the clip) with a paint that is no constant colour.
  void FillWithPaint(const Leaf& leaf, const Paint& paint, const Matrix& to_sheet);
  void FillShading(const Leaf& leaf, const ShadingPaint& shading, const Matrix& to_sheet);
  void FillTiling(const Leaf& leaf, const TilingPaint& tiling, const Matrix& to_sheet);
  // Draws the leaf as pixels at the gradient resolution, clipped to its shape.
  void Rasterize(const Leaf& leaf, const Matrix& to_sheet);
  void ClipToShape(const Leaf& leaf, const Matrix& to_sheet);

  // Images (ps_images.cpp).
  void WriteImage(const Image& image, const Matrix& to_sheet);
  void WriteStencil(const Image& mask, const Matrix& to_sheet, const ConstantPaint& paint);
  bool WritePassThrough(const Image& image);
  // The data after the dictionary: `filter` (empty: Flate where allowed) and the painting
  // operator's name.
  void WriteImageData(ByteSpan samples, std::string_view filter, std::string_view op);
  void ClipToMask(const Image& mask);
  // A clip of the unit square's pixels that are 1 in `open` (a byte each, the first row on top).
  void WriteOpenPixels(ByteSpan open, int width, int height);
  bool HandledByOpi(const ValueDict* opi);

  PsWriter* out_;
  // Inside a procedure (a pattern's PaintProc), data cannot follow in the file: what needs it
  // makes the caller draw another way.
  bool in_procedure_ = false;
  bool needs_inline_data_ = false;
  // Drawing a Type 3 glyph's procedure for its font: image data stands in strings, and the
  // text's colour is the current one.
  bool in_glyph_ = false;
  Vector<State> states_;
  String top_color_;
  bool top_overprint_ = false;
  Ref<const Paint> default_paint_;
  Ref<const Paint> override_paint_;
};

}  // namespace zolf::vexel
