// The plate writer: the page is drawn once into a raster of the process inks and one plane for
// each spot ink, overprinting as the graphics state says; a plate is then one plane, written as
// the gray of its ink in an EPS file of the crop box.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>

#include "codecs/flate/flate.h"
#include "color/catalog.h"
#include "document/color_preferences.h"
#include "document/pages/page.h"
#include "graphics/print/print_port.h"
#include "layers/visibility.h"
#include "print/gray_to_black.h"
#include "print/separations/separations.h"
#include "render/page/conversions.h"
#include "render/page/page_content.h"
#include "render/page/page_drawing.h"
#include "render/page/port_tools.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "zolf/atom.h"
#include "zolf/layers.h"
#include "zolf/page.h"
#include "zolf/page_matrix.h"
#include "zolf/stream.h"

namespace zolf::print {

// The page's inks drawn once: four process planes, then the spots.
struct InkRaster {
  int32_t width = 0, height = 0, channels = 0;
  Vector<String> inks;
  Bytes pixels;
  double width_points = 0, height_points = 0;
};

namespace {

constexpr std::string_view kProcessInks[] = {"Cyan", "Magenta", "Yellow", "Black"};
// The resolution of plates, which a page too large for it lowers.
constexpr double kPlateDpi = 300;

// The page's spot colourants, the first space of each, but those converted to process; the
// library's stand-in for gray has none.
Vector<Ref<const vexel::ColorSpace>> SpotSpaces(PDPage page, const DrawOptions& options,
                                                std::span<const String> to_process) {
  Vector<Ref<const vexel::ColorSpace>> spots;
  for (const auto& space : PageContent::Of(page)->SpotsToDraw(options.DetectorOptions()).spaces()) {
    if (spots.size() == limits::kPageSpotPlanes) break;
    const String& colorant = space->colorants()[0];
    const auto same = [&](const auto& spot) { return spot->colorants()[0] == colorant; };
    const bool process =
        std::ranges::find(kProcessInks, std::string_view(colorant)) != std::end(kProcessInks);
    if (colorant != "KestFakeGray" && !process && std::ranges::none_of(spots, same) &&
        std::ranges::find(to_process, colorant) == to_process.end()) {
      spots.push_back(space);
    }
  }
  return spots;
}

// Passes what is drawn on to a raster, each paint through a colour pipeline first. It is a raster
// port itself, so that drawing treats it as the raster it fills.
class MappedRasterPort final : public vexel::RasterPort {
 public:
  MappedRasterPort(Ref<vexel::RasterPort> inner, Ref<vexel::ColorPipeline> pipeline)
      : inner_(std::move(inner)), pipeline_(std::move(pipeline)) {}

  bool WantsMarkers() const override { return inner_->WantsMarkers(); }
  bool WantsText() const override { return inner_->WantsText(); }
  const vexel::Raster& raster() const override { return inner_->raster(); }
  vexel::RasterOptions& options() override { return inner_->options(); }
  vexel::IntRect ClipBounds() const override { return inner_->ClipBounds(); }
  void Flush() override { inner_->Flush(); }

 private:
  bool OnBeginGroup(const vexel::GroupAttributes& attributes) override {
    inner_->SetMatrix(matrix());
    return inner_->BeginGroup(attributes);
  }
  void OnEndGroup() override { inner_->EndGroup(); }
  void OnDraw(const vexel::Leaf& leaf) override {
    inner_->SetMatrix(matrix());
    if (!leaf.paint) return inner_->Draw(leaf);
    vexel::Leaf mapped = leaf;
    mapped.paint = pipeline_->Apply(leaf.paint);
    inner_->Draw(mapped);
  }
  void OnMark(const vexel::Marker& marker) override { inner_->Mark(marker); }

  Ref<vexel::RasterPort> inner_;
  Ref<vexel::ColorPipeline> pipeline_;
};

DrawOptions PlateOptions() {
  return DrawOptions::FromFlags(kPDDrawForPrinting | kPDDrawAnnots | kPDDrawOverprintPreview);
}

// The job's CMYK: the working space, else the library's default CMYK.
Ref<const vexel::ColorSpace> ProcessSpace() {
  const auto& working = ColorPrefs().choices.working_spaces[size_t(vexel::ColorFamily::kCmyk)];
  return vexel::ColorSpace::Calibrated(working ? working : kce::DefaultCmykProfile());
}

// Drawn with `layers`, or without them as the document's layers print.
InkRaster DrawInks(PDPage page, std::span<const String> to_process, bool gray_to_black,
                   PDOCContext layers) {
  const DrawOptions options = PlateOptions();
  InkRaster r;
  for (std::string_view ink : kProcessInks) r.inks.emplace_back(ink);
  const Vector<Ref<const vexel::ColorSpace>> spots = SpotSpaces(page, options, to_process);
  for (const auto& spot : spots) r.inks.push_back(spot->colorants()[0]);
  r.channels = static_cast<int32_t>(r.inks.size());

  const vexel::Rect crop = ToRect(page->geometry.crop_box);
  r.width_points = std::abs(crop.x1 - crop.x0);
  r.height_points = std::abs(crop.y1 - crop.y0);
  if (PDPageGetRotate(page) % 180 != 0) std::swap(r.width_points, r.height_points);
  // A page too large for the resolution gets the most pixels that the limit allows.
  const double area = std::max(r.width_points * r.height_points, 1.0) * r.channels;
  const double scale = std::min(kPlateDpi / 72, std::sqrt(limits::kPlateBytes / area) * 0.99);
  const auto pixels = [&](double points) {
    const double n = std::ceil(points * scale - 1e-6);
    Require(n >= 1 && n <= limits::kRasterSide, kErrNumberOutOfRange);
    return static_cast<int32_t>(n);
  };
  r.width = pixels(r.width_points);
  r.height = pixels(r.height_points);
  const int64_t bytes = int64_t{r.width} * r.height * r.channels;
  Require(bytes <= limits::kPlateBytes, kErrNumberOutOfRange);
  r.pixels.resize(static_cast<size_t>(bytes));  // no ink

  vexel::Raster raster{.pixels = r.pixels.data(),
                       .row_bytes = ptrdiff_t{r.width} * r.channels,
                       .bounds = {0, 0, r.width, r.height},
                       .color_space = ProcessSpace(),
                       .spots = spots};
  // Plates are for imagesetters, which set hard edges: only images are smoothed.
  vexel::RasterOptions raster_options = MakeRasterOptions(kAntialiasImages);
  raster_options.overprint = true;
  Ref<vexel::RasterPort> port = vexel::RasterPort::Make(std::move(raster), raster_options);
  // The job's gray-to-black segment maps the colours on their way into the raster.
  if (gray_to_black) {
    const Ref<vexel::ColorPipeline> pipeline = vexel::ColorPipeline::New();
    pipeline->AppendSegment(MakeRef<RGBGrayToKSegment>());
    port = MakeRef<MappedRasterPort>(std::move(port), pipeline);
  }
  KSFixedMatrix flipped;
  PDPageGetFlippedMatrix(page, &flipped);
  port->SetMatrix(ToMatrix(flipped) * vexel::Matrix{scale, 0, 0, scale, 0, 0});
  AutoFreeOCContext printed;
  if (!layers) {
    printed.reset(PDOCContextMakeCopyWithAutoStateChanges(
        PDDocGetOCContext(page->doc), PDDocGetOCConfig(page->doc), atoms::Print));
    layers = printed.get();
  }
  DrawRequest request;
  request.options = options;
  request.layers = layers;
  PDPageDrawCore(page, *port, request);
  port->Flush();
  return r;
}

// The ink's plane as gray: white where there is no ink, all white for an ink beyond the planes.
Bytes PlateGray(const InkRaster& r, size_t ink) {
  Bytes gray;
  gray.ResizeForOverwrite(size_t(r.width) * r.height);
  for (size_t i = 0; i < gray.size(); ++i) {
    gray[i] = ink < size_t(r.channels) ? 255 - r.pixels[i * r.channels + ink] : 255;
  }
  return gray;
}

}  // namespace

HostPlates::HostPlates(PDPage page, Vector<String> to_process, bool gray_to_black,
                       PDOCContext layers)
    : page_(page), to_process_(std::move(to_process)), gray_to_black_(gray_to_black) {
  PDOCContextAddRef(layers);
  layers_.reset(layers);
}
HostPlates::~HostPlates() = default;

void HostPlates::Paint(vexel::Port& port, std::string_view ink, const vexel::Rect& area) {
  if (!raster_) {
    raster_ =
        std::make_unique<InkRaster>(DrawInks(page_, to_process_, gray_to_black_, layers_.get()));
  }
  const InkRaster& r = *raster_;
  const size_t plane = size_t(std::ranges::find(r.inks, ink) - r.inks.begin());
  vexel::ImageInfo info;
  info.width = r.width;
  info.height = r.height;
  info.color_space = vexel::ColorSpace::DeviceGray();
  const Ref<const vexel::Image> image =
      vexel::Image::FromBuffer(std::move(info), PlateGray(r, plane));
  // The image's first row is the page's top.
  port.Draw(vexel::Leaf::ForImage(
      image, vexel::Matrix{area.width(), 0, 0, area.height(), area.x0, area.y0}));
}

Vector<String> PageInks(PDPage page) {
  Vector<String> inks;
  for (std::string_view ink : kProcessInks) inks.emplace_back(ink);
  for (const auto& spot : SpotSpaces(page, PlateOptions(), {})) {
    inks.push_back(spot->colorants()[0]);
  }
  return inks;
}

Vector<String> PaintedInks(PDPage page, std::span<const String> to_process, PDOCContext layers) {
  const InkRaster r = DrawInks(page, to_process, false, layers);
  Vector<String> painted;
  const auto channels = static_cast<size_t>(r.channels);
  for (size_t ink = 0; ink < channels; ++ink) {
    for (size_t i = ink; i < r.pixels.size(); i += channels) {
      if (r.pixels[i] != 0) {
        painted.push_back(r.inks[ink]);
        break;
      }
    }
  }
  return painted;
}

Vector<String> InksToProcess(const PDSeparationSpec* spec) {
  Vector<String> inks;
  if (!spec || !spec->plates) return inks;
  for (uint32_t i = 0; i < spec->plateCount; ++i) {
    const PDSeparationPlate* plate = spec->plates[i];
    if (!plate || plate->EmitState != kPDInkConvertToProcess) continue;
    if (const char* name = KSAtomGetString(plate->Colorant)) inks.emplace_back(name);
  }
  return inks;
}

}  // namespace zolf::print
