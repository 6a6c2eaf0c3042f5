/*
 * Turns an image and its mask into shaders for a brush, at about the size at which they will show.
 * Reduce finds the part of the unit square that the painted area touches, opens the producer's
 * rows at a suitable size, and has ReadWindow average them into planes of colour and alpha.
 * Colours that the unpacker has not mapped go through MapColors: decoding first, matte removal
 * next, conversion to the layer's channels last. If Reduce gives nothing for the main image, the
 * brush stays as it was.
 */
#include "graphics/raster/image_shader.h"

#include <cmath>

#include "graphics/model/pixel_math.h"
#include "graphics/raster/box_filter.h"
#include "graphics/raster/pixmap_shader.h"
#include "graphics/raster/sample_unpacker.h"
#include "graphics/raster/shape_scanner.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

constexpr int kLevels = 256;
constexpr int kRowsBetweenPolls = 256;
// Samples that grow larger than this many pixels show as blocks, unless the image says otherwise.
constexpr double kLargestSmoothedSample = 3;

using Table = std::array<uint8_t, kLevels>;

// The part of an image that shows, at no more than the device's resolution.
struct ReducedImage {
  Pixmap pixels;
  Sampling sampling;
  bool is_mapped = false;  // the colours are the layer's already
};

// Image rows run downwards while the unit square's y runs up, so y is flipped: with a height of 4,
// y = 1 lands on row 0 and y = 0.25 on row 3.
Matrix UnitToGrid(int width, int height) {
  return {1.0 * width, 0, 0, -1.0 * height, 0, 1.0 * height};
}

// The samples of a grid that interpolation can reach from a part of the unit square.
IntRect WindowOn(int width, int height, const Rect& part) {
  return UnitToGrid(width, height)
      .MapRect(part)
      .RoundOut()
      .Inflate(1)
      .Intersect({0, 0, width, height});
}

// Plans one sample for each device pixel, but never more than the image has nor fewer than one:
// 1000 samples across 300.2 pixels are asked for as 301.
ImageRequest PlanRequest(const ImageInfo& info, const Matrix& to_device, const Rect& part) {
  const auto needed = [](double pixels, int samples) {
    return static_cast<int>(std::clamp<double>(std::ceil(pixels), 1, samples));
  };
  int width = needed(to_device.ScaleX(), info.width),
      height = needed(to_device.ScaleY(), info.height);
  // Both sides are halved until the window fits the limit. Rounding up keeps a side from reaching
  // 0: 5 goes to 3, 2, 1 and stays there.
  while (WindowOn(width, height, part).Area() > limits::kReducedImagePixels) {
    width = (width + 1) / 2;
    height = (height + 1) / 2;
  }
  const IntRect window = WindowOn(width, height, part);
  const Reduction across = {info.width, width}, down = {info.height, height};
  return {{across.SourceBegin(window.x0), down.SourceBegin(window.y0), across.SourceEnd(window.x1),
           down.SourceEnd(window.y1)},
          width,
          height};
}

// Parts the last channel from the others, and undoes the multiplication by it.
Pixmap SplitAlpha(const Plane& samples, bool multiplied, MemoryBudget& budget) {
  const IntRect& bounds = samples.bounds();
  const int n = samples.channels() - 1;
  Pixmap result = {Plane(bounds, n, budget), Plane(bounds, 1, budget)};
  const uint8_t* in = samples.Row(bounds.y0);
  uint8_t *color = result.color.Row(bounds.y0), *alpha = result.alpha.Row(bounds.y0);
  for (int64_t i = 0; i < bounds.Area(); ++i, in += n + 1) {
    const int a = alpha[i] = in[n];
    // Alpha 0 would divide by zero and full alpha changes nothing, so both are copied. Otherwise a
    // sample of 64 under alpha 128 becomes (64 * 255 + 64) / 128 = 128; the cap catches a colour
    // greater than its alpha.
    const bool divide = multiplied && a != 0 && a != kOpaque;
    for (int c = 0; c < n; ++c)
      *color++ = divide ? std::min((in[c] * kOpaque + a / 2) / a, kOpaque) : in[c];
  }
  return result;
}

void ClearFrom(const Plane& plane, int y) {
  for (; y < plane.bounds().y1; ++y) std::fill_n(plane.Row(y), plane.row_size(), 0);
}

template <typename Value>
Table Tabulate(const Value& value_of) {
  Table table;
  for (int level = 0; level < kLevels; ++level) table[level] = value_of(ToFraction(level));
  return table;
}

void Translate(const Plane& plane, int channel, const Table& table) {
  if (table == Tabulate(ToByte)) return;
  uint8_t* sample = plane.Row(plane.bounds().y0) + channel;
  const int step = plane.channels();
  for (int64_t i = plane.bounds().Area(); i > 0; --i, sample += step) *sample = table[*sample];
}

Table OpacityTable(const Image& mask) {
  // Decoding is linear, so it can be applied to averaged samples. A stencil paints where the
  // decoded sample is 0, hence the inversion: with a decode of 0 to 1, level 0 becomes 255.
  const Interval decode = mask.Decode(0);
  const bool is_stencil = mask.info().kind == ImageKind::kStencil;
  return Tabulate(
      [&](float sample) { return ToByte(is_stencil ? 1 - decode.At(sample) : decode.At(sample)); });
}

// Rows that the data lacks are transparent.
Pixmap ReadWindow(const Image& image, ImageRows& rows, Reduction across, Reduction down,
                  const IntRect& window, SampleUnpacker& unpacker, const PaintSite& site) {
  Plane samples(window, unpacker.color_channels() + unpacker.has_alpha(), site.budget);
  const auto read_row = [&](int y) {
    if (y % kRowsBetweenPolls == kRowsBetweenPolls - 1) site.Poll();
    const uint8_t* row = rows.Row(y);
    return row ? unpacker.Unpack(row) : nullptr;
  };
  const int end = BoxFilter(across, down, read_row, samples);
  // The rows from `end` on have no data, so they are zeroed before SplitAlpha reads them; zero
  // alpha makes them transparent.
  ClearFrom(samples, end);
  const ImageInfo& info = image.info();
  if (unpacker.has_alpha()) {
    // If the image has its own alpha and a matte, RemoveMatte does the division later, and
    // dividing here too would do it twice. Colours already mapped skip that step, so they are
    // divided here.
    return SplitAlpha(samples, !info.has_alpha || info.matte.empty() || unpacker.maps_colors(),
                      site.budget);
  }
  Pixmap pixels;
  if (info.kind != ImageKind::kColor) {
    Translate(samples, 0, OpacityTable(image));
    pixels.alpha = std::move(samples);
  } else {
    pixels.color = std::move(samples);
    if (end == window.y1) return pixels;
    pixels.alpha = Plane(window, 1, site.budget);
    pixels.alpha.Fill(kOpaque);
  }
  // Clearing must follow the table: in a stencil the zeros set above may have become opaque.
  ClearFrom(pixels.alpha, end);
  return pixels;
}

std::optional<ReducedImage> Reduce(const Image& image, const PaintSite& site, InkMapper* mapper) {
  const ImageInfo& info = image.info();
  const Matrix to_device = FitImageToGrid(site.to_device);
  const std::optional<Matrix> to_unit = to_device.Inverse();
  if (!to_unit || info.width == 0 || info.height == 0) return std::nullopt;
  Require(std::max(info.width, info.height) <= limits::kImageSide, kErrDrawing);
  const Rect part = to_unit->MapRect(Rect::From(site.area)).Intersect(Rect::Unit());
  if (part.IsNothing()) return std::nullopt;

  const ImageRequest request = PlanRequest(info, to_device, part);
  const Ref<ImageRows> rows = image.producer()->Open(request);
  if (!rows || rows->width() <= 0 || rows->height() <= 0) return std::nullopt;
  // The producer may return another size than was asked for, so the reductions start from what it
  // gave and never enlarge: rows 300 wide for a request of 400 stay at 300.
  const Reduction across = {rows->width(), std::min(rows->width(), request.width)};
  const Reduction down = {rows->height(), std::min(rows->height(), request.height)};
  const IntRect window = WindowOn(across.target, down.target, part);
  const int first = across.SourceBegin(window.x0);
  SampleUnpacker unpacker(image, mapper, first, across.SourceEnd(window.x1) - first);

  // Device pixels for each sample of the full image, not of the reduced one: 100 samples over 250
  // pixels make 2.5 and may be smoothed, over 400 they make 4 and show as blocks.
  const double sample_size =
      std::max(to_device.ScaleX() / info.width, to_device.ScaleY() / info.height);
  const Sampling sampling = {
      .device_to_pixmap = *to_unit * UnitToGrid(across.target, down.target),
      .interpolate =
          info.interpolate || (site.options.smooth_images && sample_size <= kLargestSmoothedSample),
      .alpha_is_shape = info.kind != ImageKind::kAlpha && !info.has_alpha};
  return ReducedImage{ReadWindow(image, *rows, across, down, window, unpacker, site), sampling,
                      unpacker.maps_colors()};
}

// Undoes the blending with the matte colour (ISO 32000-1, 11.6.5.3).
void RemoveMatte(const Plane& color, const Plane& alpha, const ImageInfo& info) {
  const IntRect& bounds = color.bounds();
  const uint8_t* opacity = alpha.Row(bounds.y0);
  for (int c = 0; c < color.channels(); ++c) {
    // The matte goes to the same byte scale as the samples, which MapColors has decoded by now.
    // With a matte of 255, a sample of 205 and an opacity of 128, the colour is 255 - 50 * 255 /
    // 128 = 156.
    const int matte = info.color_space->Range(c).ToByte(info.matte[c]);
    uint8_t* sample = color.Row(bounds.y0) + c;
    for (int64_t i = 0; i < bounds.Area(); ++i, sample += color.channels()) {
      if (opacity[i] == 0 || opacity[i] == kOpaque) continue;
      *sample = std::clamp(matte + (*sample - matte) * kOpaque / opacity[i], 0, kOpaque);
    }
  }
}

// The mean of some bits is a mixture of the colours of 0 and 1.
Plane MapBilevel(const Image& image, const Plane& means, const InkMapper& mapper,
                 MemoryBudget& budget) {
  // An averaged level is the share of bits that are 1, not a colour value: 128 is about half of
  // them. So just the two end colours are mapped, and each level gets a mix.
  const Interval decode = image.Decode(0);
  Pixel zero, one;
  mapper.Map(&decode.min, zero.data());
  mapper.Map(&decode.max, one.data());
  Bytes table;
  for (int level = 0; level < kLevels; ++level) {
    for (int c = 0; c < mapper.channels(); ++c) table.push_back(Mix(zero[c], one[c], level));
  }
  const IntRect& bounds = means.bounds();
  Plane mapped(bounds, mapper.channels(), budget);
  LookUpPixels(means.Row(bounds.y0), bounds.Area(), table.data(), mapper.channels(),
               mapped.Row(bounds.y0));
  return mapped;
}

// `matte_alpha` is the opacity of the samples, if they were preblended and it is known.
Plane MapColors(const Image& image, Plane samples, const Plane* matte_alpha, InkMapper& mapper,
                const PaintSite& site) {
  const ImageInfo& info = image.info();
  if (info.bits_per_component == 1 && samples.channels() == 1) {
    return MapBilevel(image, samples, mapper, site.budget);
  }
  // Brings the bytes from the image's decode to the space's own range, which the steps below work
  // in: a decode of 1 to 0 over a range of 0 to 1 turns level 0 into 255.
  for (int c = 0; c < samples.channels(); ++c) {
    const Interval decode = image.Decode(c), range = info.color_space->Range(c);
    if (decode == range) continue;
    Translate(samples, c, Tabulate([&](float sample) { return range.ToByte(decode.At(sample)); }));
  }
  if (matte_alpha) RemoveMatte(samples, *matte_alpha, info);
  if (mapper.IsIdentity()) return samples;
  const IntRect& bounds = samples.bounds();
  Plane mapped(bounds, mapper.channels(), site.budget);
  for (int y = bounds.y0; y < bounds.y1; ++y) {
    if (y % kRowsBetweenPolls == kRowsBetweenPolls - 1) site.Poll();
    mapper.MapRow(samples.Row(y), mapped.Row(y), bounds.width());
  }
  return mapped;
}

const Plane* FindMatteAlpha(const ImageInfo& info, const ReducedImage& image,
                            const std::optional<ReducedImage>& mask) {
  if (info.matte.empty()) return nullptr;
  if (info.has_alpha) return &image.pixels.alpha;
  // RemoveMatte pairs pixels by index, so a separate mask serves only if it was reduced to the
  // same grid and window; otherwise null leaves the matte in the colours.
  const bool same_grid = mask && mask->sampling.device_to_pixmap == image.sampling.device_to_pixmap;
  return same_grid && mask->pixels.bounds() == image.pixels.bounds() ? &mask->pixels.alpha
                                                                     : nullptr;
}

ShaderPtr ToShader(ReducedImage& image) {
  return MakePixmapShader(MakeRef<SharedPixmap>(std::move(image.pixels)), image.sampling);
}

}  // namespace

bool LoadImage(const Image& image, const PaintSite& site, InkMapper& mapper, Brush& brush) {
  const ImageInfo& info = image.info();
  std::optional<ReducedImage> reduced = Reduce(image, site, &mapper);
  if (!reduced) return false;
  // An image whose mask gives no data is better shown whole than not at all.
  std::optional<ReducedImage> mask = info.mask ? Reduce(*info.mask, site, nullptr) : std::nullopt;
  if (!reduced->is_mapped) {
    // This points into `reduced` or `mask`, whose pixels ToShader moves away, so the colours must
    // be mapped before either shader is made.
    const Plane* matte_alpha = FindMatteAlpha(info, *reduced, mask);
    Plane& color = reduced->pixels.color;
    color = MapColors(image, std::move(color), matte_alpha, mapper, site);
  }
  brush.shader = ToShader(*reduced);
  if (mask) brush.masks.push_back(ToShader(*mask));
  return true;
}

bool LoadImageMask(const Image& mask, const PaintSite& site, Brush& brush) {
  if (mask.info().kind == ImageKind::kColor) return false;
  std::optional<ReducedImage> reduced = Reduce(mask, site, nullptr);
  if (reduced) brush.masks.push_back(ToShader(*reduced));
  return reduced.has_value();
}

}  // namespace zolf::vexel
