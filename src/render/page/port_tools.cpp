/*
 * Serves the drawing code with what it does around a port: closing groups, erasing to the
 * background and setting up rasters. GroupScope notes how many groups are open when it is made and
 * brings the port back to that depth. The raster helpers go through AsRaster, so that other kinds
 * of port are left alone.
 */
#include "render/page/port_tools.h"

#include "document/color_preferences.h"
#include "render/page/color_replacement.h"
#include "render/resources/color_settings.h"
#include "runtime/error.h"
#include "runtime/slots.h"

namespace zolf {
namespace {

// One cache for each thread, so that the raster options made on a thread share their glyphs.
struct ThreadGlyphs {
  static constexpr Layer kLayer = Layer::kRender;

  const Ref<vexel::GlyphCache> cache = vexel::GlyphCache::Make();
};

vexel::RasterPort* AsRaster(vexel::Port& port) {
  return port.type() == vexel::PortType::kRaster ? static_cast<vexel::RasterPort*>(&port) : nullptr;
}

}  // namespace

GroupScope::~GroupScope() {
  // A group is closed even when ending it raises.
  while (port_.open_groups() > depth_) Try([this] { port_.EndGroup(); });
}

bool GroupScope::Clip(const std::optional<vexel::Rect>& area) {
  // No area means no limit: nothing is begun and the answer is true.
  return !area || Begin(vexel::GroupAttributes::ForClip(vexel::Shape::Rectangle(*area)));
}

Ref<const vexel::Paint> PageBackground(const DrawOptions& options) {
  // value_or returns by value; binding it to a const reference keeps the copy alive to the end of
  // the function.
  const ColorReplacement& replacement = options.user_colors.value_or(ColorReplacementPreference());
  const RgbColor color = replacement.on ? replacement.background : RgbColor{1, 1, 1};
  return vexel::Paint::Rgb(color[0], color[1], color[2]);
}

void EraseWithPageBackground(vexel::Port& port, const vexel::Rect& area,
                             const DrawOptions& options) {
  if (area.IsNothing()) return;
  vexel::Leaf leaf{.shape = vexel::Shape::Rectangle(area), .paint = PageBackground(options)};
  // With both functions at zero, a background converted from RGB to CMYK gets no black generated
  // and no ink taken away for it.
  leaf.rendering.black_generation = leaf.rendering.undercolor_removal =
      vexel::Function::Constant(0);
  GroupScope scope(port);
  if (AsRaster(port)) {
    // The area becomes the clip and the fill is boundless, so edge pixels that the area only
    // partly covers are not blended by the fill's own edge. Other ports get the plain rectangle.
    if (!scope.Clip(area)) return;
    leaf.shape = vexel::Shape::Everything();
  }
  port.Draw(leaf);
}

vexel::RasterOptions MakeRasterOptions(uint32_t antialias) {
  return {.smooth_text = (antialias & kAntialiasText) != 0,
          .smooth_line_art = (antialias & kAntialiasLineArt) != 0,
          .smooth_images = (antialias & kAntialiasImages) != 0,
          .black_point_compensation = ColorPrefs().black_point_compensation != 0,
          .glyph_cache = ThreadSlot<ThreadGlyphs>().cache};
}

void SetRasterDrawingOptions(vexel::Port& port, const DrawOptions& options) {
  if (vexel::RasterPort* raster = AsRaster(port)) {
    raster->options().overprint = options.Has(kPDDrawOverprintPreview);
    // What is printed or proofed keeps to the colour settings; the screen shows black as black.
    const bool follows_settings = options.IsPrinting() || options.Has(kPDDrawProofing);
    // With the preference off, the screen still compensates, while a print or proof does not.
    raster->options().black_point_compensation =
        !follows_settings || ColorPrefs().black_point_compensation != 0;
  }
}

void FlushIfRaster(vexel::Port& port) {
  if (vexel::RasterPort* raster = AsRaster(port)) raster->Flush();
}

Ref<const vexel::ColorSpace> DisplaySpace(vexel::ColorFamily family) {
  // A gray display shows the gray working space, the default one when the host chose none.
  if (family == vexel::ColorFamily::kGray) return WorkingSpace(family);
  const Ref<const kce::Profile>& calibration = ColorPrefs().calibration;
  // Calibration applies to RGB alone; without a profile the device space is used.
  return family == vexel::ColorFamily::kRgb && calibration
             ? vexel::ColorSpace::Calibrated(calibration)
             : vexel::ColorSpace::Device(family);
}

}  // namespace zolf
