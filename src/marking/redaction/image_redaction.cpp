#include "marking/redaction/image_redaction.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "color_conversion/layered_jpx.h"
#include "content/graphics/color_space_bridge.h"
#include "content/model/element.h"
#include "content/model/image.h"
#include "cos/graph/resource_enumerator.h"
#include "cos/objects/views.h"
#include "document/error_log.h"
#include "document/reference_map.h"
#include "graphics/model/color_converter.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "values/geometry/fixed.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_objects.h"

namespace zolf::redaction {
namespace {

// Samples that a region touches by less than this share of a sample keep their value.
constexpr double kEdgeAllowance = 0.0325;

struct ImageSpace {
  int components = 0;  // of a sample: 1 for Indexed and stencil masks
  bool indexed = false, mask = false;
  // The image's colour space; the base for Indexed. Null for a stencil mask.
  Ref<const vexel::ColorSpace> space;
  int hival = 0;
  Bytes palette;
  CosArray indexed_array;
  bool lookup_stream = false;  // the palette came in a stream, and grows in one
  CosStream grown_lookup;      // the stream that holds the grown palette
  // The palette grew, in an array of the image's own: `indexed_array` may be shared with other
  // images, which must keep drawing as they did.
  bool palette_changed = false;
  // The highest index the image's samples use; an entry appended there or below it would change
  // the colour of samples that readers now clamp to the last entry.
  int highest_used = -1;
};

// Inline images may name their device spaces short (ISO 32000-1, 8.9.7, table 94).
CosValue FullSpaceName(CosValue space) {
  const auto name = space.AsName();
  if (!name) return space;
  if (*name == atoms::G) return CosValue::Name(atoms::DeviceGray);
  if (*name == atoms::RGB) return CosValue::Name(atoms::DeviceRGB);
  if (*name == atoms::CMYK) return CosValue::Name(atoms::DeviceCMYK);
  return space;
}

// A space that samples can be written in; Pattern and unknown families have none.
Ref<const vexel::ColorSpace> WritableSpace(CosValue value) {
  Ref<const vexel::ColorSpace> space;
  // A space that cannot be made is no reason to fail here: the image then goes whole.
  Try([&] { space = gro::MakeVexelColorSpaceFromCos(FullSpaceName(value)); });
  if (!space || space->family() == vexel::ColorFamily::kIndexed) return nullptr;
  return space;
}

std::optional<ImageSpace> SpaceOf(CosValue value, bool image_mask) {
  ImageSpace space;
  if (image_mask) {
    space.mask = true;
    space.components = 1;
    return space;
  }
  const CosArray array = value.AsArray();
  if (array.size() == 4 && (array.Get(0).IsName(atoms::Indexed) || array.Get(0).IsName(atoms::I))) {
    space.indexed = true;
    space.components = 1;
    space.space = WritableSpace(array.Get(1));
    space.hival = array.Get(2).AsInt().value_or(-1);
    const CosValue lookup = array.Get(3);
    if (const auto text = lookup.AsString()) {
      space.palette.assign(text->begin(), text->end());
    } else if (lookup.IsStream()) {
      space.palette = CosStream(lookup).ReadAll();
      space.lookup_stream = true;
    } else {
      return std::nullopt;
    }
    space.indexed_array = array;
    if (!space.space || space.hival < 0 || space.hival > 255) return std::nullopt;
    return space;
  }
  space.space = WritableSpace(value);
  if (!space.space) return std::nullopt;
  space.components = space.space->components();
  return space;
}

// The region's colour and the device space of its code. A region without a colour is RGB black.
std::pair<Ref<const vexel::ColorSpace>, std::array<float, 4>> RegionColor(const Region& region) {
  const auto f = [&](int i) { return static_cast<float>(KSFixedToDouble(region.color.value[i])); };
  if (!region.filled) return {vexel::ColorSpace::DeviceRgb(), {0, 0, 0, 0}};
  switch (region.color.space) {
    case kRedactColorGray:
      return {vexel::ColorSpace::DeviceGray(), {f(0), 0, 0, 0}};
    case kRedactColorCMYK:
      return {vexel::ColorSpace::DeviceCmyk(), {f(0), f(1), f(2), f(3)}};
    default:
      return {vexel::ColorSpace::DeviceRgb(), {f(0), f(1), f(2), 0}};
  }
}

// The region's colour converted into `space` by the library's own conversion, so that the
// samples take the colour the region's overlay draws.
std::array<float, vexel::kMaxComponents> ConvertedColor(const Region& region,
                                                        const Ref<const vexel::ColorSpace>& space) {
  const auto [source, color] = RegionColor(region);
  std::array<float, vexel::kMaxComponents> result{};
  vexel::ConvertOneColor(source, color.data(), space, result.data());
  return result;
}

// The tints of a Separation or DeviceN space whose colour comes nearest the region's: tint
// transforms cannot be inverted, so a grid of tints is tried (for many colorants, none, all and
// each alone).
Vector<double> NearestTints(const vexel::ColorSpace& space, const Region& region) {
  const Ref<const vexel::ColorSpace> rgb = vexel::ColorSpace::DeviceRgb();
  const auto want = ConvertedColor(region, rgb);
  const int n = space.components();
  const Ref<const vexel::ColorSpace> self(&space);
  Vector<double> best(static_cast<size_t>(n), 0.0);
  double best_distance = INFINITY;
  const auto consider = [&](const vexel::Components& tints) {
    float seen[vexel::kMaxComponents] = {};
    vexel::ConvertOneColor(self, tints.data(), rgb, seen);
    double distance = 0;
    for (int i = 0; i < 3; ++i) distance += (seen[i] - want[i]) * (seen[i] - want[i]);
    if (distance < best_distance) {
      best_distance = distance;
      for (int i = 0; i < n; ++i) best[static_cast<size_t>(i)] = tints[static_cast<size_t>(i)];
    }
  };
  constexpr int kSteps = 4;  // tints 0, 0.25, ... 1
  if (n <= 4) {
    int combinations = 1;
    for (int i = 0; i < n; ++i) combinations *= kSteps + 1;
    for (int c = 0; c < combinations; ++c) {
      vexel::Components tints{};
      for (int i = 0, rest = c; i < n; ++i, rest /= kSteps + 1) {
        tints[static_cast<size_t>(i)] = static_cast<float>(rest % (kSteps + 1)) / kSteps;
      }
      consider(tints);
    }
  } else {
    vexel::Components tints{};
    consider(tints);
    for (int i = 0; i < n; ++i) tints[static_cast<size_t>(i)] = 1;
    consider(tints);
    for (int i = 0; i < n; ++i) {
      vexel::Components one{};
      one[static_cast<size_t>(i)] = 1;
      consider(one);
    }
  }
  return best;
}

// The region's colour in a space, as fractions of each component's range.
Vector<double> ColorIn(const vexel::ColorSpace& space, const Region& region) {
  const int n = space.components();
  Vector<double> fractions(static_cast<size_t>(n), 0.0);
  switch (space.family()) {
    case vexel::ColorFamily::kGray:
    case vexel::ColorFamily::kRgb:
    case vexel::ColorFamily::kCmyk:
    case vexel::ColorFamily::kLab: {
      const auto color = ConvertedColor(region, Ref<const vexel::ColorSpace>(&space));
      for (int i = 0; i < n; ++i) {
        const vexel::Interval range = space.Range(i);
        fractions[static_cast<size_t>(i)] =
            range.max > range.min ? (color[i] - range.min) / (range.max - range.min) : 0;
      }
      return fractions;
    }
    default:
      return NearestTints(space, region);
  }
}

// The index of the colour in the palette, appending it while there is room; 0 when the palette
// is full (ISO 32000-1, 8.6.6.3).
int PaletteIndex(ImageSpace& space, const Region& region, int bits, CosDoc doc) {
  const Vector<double> color = ColorIn(*space.space, region);
  const size_t n = color.size();
  Bytes entry(n);
  for (size_t i = 0; i < n; ++i) {
    entry[i] = static_cast<uint8_t>(std::trunc(std::clamp(color[i], 0.0, 1.0) * 255.0));
  }
  const int entries = std::min<int>(space.hival + 1, static_cast<int>(space.palette.size() / n));
  for (int i = 0; i < entries; ++i) {
    if (std::equal(entry.begin(), entry.end(),
                   space.palette.begin() + static_cast<ptrdiff_t>(i * n))) {
      return i;
    }
  }
  if (entries >= (1 << bits) || entries > 255) return 0;
  if (space.highest_used >= entries) {
    // The next index is already drawn, clamped to the last entry: the nearest entry serves.
    int nearest = 0;
    double best = INFINITY;
    for (int i = 0; i < entries; ++i) {
      double distance = 0;
      for (size_t k = 0; k < n; ++k) {
        const double d = double(space.palette[static_cast<size_t>(i) * n + k]) - entry[k];
        distance += d * d;
      }
      if (distance < best) {
        best = distance;
        nearest = i;
      }
    }
    return nearest;
  }
  space.palette.resize(static_cast<size_t>(entries) * n);
  space.palette.insert(space.palette.end(), entry.begin(), entry.end());
  space.hival = entries;
  if (!space.palette_changed) {
    // The grown palette goes into an array of the image's own, with the same base.
    const CosObj base = space.indexed_array.Get(1);
    const CosArray own = CosArray::New(doc);
    own.Append(CosValue::Name(atoms::Indexed));
    own.Append(CosObjIsIndirect(base) ? base : CosObjCopy(base, doc, false));
    own.Append(CosValue::Int(entries));
    own.Append(CosValue::Int(0));  // the lookup, put below
    space.indexed_array = own;
    space.palette_changed = true;
  }
  space.indexed_array.Put(2, CosValue::Int(entries));
  const ByteSpan palette(space.palette.data(), space.palette.size());
  if (!space.lookup_stream) {
    space.indexed_array.Put(3,
                            CosNewString(doc, false, reinterpret_cast<const char*>(palette.data()),
                                         static_cast<uint32_t>(palette.size())));
  } else if (space.grown_lookup) {
    space.grown_lookup.SetData(palette);
  } else {
    // A palette that came in a stream stays in one, written with Flate like the samples.
    const CosDict attributes = CosDict::New(doc);
    attributes.PutName(atoms::Filter, CosName(atoms::FlateDecode));
    space.grown_lookup = CosStream::New(doc, palette, attributes);
    space.indexed_array.Put(3, space.grown_lookup);
  }
  return entries;
}

// The bits of one sample, component by component. `decode` holds two numbers a component, or
// none.
Vector<uint32_t> Replacement(ImageSpace& space, const Region& region, int bits,
                             std::span<const double> decode, CosDoc doc) {
  const uint32_t top = bits >= 32 ? UINT32_MAX : (1u << bits) - 1;
  // A colour that the image's Decode range cannot reach takes the nearest sample: raising would
  // leave such an image's covered pixels unredacted and stop the whole redaction half done, and
  // the covered samples are replaced either way. One above full scale is written as full scale,
  // as its low bits alone would draw some other colour.
  const auto sample = [&](double v) {
    const double s = std::round(v * top);
    return static_cast<uint32_t>(std::clamp<double>(std::isnan(s) ? 0 : s, 0, top));
  };
  if (space.mask) return {sample(decode.size() >= 2 ? decode[1] : 1.0)};
  if (space.indexed) return {static_cast<uint32_t>(PaletteIndex(space, region, bits, doc))};
  const Vector<double> color = ColorIn(*space.space, region);
  Vector<uint32_t> samples;
  for (int i = 0; i < space.components; ++i) {
    double v = color[static_cast<size_t>(i)];
    const size_t d = 2 * static_cast<size_t>(i);
    if (decode.size() > d + 1 && decode[d + 1] != decode[d]) {
      v = (space.space->Range(i).At(static_cast<float>(v)) - decode[d]) /
          (decode[d + 1] - decode[d]);
    }
    samples.push_back(sample(v));
  }
  return samples;
}

uint32_t ReadBits(const uint8_t* row, size_t bit, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i, ++bit)
    value = (value << 1) | ((row[bit / 8] >> (7 - bit % 8)) & 1);
  return value;
}

void WriteBits(uint8_t* row, size_t bit, int count, uint32_t value) {
  for (int i = count - 1; i >= 0; --i, ++bit) {
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (bit % 8));
    if ((value >> i) & 1) {
      row[bit / 8] |= mask;
    } else {
      row[bit / 8] &= static_cast<uint8_t>(~mask);
    }
  }
}

// Marks in each row the samples that the area touches, shrunk by the edge allowance.
void CoveredRuns(const vexel::AreaPath& area, int width, int height,
                 FunctionRef<void(int row, int first, int end)> run) {
  const auto frame = vexel::AreaPath::FromRect({-1.0, -1.0, width + 1.0, height + 1.0});
  const vexel::AreaPath inside = area.Intersect(frame);
  if (inside.empty()) return;
  vexel::StrokeStyle edge;
  edge.width = 2 * kEdgeAllowance;
  const vexel::AreaPath shrunk = inside.Subtract(inside.Stroke(edge));
  if (shrunk.empty()) return;
  const vexel::Rect bounds = shrunk.GetBoundingBox();
  const int first_y = std::max(0, static_cast<int>(std::floor(bounds.y0)));
  const int end_y = std::min(height, static_cast<int>(std::ceil(bounds.y1)));
  for (int y = first_y; y < end_y; ++y) {
    const vexel::AreaPath strip =
        shrunk.Intersect(vexel::AreaPath::FromRect({-1.0, 1.0 * y, width + 1.0, y + 1.0}));
    // Each piece is connected, so it touches every sample column over its extent.
    const auto nodes = strip.path().nodes();
    for (size_t i = 0; i < nodes.size();) {
      double x0 = nodes[i].point.x, x1 = x0;
      size_t j = i + 1;
      for (; j < nodes.size() && nodes[j].kind != vexel::PointKind::kMove; ++j) {
        x0 = std::min(x0, nodes[j].point.x);
        x1 = std::max(x1, nodes[j].point.x);
      }
      const int first = std::max(0, static_cast<int>(std::floor(x0)));
      const int end = std::min(width, static_cast<int>(std::ceil(x1)));
      if (first < end) run(height - 1 - y, first, end);
      i = j;
    }
  }
}

// The matrix as it was read: in 16.16 an image drawn larger than 32768 units in its list's space
// (inside a form with a small Matrix, for one) would be mapped to another place.
vexel::Matrix MatrixOf(PDEImage image) {
  double m[6];
  PDEElementGetMatrixDouble(reinterpret_cast<PDEElement>(image), m);
  return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

// What the sample rewriting needs to know of an image.
struct ImageGrid {
  int width = 0, height = 0, bits = 0;
  ImageSpace space;
  Vector<double> decode;  // two numbers a component, or none
  CosDoc doc = nullptr;   // for a new palette

  size_t RowBytes() const { return (static_cast<size_t>(width) * space.components * bits + 7) / 8; }
};

// The grid of an image dictionary (an XObject's or an inline image's), or none when its samples
// cannot be written here.
std::optional<ImageGrid> GridOf(int width, int height, int bits, CosValue color_space, bool mask,
                                std::span<const double> decode) {
  std::optional<ImageSpace> space = SpaceOf(color_space, mask);
  if (mask) bits = 1;
  if (!space || width <= 0 || height <= 0 ||
      !(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16)) {
    return std::nullopt;
  }
  ImageGrid grid{width, height, bits, std::move(*space), {}, nullptr};
  // A stream of a few bytes may claim any size: past the bound the samples are not unpacked.
  if (grid.RowBytes() > limits::kRedactedImageBytes / static_cast<size_t>(height)) {
    return std::nullopt;
  }
  if (decode.size() == 2 * static_cast<size_t>(grid.space.components)) {
    grid.decode.assign(decode.begin(), decode.end());
  }
  return grid;
}

// Gives the samples under each region its colour; true when any changed. `samples` holds the
// whole grid, rows as stored.
bool RewriteSamples(Bytes& samples, ImageGrid& grid, const vexel::Matrix& matrix,
                    const RegionList& regions, RegionList* mapped) {
  const auto inverse = matrix.Inverse();
  if (!inverse) return false;
  const size_t row_bytes = grid.RowBytes();
  const vexel::Matrix to_samples = *inverse * vexel::Matrix::Scale(grid.width, grid.height);
  if (grid.space.indexed && grid.space.highest_used < 0) {
    for (int row = 0; row < grid.height; ++row) {
      const uint8_t* bytes = samples.data() + row_bytes * static_cast<size_t>(row);
      for (int x = 0; x < grid.width; ++x) {
        grid.space.highest_used = std::max(
            grid.space.highest_used,
            static_cast<int>(ReadBits(bytes, static_cast<size_t>(x) * grid.bits, grid.bits)));
      }
    }
  }
  bool changed = false;
  for (const Region& region : regions) {
    if (!region.outline) continue;
    const vexel::AreaPath area = region.outline->Transform(to_samples);
    if (area.InPath({0, 0, grid.width, grid.height}) == vexel::AreaOverlap::kApart) continue;
    if (mapped) {
      Region in_samples = region;
      in_samples.outline = area;
      mapped->push_back(std::move(in_samples));
    }
    const Vector<uint32_t> sample =
        Replacement(grid.space, region, grid.bits, grid.decode, grid.doc);
    const size_t sample_bits = static_cast<size_t>(grid.space.components) * grid.bits;
    CoveredRuns(area, grid.width, grid.height, [&](int row, int first, int end) {
      uint8_t* bytes = samples.data() + row_bytes * static_cast<size_t>(row);
      for (int x = first; x < end; ++x) {
        for (int c = 0; c < grid.space.components; ++c) {
          WriteBits(bytes, sample_bits * x + static_cast<size_t>(c) * grid.bits, grid.bits,
                    sample[static_cast<size_t>(c)]);
        }
      }
      changed = true;
    });
  }
  return changed;
}

}  // namespace

namespace {

// What the code stream of a JPEG 2000 image gives: the space and depth its samples are read in,
// which stand where the dictionary states none, and the samples of its colour channels.
struct CodeStreamView {
  CosObj space = kCosNullObj;
  int32_t bits = 0;
  Bytes samples;
  // The element's space, which is the code stream's for Lab too, as viewers draw the image: it
  // stands over the dictionary's.
  bool drawn_space = false;
};

// The code stream's view of a JPEG 2000 image element; none for other images, or when neither
// the element nor the filters can read the samples.
std::optional<CodeStreamView> CodeStreamViewOf(PDEImage image, CosStream stream) {
  if (PDEImageGetType(image) != atoms::JPXDecode) return std::nullopt;
  CodeStreamView view;
  const auto read = [&view] {
    return view.space != kCosNullObj && view.bits > 0 && !view.samples.empty();
  };
  KSErrorCode error = Try([&] {
    PDEImageAttrs attrs{};
    PDEImageGetAttrs(image, &attrs, sizeof attrs);
    view.bits = attrs.bits_per_component;
    if (const PDEColorSpace space = PDEImageGetColorSpace(image)) {
      PDEColorSpaceGetCosObj(space, &view.space);
    }
    const int32_t length = PDEImageGetDataLen(image);
    if (length <= 0) return;
    view.samples.assign(static_cast<size_t>(length), 0);
    PDEImageGetData(image, kPDEImageAsStored, view.samples.data());
  });
  view.drawn_space = true;
  if (error == kNoError && read()) return view;
  // The element has no view of a code stream behind other filters: it is read here then, at the
  // depth its decoding filter delivers.
  const std::optional<color_conversion::LayeredJpx> layered =
      color_conversion::ReadLayeredJpx(stream);
  if (!layered) return std::nullopt;
  view = CodeStreamView{};
  error = Try([&] {
    const jpx::Image& code = *layered->image;
    const jpx::Samples decoded =
        code.Decode(code.Bounds(code.max_level()), code.max_level(), {.bits = layered->bits});
    const size_t row = (static_cast<size_t>(decoded.area.width()) * code.color_channels() *
                            static_cast<size_t>(layered->bits) +
                        7) /
                       8;
    const size_t rows = decoded.area.height();
    if (decoded.damaged || row > decoded.row_bytes ||
        rows * decoded.row_bytes > decoded.data.size())
      return;
    view.samples.resize(row * rows);
    for (size_t y = 0; y < rows; ++y) {
      std::memcpy(view.samples.data() + row * y, decoded.data.data() + decoded.row_bytes * y, row);
    }
    view.space = gro::CosColorSpaceFromVexel(CosObjGetDoc(stream), layered->space.get());
    view.bits = layered->bits;
  });
  if (error != kNoError || !read()) return std::nullopt;
  return view;
}

// Rewrites the covered samples of one image stream, drawn with `matrix`; with `shared` into a new
// stream (`*copy`), leaving the original as it was.
// A soft mask is gray whatever its dictionary says (ISO 32000-1, 11.6.5.2), as readers draw it.
// A JPEG 2000 image whose dictionary leaves its space or depth to the code stream is read
// through `view`; its Flate samples then state both.
// Whether any region covers a sample of the grid drawn with `matrix`.
bool CoversSamples(const ImageGrid& grid, const vexel::Matrix& matrix, const RegionList& regions) {
  const auto inverse = matrix.Inverse();
  if (!inverse) return false;
  const vexel::Matrix to_samples = *inverse * vexel::Matrix::Scale(grid.width, grid.height);
  bool covered = false;
  for (const Region& region : regions) {
    if (!region.outline || covered) continue;
    const vexel::AreaPath area = region.outline->Transform(to_samples);
    if (area.InPath({0, 0, grid.width, grid.height}) == vexel::AreaOverlap::kApart) continue;
    CoveredRuns(area, grid.width, grid.height, [&](int, int, int) { covered = true; });
  }
  return covered;
}

// Whether a stream's filters could not be opened over its data: no decoder for one of them, or
// data or parameters that one refuses. Other failures (no memory, an interruption, a file that
// cannot be read) say nothing of the image and are raised.
bool RefusesData(KSErrorCode error) {
  return error == kErrNoDecodeFilter || error == kErrJpegFilter || error == kErrFlateFilter ||
         error == kErrLzwFilter || error == kErrCcittFilter;
}

ImageOutcome RedactStream(CosStream stream, const vexel::Matrix& matrix, const RegionList& regions,
                          bool shared, CosStream* copy, RegionList* mapped, bool soft_mask = false,
                          const CodeStreamView* view = nullptr) {
  if (!stream) return ImageOutcome::kUnreadable;
  const CosDict dict = stream.Attributes();
  const CosValue filter = dict.Get(atoms::Filter);
  const auto is_jpx = [](CosValue f) { return f.IsName(atoms::JPXDecode); };
  bool jpx = is_jpx(filter);
  for (const CosValue f : filter.AsArray()) jpx |= is_jpx(f);
  // A JPEG 2000 image is taken at the space and depth its dictionary states, else at those of
  // its code stream; its decoded samples must then fill the grid exactly.
  if (jpx && dict.FindInt(atoms::SMaskInData).value_or(0) != 0) return ImageOutcome::kUnreadable;
  if (!jpx) view = nullptr;
  if (jpx && !view && (!dict.Has(atoms::ColorSpace) || !dict.FindInt(atoms::BitsPerComponent))) {
    return ImageOutcome::kUnreadable;
  }
  const bool view_space = view && (view->drawn_space || !dict.Has(atoms::ColorSpace));
  const CosValue space = view_space ? CosValue(view->space) : dict.Get(atoms::ColorSpace);
  // The depth that a JPEG 2000 dictionary states is of no account (ISO 32000-1, 8.9.5.1): the
  // samples come at the code stream's.
  const int32_t bits = view ? view->bits : dict.FindInt(atoms::BitsPerComponent).value_or(0);
  double decode[2 * vexel::kMaxComponents];
  const CosArray decode_array = dict.FindArray(atoms::Decode);
  const size_t decode_count =
      decode_array.size() <= static_cast<int32_t>(std::size(decode)) &&
              decode_array.ReadNumbers(std::span(decode, static_cast<size_t>(decode_array.size())))
          ? static_cast<size_t>(decode_array.size())
          : 0;
  std::optional<ImageGrid> grid =
      GridOf(dict.FindInt(atoms::Width).value_or(0), dict.FindInt(atoms::Height).value_or(0), bits,
             soft_mask ? CosValue::Name(atoms::DeviceGray) : space,
             !soft_mask && dict.FindBool(atoms::ImageMask).value_or(false),
             std::span(decode, decode_count));
  if (!grid) return ImageOutcome::kUnreadable;
  grid->doc = CosObjGetDoc(stream);
  if (!matrix.Inverse()) return ImageOutcome::kUntouched;
  const size_t size = grid->RowBytes() * static_cast<size_t>(grid->height);
  bool damaged = false;
  Bytes samples;
  if (view) {
    samples = view->samples;
  } else if (const KSErrorCode error =
                 Try([&] { samples = stream.ReadAll(kCosOpenFiltered, &damaged); });
             error != kNoError) {
    // Samples behind a filter that cannot be undone here (or that refuses the data or its
    // parameters) cannot be rewritten either: an image that the regions cover any of goes whole.
    RaiseIfError(RefusesData(error) ? kNoError : error);
    return CoversSamples(*grid, matrix, regions) ? ImageOutcome::kUnreadable
                                                 : ImageOutcome::kUntouched;
  }
  if (jpx && samples.size() != size) return ImageOutcome::kUnreadable;
  // An image without data draws nothing and holds nothing to hide: filling in its samples would
  // paint the uncovered part too. Data lost to damage from its first byte cannot be told from
  // what a laxer reader might still decode, so that image goes.
  if (samples.empty()) return damaged ? ImageOutcome::kUnreadable : ImageOutcome::kUntouched;
  samples.resize(size, 0);
  if (!RewriteSamples(samples, *grid, matrix, regions, mapped)) return ImageOutcome::kUntouched;
  CosStream target = stream;
  if (shared) {
    // Drawn elsewhere too: this drawing gets a copy of its own, without the Metadata.
    const CosDoc doc = CosObjGetDoc(stream);
    const CosDict entries = CosDict(CosObjCopy(dict, doc, false));
    // The new samples are written below, once, with Flate; the old filters would be asked to
    // encode them here.
    for (const KSAtom key : {atoms::Metadata, atoms::Length, atoms::Filter, atoms::DecodeParms}) {
      entries.Remove(key);
    }
    target = CosStream::New(doc, ByteSpan(samples.data(), samples.size()), entries);
    *copy = target;
  }
  if (view_space) {
    const CosDoc doc = CosObjGetDoc(stream);
    // A space made for the element is its own: the dictionary takes a copy of a direct one.
    target.Attributes().Put(atoms::ColorSpace, CosObjIsIndirect(view->space)
                                                   ? view->space
                                                   : CosObjCopy(view->space, doc, false));
  }
  if (grid->space.palette_changed)
    target.Attributes().Put(atoms::ColorSpace, grid->space.indexed_array);
  if (view) target.Attributes().PutInt(atoms::BitsPerComponent, bits);
  target.Attributes().PutName(atoms::Filter, CosName(atoms::FlateDecode));
  target.Attributes().Remove(atoms::DecodeParms);
  target.Attributes().Remove(atoms::SMaskInData);
  target.SetData(ByteSpan(samples.data(), samples.size()));
  return ImageOutcome::kRedacted;
}

// Rewrites the covered samples of an inline image in the element itself.
ImageOutcome RedactInline(PDEImage image, const RegionList& regions, CosDoc doc) {
  // Data still encoded cannot be rewritten sample by sample.
  if (PDEImageDataIsEncoded(image, nullptr)) return ImageOutcome::kUnreadable;
  PDEImageAttrs attrs{};
  PDEImageGetAttrs(image, &attrs, sizeof attrs);
  const PDEColorSpace color_space = PDEImageGetColorSpace(image);
  CosObj space_obj = kCosNullObj;
  if (color_space) PDEColorSpaceGetCosObj(color_space, &space_obj);
  const bool mask = (attrs.flags & kPDEImageAttrIsMask) || !color_space;
  // The attributes hold eight slots whatever the image has: the decode array gives its count.
  double decode[std::size(attrs.decode)];
  size_t decode_count = 0;
  if (attrs.flags & kPDEImageAttrHasDecode) {
    KSFixed values[std::size(attrs.decode)];
    const int32_t count = PDEImageGetDecodeArray(image, values, std::size(values));
    for (int32_t i = 0; i < count; ++i) decode[decode_count++] = KSFixedToDouble(values[i]);
  }
  std::optional<ImageGrid> grid = GridOf(attrs.width, attrs.height, attrs.bits_per_component,
                                         space_obj, mask, std::span(decode, decode_count));
  if (!grid) return ImageOutcome::kUnreadable;
  grid->doc = doc;
  const int32_t length = PDEImageGetDataLen(image);
  if (length <= 0) return ImageOutcome::kUntouched;
  Bytes samples(static_cast<size_t>(length), 0);
  PDEImageGetData(image, 0, samples.data());
  samples.resize(grid->RowBytes() * static_cast<size_t>(grid->height), 0);
  if (!RewriteSamples(samples, *grid, MatrixOf(image), regions, nullptr)) {
    return ImageOutcome::kUntouched;
  }
  if (grid->space.palette_changed) {
    // The palette grew by the fill: the image takes the changed space.
    const CosObj changed = grid->space.indexed_array;
    const PDEColorSpace grown = PDEColorSpaceCreateFromCosObj(&changed);
    PDEImageSetColorSpace(image, grown);
    PDERelease(reinterpret_cast<PDEObject>(grown));
  }
  samples.resize(static_cast<size_t>(length), 0);
  PDEImageSetData(image, 0, samples.data(), 0);
  return ImageOutcome::kRedacted;
}

// Counts, for each stencil mask stream, the image dictionaries that name it as their /Mask: the
// reference map does not follow that entry.
class MaskReferrers final : public CosResourceEnumerator {
 public:
  explicit MaskReferrers(HashMap<CosObj, int, CosObjHasher>& counts) : counts_(counts) {}

  void EnumImage(CosDict image) override {
    if (!IsVisited(image)) {
      if (const CosStream mask = image.FindStream(atoms::Mask)) ++counts_[mask];
    }
    CosResourceEnumerator::EnumImage(image);
  }

 private:
  HashMap<CosObj, int, CosObjHasher>& counts_;
};

// Whether a mask or alternate may be used by anything but the image that names it: referred to
// from more than one place in the document, or already changed for another drawing.
bool UsedElsewhere(PassSettings& settings, CosStream stream, bool stencil) {
  if (settings.changed_forms.contains(stream)) return true;
  const PDDoc doc = settings.doc;
  if (PDDocGetReferenceMapState(doc) == 0) PDDocBuildReferenceMap(doc, nullptr, nullptr);
  uint32_t count = PDDocCountReferences(doc, CosObjGetID(stream));
  if (stencil) {
    if (!settings.mask_referrers) {
      settings.mask_referrers.emplace();
      MaskReferrers(*settings.mask_referrers).EnumDocument(PDDocGetCosDoc(doc));
    }
    const auto found = settings.mask_referrers->find(stream);
    if (found != settings.mask_referrers->end()) count += static_cast<uint32_t>(found->second);
  }
  return count != 1;
}

// Whether any region meets the unit square that `matrix` maps onto the page: an image's masks
// and alternates cover that square as the image does.
bool MeetsImage(const vexel::Matrix& matrix, const RegionList& regions) {
  const auto inverse = matrix.Inverse();
  if (!inverse) return false;
  return std::ranges::any_of(regions, [&](const Region& region) {
    return region.outline &&
           region.outline->Transform(*inverse).InPath({0, 0, 1, 1}) != vexel::AreaOverlap::kApart;
  });
}

// What became of each image met under one drawing, by its stream: one that names itself among
// its alternates, or is reached again by more than one road, is gone through once.
struct ImageVisit {
  bool finished = false;
  ImageOutcome outcome = ImageOutcome::kUntouched;
  CosStream copy;
};
using ImageVisits = HashMap<CosObj, ImageVisit, CosObjHasher>;

ImageOutcome RedactWithRelated(CosStream stream, const vexel::Matrix& matrix,
                               const RegionList& regions, bool shared, PassSettings& settings,
                               int depth, ImageVisits& visits, CosStream* copy, RegionList* mapped,
                               const CodeStreamView* view = nullptr);

// What stands for an image drawn (its soft mask, its explicit stencil mask and its alternates,
// with theirs) covers the same square: the covered parts go from all of them, so that no printer
// or viewer that picks another of them shows what the region hid. `target` is the dictionary that
// the drawing takes: `dict` itself, or its copy when the image is `shared`. One of these that
// anything else may use is redacted as a copy that only `target` names; an alternate whose
// samples cannot be rewritten leaves the list of alternates. False when a mask cannot be
// rewritten: it would still show the shape of what the regions hid, so the image must go.
// `changed` is set when any of them was rewritten or left the list.
bool RedactRelated(CosDict dict, CosDict target, const vexel::Matrix& matrix,
                   const RegionList& regions, bool shared, PassSettings& settings, int depth,
                   ImageVisits& visits, bool& changed) {
  if (depth >= limits::kContentNesting) return false;
  for (const KSAtom key : {atoms::SMask, atoms::Mask}) {
    const CosStream mask = dict.FindStream(key);
    if (!mask || (key == atoms::Mask && !dict.Has(atoms::ColorSpace))) continue;
    const bool mask_shared = shared || UsedElsewhere(settings, mask, key == atoms::Mask);
    CosStream mask_copy;
    RegionList in_mask;
    const ImageOutcome outcome =
        RedactStream(mask, matrix, regions, mask_shared, &mask_copy, &in_mask, key == atoms::SMask);
    if (outcome == ImageOutcome::kUnreadable) return false;
    if (outcome != ImageOutcome::kRedacted) continue;
    changed = true;
    if (mask_shared) {
      target.Put(key, mask_copy);
      settings.RecordDrawing(mask);
    } else {
      settings.RecordDrawing(mask, std::move(in_mask));
    }
  }
  const CosArray alternates = dict.FindArray(atoms::Alternates);
  if (!alternates) return true;
  const CosDoc doc = CosObjGetDoc(dict);
  // The entries that stay, with whether each is new. Once anything in the list changes (and
  // always for a copy), the drawing takes a new list, so that another image holding the same
  // list keeps it as it was.
  Vector<std::pair<CosValue, bool>> kept;
  bool list_changed = false;
  for (int32_t i = 0, n = static_cast<int32_t>(alternates.size()); i < n; ++i) {
    const CosValue entry = alternates.Get(i);
    const CosDict alternate = entry.AsDict();
    const CosStream image = alternate.FindStream(atoms::Image);
    if (!image) {
      kept.emplace_back(entry, false);
      continue;
    }
    const bool image_shared = shared || UsedElsewhere(settings, image, false);
    CosStream image_copy;
    RegionList in_image;
    ImageOutcome outcome;
    bool again = false;
    if (const auto seen = visits.find(image); seen != visits.end()) {
      // An alternate that stands for itself has no end: it leaves the list, as a reader that
      // followed it would draw nothing.
      outcome = seen->second.finished ? seen->second.outcome : ImageOutcome::kUnreadable;
      image_copy = seen->second.copy;
      again = true;
    } else {
      visits[image] = {};
      outcome = RedactWithRelated(image, matrix, regions, image_shared, settings, depth + 1, visits,
                                  &image_copy, &in_image);
      visits[image] = {true, outcome, image_copy};
    }
    if (outcome == ImageOutcome::kUntouched) {
      kept.emplace_back(entry, false);
      continue;
    }
    list_changed = true;
    if (outcome == ImageOutcome::kUnreadable) {
      if (!again) {
        PDDocErrLogAdd(settings.doc, kErrBadImage,
                       "An alternate image under a redaction region left its list: its samples "
                       "cannot be rewritten.");
      }
      continue;
    }
    if (image_shared) {
      const CosDict entry_copy(CosObjCopy(alternate, doc, false));
      entry_copy.Put(atoms::Image, image_copy);
      kept.emplace_back(entry_copy, true);
      if (!again) settings.RecordDrawing(image);
    } else {
      kept.emplace_back(entry, false);
      if (!again) settings.RecordDrawing(image, std::move(in_image));
    }
  }
  if (list_changed) changed = true;
  if (!shared && !list_changed) return true;
  const CosArray list = CosArray::New(doc);
  for (const auto& [value, fresh] : kept) {
    list.Append(fresh ? value : CosValue(CosObjCopy(value, doc, false)));
  }
  target.Put(atoms::Alternates, list);
  return true;
}

// Rewrites the covered samples of an image stream and of what stands for it, drawn with
// `matrix`; with `shared` into a copy (`*copy`) that takes copies of those it changes. The
// regions may miss every sample of an image (the one drawn, or a coarse alternate at any level)
// and still cover samples of its finer mask or alternates, which a viewer or printer may draw in
// its place: those go all the same.
ImageOutcome RedactWithRelated(CosStream stream, const vexel::Matrix& matrix,
                               const RegionList& regions, bool shared, PassSettings& settings,
                               int depth, ImageVisits& visits, CosStream* copy, RegionList* mapped,
                               const CodeStreamView* view) {
  const ImageOutcome outcome =
      RedactStream(stream, matrix, regions, shared, copy, mapped, false, view);
  if (outcome == ImageOutcome::kUnreadable) return outcome;
  const bool own_samples = outcome == ImageOutcome::kRedacted;
  if (!own_samples && !MeetsImage(matrix, regions)) return outcome;
  if (!own_samples) {
    if (mapped) mapped->clear();
    if (shared) {
      *copy = CosStream(CosObjCopy(stream, CosObjGetDoc(stream), false));
      copy->Attributes().Remove(atoms::Metadata);
    }
  }
  const auto drop_copy = [&] {
    if (*copy) CosObjDestroy(*copy);
    *copy = CosStream();
  };
  bool related_changed = false;
  if (!RedactRelated(stream.Attributes(), shared ? copy->Attributes() : stream.Attributes(), matrix,
                     regions, shared, settings, depth, visits, related_changed)) {
    drop_copy();
    return ImageOutcome::kUnreadable;
  }
  if (!own_samples && !related_changed) {
    drop_copy();
    return ImageOutcome::kUntouched;
  }
  return ImageOutcome::kRedacted;
}

}  // namespace

ImageOutcome RedactImage(PDEImage image, const RegionList& regions, PassSettings& settings,
                         bool shared, PDEImage* replacement, RegionList* mapped) {
  *replacement = nullptr;
  if (!PDEImageIsCosObj(image)) return RedactInline(image, regions, PDDocGetCosDoc(settings.doc));
  CosObj object;
  PDEImageGetCosObj(image, &object);
  const CosStream stream(object);
  const vexel::Matrix matrix = MatrixOf(image);
  CosStream copy;
  const std::optional<CodeStreamView> view = CodeStreamViewOf(image, stream);
  ImageVisits visits;
  visits[stream] = {};
  const ImageOutcome outcome = RedactWithRelated(stream, matrix, regions, shared, settings, 0,
                                                 visits, &copy, mapped, view ? &*view : nullptr);
  if (outcome != ImageOutcome::kRedacted) return outcome;
  if (shared) {
    // The matrix as it was read: one rounded to 16.16 moves the image by a few millionths,
    // which shifts an edge that lies on a pixel boundary by a pixel.
    const double m[6] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
    const CosObj copied = copy;
    *replacement = PDEImageCreateFromCosObjDouble(&copied, m, nullptr, nullptr);
  }
  return ImageOutcome::kRedacted;
}

}  // namespace zolf::redaction
