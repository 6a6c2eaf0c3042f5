/*
 * Draws a page or a content stream into a bitmap that the caller provides. The entries turn their
 * arguments into a RasterJob, and Rasterize carries it out: it lays out the bitmap, answers with
 * its size if there is no buffer, and otherwise makes a raster port and hands it to the page's or
 * the object's drawing. A caller therefore asks twice with the same arguments, first without a
 * buffer to learn the size. The PDPageDrawContentsToMemory entry and its Ex form pass through
 * DrawPageToMemory, which rounds the destination and picks the profile; the others take both from
 * the client's record.
 */
#include "render/page/memory_drawing.h"

#include <cmath>
#include <cstring>

#include "color/catalog.h"
#include "document/color_preferences.h"
#include "document/pages/page.h"
#include "document/preferences.h"
#include "render/page/blending_space.h"
#include "render/page/conversions.h"
#include "render/page/object_drawing.h"
#include "render/page/page_drawing.h"
#include "render/page/port_tools.h"
#include "render/resources/color_settings.h"
#include "runtime/atoms.h"
#include "values/text/text_ptr.h"

using namespace zolf;

namespace zolf {
namespace {

// At least one of page and content must be set. The matrix becomes the port's, and the destination
// gives the bitmap's bounds.
struct RasterJob {
  PDPage page = nullptr;
  CosDict content;  // is drawn in place of the page
  DrawRequest request;
  vexel::Matrix matrix;
  vexel::Rect destination;
  KSAtom color_space = KSAtomNull;
  Ref<const kce::Profile> profile;
  // Holds the signed and the unsigned counts of the entries unchanged, so that a bad value reaches
  // the check in DescribeRaster as it was given.
  int64_t bits_per_component = 0;
  int32_t greek_level = 0;
  void* buffer = nullptr;
  uint32_t buffer_size = 0;
};

// Raises for an atom other than the three device spaces, the null atom included.
vexel::ColorFamily FamilyOf(KSAtom color_space) {
  if (color_space == atoms::DeviceGray) return vexel::ColorFamily::kGray;
  if (color_space == atoms::DeviceRGB) return vexel::ColorFamily::kRgb;
  Require(color_space == atoms::DeviceCMYK);
  return vexel::ColorFamily::kCmyk;
}

// Rounds outward, so that partly covered pixels belong to the bitmap: 10.2 to 20.1 becomes 10 to
// 21, which is 11 pixels.
vexel::IntRect PixelBounds(const vexel::Rect& area) {
  Require(!area.IsNothing());
  const auto whole = [](double value) {
    // Must come before the cast, which is undefined for a double that int cannot hold. NaN fails
    // the comparison too.
    Require(std::abs(value) <= vexel::IntRect::kMaxCoordinate, kErrNumberOutOfRange);
    return static_cast<int>(value);
  };
  const vexel::IntRect bounds = {whole(std::floor(area.x0)), whole(std::floor(area.y0)),
                                 whole(std::ceil(area.x1)), whole(std::ceil(area.y1))};
  Require(!bounds.IsEmpty());
  return bounds;
}

// Checks the format and lays out the rows without touching the pixels, so it also serves a request
// for the size alone, where the buffer is null.
vexel::Raster DescribeRaster(const RasterJob& job) {
  const DrawOptions& options = job.request.options;
  const vexel::ColorFamily family = FamilyOf(job.color_space);
  // One bit per component is for gray only; the other families need 8.
  Require(job.bits_per_component == 8 ||
          (job.bits_per_component == 1 && family == vexel::ColorFamily::kGray));
  vexel::Raster raster{.pixels = static_cast<uint8_t*>(job.buffer),
                       .bounds = PixelBounds(job.destination),
                       .color_space = vexel::ColorSpace::Device(family),
                       .bits_per_component = static_cast<int>(job.bits_per_component),
                       .has_alpha = options.wants_alpha,
                       .swap_components = options.Has(kPDDrawSwapComponents)};
  const int64_t samples = raster.color_space->components() + (raster.has_alpha ? 1 : 0);
  // Rows are padded to whole 32-bit words. Five RGB pixels at 8 bits take 120 bits: (120 + 31) /
  // 32 * 4 gives 16 bytes, one of them padding. With alpha they take 160 bits and exactly 20
  // bytes.
  raster.row_bytes = (samples * job.bits_per_component * raster.bounds.width() + 31) / 32 * 4;
  return raster;
}

// Paper that lets everything through.
void ClearToTransparent(const vexel::Raster& raster) {
  // Counts bytes, so the raster must have 8 bits per component and an alpha; Rasterize checks both
  // before the call.
  const int step = raster.color_space->components() + 1;
  // No ink in CMYK and full light in gray and RGB: white either way.
  const uint8_t paper = raster.color_space->family() == vexel::ColorFamily::kCmyk ? 0 : UINT8_MAX;
  for (int y = 0; y < raster.bounds.height(); ++y) {
    uint8_t* row = raster.pixels + y * raster.row_bytes;
    std::memset(row, paper, raster.row_bytes);
    // Alpha is the first byte of a pixel: with RGB the step is 4, and bytes 0, 4, 8 and so on
    // become 0.
    for (int x = 0; x < raster.bounds.width(); ++x) row[ptrdiff_t{x} * step] = 0;
  }
}

Ref<vexel::RasterPort> MakePort(vexel::Raster raster, const RasterJob& job) {
  // A bitmap with alpha stays in its plain device space, even if the job has a profile.
  if (job.profile && !raster.has_alpha) {
    Require(job.profile->channels() == raster.color_space->components(), kErrRasterizerPort);
    raster.color_space = vexel::ColorSpace::Calibrated(job.profile);
  }
  Ref<vexel::RasterPort> port;
  const KSErrorCode error = Try([&] {
    port = vexel::RasterPort::Make(raster, MakeRasterOptions(job.request.options.antialias));
  });
  // The caller's arguments were checked before, so a bad parameter at this point is reported as a
  // failure to make the port. Other errors are raised as they are.
  RaiseIfError(error == kErrBadParameter ? kErrRasterizerPort : error);
  port->SetMatrix(job.matrix);
  return port;
}

uint32_t Rasterize(RasterJob job) {
  Require(job.page || job.content);
  const vexel::Raster raster = DescribeRaster(job);
  const int64_t size = raster.row_bytes * raster.bounds.height();
  // The size is returned as 32 bits and must not wrap, or the buffer would be compared with too
  // small a number.
  Require(size <= UINT32_MAX, kErrNumberOutOfRange);
  // A request for the size ends before the buffer size and the profile are looked at, but a bad
  // destination or colour format has already raised.
  if (!job.buffer) return static_cast<uint32_t>(size);
  Require(job.buffer_size >= size);

  DrawOptions& options = job.request.options;
  // Cleared before the options reach PageNeedsOwnGroup and the drawing, so the flag has no effect
  // when drawing to memory.
  options.flags &= ~kPDDrawPlainPageGroup;
  // Content is excluded because the test needs a page, which may be null when there is content.
  if (raster.has_alpha && raster.bits_per_component == 8 && !job.content &&
      PageNeedsOwnGroup(job.page, options)) {
    // The caller gets the page's own alpha and colours, with nothing under them.
    ClearToTransparent(raster);
    // Erasing would paint the page background over the transparent bitmap.
    options.flags &= ~kPDDrawErase;
  }
  // While it draws, the thread's greeking and smoothing are the drawing's own.
  const ScopedValue greek_level(Prefs().greek_level, static_cast<int16_t>(job.greek_level));
  const ScopedValue antialias(Prefs().antialias_level, static_cast<int16_t>(options.antialias));
  const Ref<vexel::RasterPort> port = MakePort(raster, job);
  if (job.content) {
    PDDrawCosObjCore(job.content, *port, job.request);
  } else {
    PDPageDrawCore(job.page, *port, job.request);
  }
  return static_cast<uint32_t>(size);
}

// Null leaves the bitmap in the plain device space.
Ref<const kce::Profile> DestinationProfile(PDDoc doc, KSAtom color_space) {
  const ColorPreferences& prefs = ColorPrefs();
  // RGB takes the calibration profile of the preferences and does not consult the document's
  // output intent.
  if (color_space == atoms::DeviceRGB) return prefs.calibration;
  const vexel::ColorFamily family = FamilyOf(color_space);
  const Ref<const vexel::ColorSpace> intent = OutputIntentSpace(doc);
  // The intent serves only a bitmap of its own family: for a gray bitmap, a document with a CMYK
  // intent falls through to the gray working space.
  if (intent && intent->family() == family && intent->profile()->can_be_destination()) {
    return intent->profile();
  }
  // Indexed by family, so the working spaces must stay in the order of the ColorFamily values.
  return prefs.choices.working_spaces[static_cast<size_t>(family)];
}

vexel::Rect AreaOf(const PDRasterRect& r) {
  return vexel::Rect::Between({r.left, r.bottom}, {r.right, r.top});
}

DrawRequest MakeRequest(DrawOptions options, const PDRasterRect& update,
                        const PDRasterCancel* cancel, PDOCContext layers) {
  DrawRequest request{.options = options, .layers = layers};
  // An all-zero rectangle leaves the update unset, so a client may simply zero the field.
  if (AreaOf(update) != vexel::Rect{}) request.update = AreaOf(update);
  if (cancel) request.cancel = {cancel->proc, cancel->data};
  return request;
}

// Without the check, a buffer size of -1 would become 4294967295 and pass as large enough for
// nearly any bitmap.
uint32_t Unsigned(int32_t size) {
  Require(size >= 0, kErrNumberOutOfRange);
  return static_cast<uint32_t>(size);
}

// Can fail only when the size alone is asked for: with a buffer, Rasterize has already held the
// size to a buffer size that came from an int32_t.
int32_t Signed(uint32_t size) {
  Require(size <= INT32_MAX, kErrNumberOutOfRange);
  return static_cast<int32_t>(size);
}

// The job that a client's record describes; both records name their fields alike.
template <class Record>
RasterJob JobOf(PDPage page, CosObj content, const Record& record, DrawOptions options,
                const PDRasterCancel* cancel, uint32_t buffer_size) {
  return {.page = page,
          .content = content,
          .request = MakeRequest(options, record.update, cancel, record.layers),
          .matrix = ToMatrix(record.matrix),
          .destination = AreaOf(record.destination),
          .color_space = record.color_space,
          .profile = Ref(record.profile),
          .bits_per_component = record.bits_per_component,
          .greek_level = record.greek_level,
          .buffer = record.buffer,
          .buffer_size = buffer_size};
}

// What PDPageDrawContentsToMemory and its form with a cabinet share: the destination is rounded to
// whole pixels, and a bitmap of gray or CMYK is in the document's output intent or working space.
uint32_t DrawPageToMemory(PDPage page, DrawRequest request, const vexel::Matrix& matrix,
                          KSAtom color_space, int64_t bits_per_component,
                          const vexel::Rect& destination, void* buffer, uint32_t buffer_size) {
  const PDDoc doc = Checked(page).doc;
  request.options.flags |= kPDDrawNoRetainedTree;
  // Rounding to nearest makes the outward rounding of PixelBounds a no-op: 10.4 to 20.4 becomes 10
  // to 20, 10 pixels, where a client's record would get 11. A destination such as 10.1 to 10.4
  // becomes empty and is refused. The profile is looked up only if something will be drawn.
  return Rasterize({.page = page,
                    .request = std::move(request),
                    .matrix = matrix,
                    .destination = {std::round(destination.x0), std::round(destination.y0),
                                    std::round(destination.x1), std::round(destination.y1)},
                    .color_space = color_space,
                    .profile = buffer ? DestinationProfile(doc, color_space) : nullptr,
                    .bits_per_component = bits_per_component,
                    .greek_level = Prefs().greek_level,
                    .buffer = buffer,
                    .buffer_size = buffer_size});
}

}  // namespace

// The layout that function-table clients fill.
static_assert(sizeof(PDRasterRecord) == 128);

uint32_t PDPageRasterize(PDPage page, CosObj content, const PDRasterRecord* record,
                         const PDRasterCancel* cancel) {
  Require(record && record->size);
  return Rasterize(JobOf(page, content, *record, DrawOptions::FromCab(record->params), cancel,
                         record->buffer_size));
}

int32_t PDPageDrawContentsToMemoryWithParams(PDPage page, CosObj content,
                                             const PDRasterParams* params,
                                             const PDRasterCancel* cancel) {
  Require(params);
  const DrawOptions options = DrawOptions::FromFlags(params->flags, params->smoothing);
  return Signed(
      Rasterize(JobOf(page, content, *params, options, cancel, Unsigned(params->buffer_size))));
}

uint32_t PDPageDrawContentsToMemoryWithArgs(
    PDPage page, CosObj content, KSAtom color_space, const kce::Profile* profile,
    const uint32_t* profile_count, uint32_t bits_per_component, KSCab params, int32_t greek_level,
    PDOCContext layers, const KSFloatMatrix* matrix, const PDRasterRect* destination,
    const PDRasterRect* update, void* buffer, uint32_t buffer_size, const PDRasterCancel* cancel) {
  // Returns 0 where the neighbouring entries raise, so a caller must not take 0 for the size of a
  // bitmap.
  if (!matrix || !destination || !update) return 0;
  const PDRasterRecord record = {.size = sizeof(PDRasterRecord),
                                 .color_space = color_space,
                                 .profile = profile,
                                 .profile_count = profile_count,
                                 .bits_per_component = bits_per_component,
                                 .params = params,
                                 .greek_level = greek_level,
                                 .layers = layers,
                                 .matrix = *matrix,
                                 .destination = *destination,
                                 .update = *update,
                                 .buffer = buffer,
                                 .buffer_size = buffer_size};
  return PDPageRasterize(page, content, &record, cancel);
}

uint32_t PDPageDrawContentsToMemoryEx(PDPage page, KSCab params, const KSDoubleMatrix* matrix,
                                      const KSDoubleRect* update, KSAtom color_space,
                                      uint32_t bits_per_component, const KSDoubleRect* destination,
                                      void* buffer, uint32_t buffer_size, KSCancelProc cancel,
                                      void* cancel_data) {
  Require(matrix && destination);
  // The drawing keeps no tree of graphics for later drawings, and the caller's cabinet says so
  // from now on.
  if (params) KSCabPutBool(params, "NoRetainedGOTree", true);
  // Read after the cabinet was changed. DrawPageToMemory sets kPDDrawNoRetainedTree in any case,
  // which covers a null cabinet.
  DrawRequest request{.options = DrawOptions::FromCab(params),
                      .update = ToOptionalRect(update),
                      .cancel = {cancel, cancel_data}};
  // An overprint preview may be made in the profile of the press that it previews. The profile
  // serves this drawing only.
  Ref<const kce::Profile> blending_profile = BlendingProfilePreference();
  const KSText description = params ? KSCabGetText(params, "BlendingProfileDesc") : nullptr;
  if (description && request.options.Has(kPDDrawOverprintPreview)) {
    // A description that matches no profile leaves the one from the preferences in force.
    if (auto named = kce::ProfileFromDescription(Utf8Of(description))) {
      blending_profile = std::move(named);
    }
  }
  // Must outlive the drawing below; the old preference returns when this goes out of scope, also
  // if the drawing raises.
  const ScopedValue blending(BlendingProfilePreference(), std::move(blending_profile));
  return DrawPageToMemory(page, std::move(request), ToMatrix(*matrix), color_space,
                          bits_per_component, ToRect(*destination), buffer, buffer_size);
}

}  // namespace zolf

// Runs in Guard, unlike the other entries here, which let errors pass to their caller.
int32_t PDPageDrawContentsToMemory(PDPage page, PDPageDrawFlags flags, const KSFixedMatrix* matrix,
                                   const KSFixedRect* update, PDSmoothFlags smoothing,
                                   KSAtom color_space, int32_t bits_per_component,
                                   const KSFixedRect* destination, void* buffer,
                                   int32_t buffer_size, KSCancelProc cancel, void* cancel_data) {
  return Guard([&] {
    Require(matrix && destination);
    DrawRequest request{.options = DrawOptions::FromFlags(flags, smoothing),
                        .cancel = {cancel, cancel_data}};
    // Null and all-zero rectangles both mean no update area.
    if (update && ToRect(*update) != vexel::Rect{}) request.update = ToRect(*update);
    return Signed(DrawPageToMemory(page, std::move(request), ToMatrix(*matrix), color_space,
                                   bits_per_component, ToRect(*destination), buffer,
                                   Unsigned(buffer_size)));
  });
}
