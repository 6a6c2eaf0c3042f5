/*
 * Renders a page at thumbnail size and packs it into the rows of the request. DrawThumbnail checks
 * the sample depth, DrawPixels draws with one byte per component, and Pack reduces those bytes to
 * the requested depth or to palette indices. True-colour thumbnails are drawn larger and averaged
 * in between. Pack runs last and not at all after a cancellation, so a cancelled request leaves
 * the rows as they were.
 */
#include "render/page/thumbnail_drawing.h"

#include <algorithm>

#include "document/pages/page.h"
#include "document/preferences.h"
#include "layers/visibility.h"
#include "render/page/conversions.h"
#include "render/page/page_drawing.h"
#include "render/page/palette.h"
#include "render/page/port_tools.h"
#include "render/resources/color_settings.h"
#include "runtime/atoms.h"

namespace zolf {
namespace {

constexpr int kTrueColorBits = 24;
constexpr int kMostSampleBits = 16;

// Stays cancelled, whichever part of the drawing heard of it.
struct CancelLatch {
  static KSBool Ask(void* data) {
    auto& latch = *static_cast<CancelLatch*>(data);
    // Once the answer has been yes, the host is not asked again, so a later no cannot undo it.
    latch.cancelled = latch.cancelled || latch.host();
    return latch.cancelled;
  }

  Canceller host;
  bool cancelled = false;
};

Ref<const vexel::ColorSpace> SpaceOf(const ThumbnailFormat& format) {
  // A count other than 1 or 3 is taken as CMYK.
  if (format.components == 1) return vexel::ColorSpace::DeviceGray();
  return format.components == 3 ? DisplaySpace(vexel::ColorFamily::kRgb)
                                : vexel::ColorSpace::DeviceCmyk();
}

// An 8-bit RGB thumbnail is drawn at this many times its size in each direction, and each of its
// pixels is the mean of the block of drawn pixels that it covers.
constexpr int kPhotoFactor = 4;

// The mean of each `factor` x `factor` block, component by component, rounded down.
Bytes Averaged(ByteSpan drawn, int width, int height, int components, int factor) {
  const size_t drawn_row = static_cast<size_t>(width) * factor * components;
  const int block = factor * factor;
  Bytes pixels(static_cast<size_t>(width) * height * components);
  uint8_t* out = pixels.data();
  for (int y = 0; y < height; ++y) {
    const uint8_t* top = drawn.data() + static_cast<size_t>(y) * factor * drawn_row;
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        // A block of 4 x 4 samples sums to 4080 at most. Fifteen samples of 255 and one of 0 give
        // 3825 / 16 = 239.
        int sum = 0;
        for (int dy = 0; dy < factor; ++dy) {
          const uint8_t* sample = top + dy * drawn_row + (x * factor) * components + c;
          for (int dx = 0; dx < factor; ++dx, sample += components) sum += *sample;
        }
        *out++ = static_cast<uint8_t>(sum / block);
      }
    }
  }
  return pixels;
}

// A byte for each component.
std::optional<Bytes> DrawPixels(PDPage page, const ThumbnailRequest& request) {
  StoreEngineDisplayProfile();
  const ThumbnailFormat& format = request.format;
  const int factor = format.BitsPerPixel() == kTrueColorBits ? kPhotoFactor : 1;
  const int width = request.width * factor, height = request.height * factor;
  const int row_bytes = width * format.components;
  Bytes pixels(static_cast<size_t>(row_bytes) * height);
  const auto port = vexel::RasterPort::Make({.pixels = pixels.data(),
                                             .row_bytes = row_bytes,
                                             .bounds = {0, 0, width, height},
                                             .color_space = SpaceOf(format)},
                                            MakeRasterOptions(Prefs().antialias_level));
  // A white ground, so that the places the page leaves unpainted come out white.
  port->Draw(vexel::Leaf{.shape = vexel::Shape::Everything(), .paint = vexel::Paint::Gray(1)});

  KSFixedMatrix flipped;
  PDPageGetFlippedMatrix(page, &flipped);
  // The scale grows with the bitmap, so the page fills the same share of it. With a factor of 4, a
  // width of 100 becomes 400 and a scale of 0.125 becomes 0.5.
  const double scale = KSFixedToDouble(request.scale) * factor;
  port->SetMatrix(ToMatrix(flipped) * vexel::Matrix::Scale(scale, scale));

  // The thumbnail gets a layer context of its own, made from the document's initial state and then
  // adjusted for viewing, so the layers that a host has switched elsewhere do not show in it.
  const AutoFreeOCContext layers(PDOCContextNewWithInitialState(page->doc));
  if (layers)
    PDOCContextApplyAutoStateChanges(layers.get(), PDDocGetOCConfig(page->doc), atoms::View);
  CancelLatch latch{request.cancelled};
  PDPageDrawCore(
      page, *port,
      {.options = DrawOptions::FromFlags(kPDDrawErase | kPDDrawAnnots | kPDDrawNoRetainedTree),
       .cancel = {CancelLatch::Ask, &latch},
       .layers = layers.get()});
  // The latch is read here because the core may return normally after stopping early, and a
  // half-drawn page must not pass for a thumbnail.
  if (latch.cancelled) return std::nullopt;
  if (factor == 1) return pixels;
  return Averaged(pixels, request.width, request.height, format.components, factor);
}

// Writes the sample with its highest bit first and may cross byte borders. For index 3 with 2
// bits, the places are 6 and 7, so sample 2 sets 0x02 in the first byte. It sets bits and never
// clears them, so the row must start out as zeros.
void PutSample(uint8_t* row, size_t index, int bits, uint32_t sample) {
  for (int bit = 0; bit < bits; ++bit) {
    const size_t place = index * bits + bit;
    if (sample >> (bits - 1 - bit) & 1) row[place / 8] |= 0x80 >> place % 8;
  }
}

void Pack(const uint8_t* pixel, const ThumbnailRequest& request) {
  const ThumbnailFormat& format = request.format;
  const int bits = format.bits_per_component, components = format.components;
  const uint32_t most = (1u << bits) - 1;
  // An index must fit its sample.
  const ByteSpan table =
      format.lookup.first(std::min<size_t>(format.lookup.size(), (most + 1) * components));
  // PutSample relies on these zeros, and they also give the padding at the row ends a fixed value.
  std::ranges::fill(request.rows, 0);
  for (int y = 0; y < request.height; ++y) {
    uint8_t* row = &request.rows[y * format.RowBytes(request.width)];
    for (int x = 0; x < request.width; ++x, pixel += components) {
      if (!table.empty()) {
        PutSample(row, x, bits, NearestEntry(table, pixel, components));
        continue;
      }
      for (int c = 0; c < components; ++c) {
        // Scales 0 to 255 onto 0 to most, rounding to the nearest. With 4 bits, 200 becomes (3000
        // + 127) / 255 = 12. At 16 bits the product still fits in 32 bits.
        PutSample(row, x * components + c, bits, (pixel[c] * most + UINT8_MAX / 2) / UINT8_MAX);
      }
    }
  }
}

}  // namespace

bool DrawThumbnail(PDPage page, const ThumbnailRequest& request) {
  const int bits = request.format.bits_per_component;
  // Checked before drawing, since Pack shifts by this depth and its arithmetic is meant for no
  // more than 16 bits.
  Require(bits >= 1 && bits <= kMostSampleBits, kErrRasterizerPort);
  const std::optional<Bytes> pixels = DrawPixels(page, request);
  if (pixels) Pack(pixels->data(), request);
  return pixels.has_value();
}

}  // namespace zolf
