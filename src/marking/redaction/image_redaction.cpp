#include "marking/redaction/image_redaction.h"

#include <cmath>

#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "values/geometry/fixed.h"
#include "zolf/content_elements.h"
#include "zolf/content_objects.h"

namespace zolf::redaction {
namespace {

// Samples that a region touches by less than this share of a sample keep their value.
constexpr double kEdgeAllowance = 0.0325;

struct ImageSpace {
  int components = 0;         // of a sample: 1 for Indexed and stencil masks
  int device_components = 0;  // of the colours: 1, 3 or 4 (of the base for Indexed)
  bool indexed = false, mask = false;
  int hival = 0;
  Bytes palette;
  CosArray indexed_array;
};

// The number of colour components of a family that samples can be written in, or 0.
int DeviceComponents(CosValue space, int depth = 0) {
  if (depth > 4) return 0;
  if (const auto name = space.AsName()) {
    if (*name == atoms::DeviceGray || *name == atoms::G || *name == atoms::CalGray) return 1;
    if (*name == atoms::DeviceRGB || *name == atoms::RGB || *name == atoms::CalRGB) return 3;
    if (*name == atoms::DeviceCMYK || *name == atoms::CMYK) return 4;
    return 0;
  }
  const CosArray array = space.AsArray();
  if (array.size() < 1) return 0;
  const auto family = array.Get(0).AsName();
  if (!family) return 0;
  if (*family == atoms::ICCBased && array.size() >= 2) {
    const int n = CosStream(array.Get(1)).FindInt(atoms::N).value_or(0);
    return n == 1 || n == 3 || n == 4 ? n : 0;
  }
  if (*family == atoms::CalRGB) return 3;
  if (*family == atoms::CalGray) return 1;
  return 0;
}

std::optional<ImageSpace> SpaceOf(CosDict dict) {
  ImageSpace space;
  if (dict.FindBool(atoms::ImageMask).value_or(false)) {
    space.mask = true;
    space.components = 1;
    return space;
  }
  const CosValue value = dict.Get(atoms::ColorSpace);
  if (const int n = DeviceComponents(value)) {
    space.components = space.device_components = n;
    return space;
  }
  const CosArray array = value.AsArray();
  if (array.size() == 4 && array.Get(0).IsName(atoms::Indexed)) {
    space.indexed = true;
    space.components = 1;
    space.device_components = DeviceComponents(array.Get(1));
    space.hival = array.Get(2).AsInt().value_or(-1);
    const CosValue lookup = array.Get(3);
    if (const auto text = lookup.AsString()) {
      space.palette.assign(text->begin(), text->end());
    } else if (lookup.IsStream()) {
      space.palette = CosStream(lookup).ReadAll();
    } else {
      return std::nullopt;
    }
    space.indexed_array = array;
    if (space.device_components == 0 || space.hival < 0 || space.hival > 255) return std::nullopt;
    return space;
  }
  return std::nullopt;
}

// The region's colour in a device space of `n` components, each from 0 to 1.
std::array<double, 4> DeviceColor(const Region& region, int n) {
  double r = 1, g = 1, b = 1;  // a region without a colour leaves white
  const auto f = [&](int i) { return KSFixedToDouble(region.color.value[i]); };
  if (region.filled) {
    if (region.color.space == kRedactColorGray) {
      r = g = b = f(0);
    } else if (region.color.space == kRedactColorRGB) {
      r = f(0), g = f(1), b = f(2);
    } else if (region.color.space == kRedactColorCMYK) {
      if (n == 4) return {f(0), f(1), f(2), f(3)};
      r = (1 - f(0)) * (1 - f(3)), g = (1 - f(1)) * (1 - f(3)), b = (1 - f(2)) * (1 - f(3));
    }
  }
  if (n == 1) return {0.3 * r + 0.59 * g + 0.11 * b, 0, 0, 0};
  if (n == 3) return {r, g, b, 0};
  const double k = 1 - std::max({r, g, b});
  if (k >= 1) return {0, 0, 0, 1};
  return {(1 - r - k) / (1 - k), (1 - g - k) / (1 - k), (1 - b - k) / (1 - k), k};
}

// The index of the colour in the palette, appending it while there is room; 0 when the palette
// is full (ISO 32000-1, 8.6.6.3).
int PaletteIndex(ImageSpace& space, const Region& region, int bits, CosDoc doc) {
  const auto color = DeviceColor(region, space.device_components);
  uint8_t entry[4];
  for (int i = 0; i < space.device_components; ++i) {
    entry[i] = static_cast<uint8_t>(std::trunc(std::clamp(color[i], 0.0, 1.0) * 255.0));
  }
  const size_t n = static_cast<size_t>(space.device_components);
  const int entries = std::min<int>(space.hival + 1, static_cast<int>(space.palette.size() / n));
  for (int i = 0; i < entries; ++i) {
    if (std::equal(entry, entry + n, space.palette.begin() + static_cast<ptrdiff_t>(i * n)))
      return i;
  }
  if (entries >= (1 << bits) || entries > 255) return 0;
  space.palette.resize(static_cast<size_t>(entries) * n);
  space.palette.insert(space.palette.end(), entry, entry + n);
  space.hival = entries;
  space.indexed_array.Put(2, CosValue::Int(entries));
  space.indexed_array.Put(
      3, CosNewString(doc, false, reinterpret_cast<const char*>(space.palette.data()),
                      static_cast<uint32_t>(space.palette.size())));
  return entries;
}

// The bits of one sample, component by component.
Vector<uint32_t> Replacement(ImageSpace& space, const Region& region, int bits, CosDict dict) {
  const uint32_t top = bits >= 32 ? UINT32_MAX : (1u << bits) - 1;
  double decode[8];
  const CosArray decode_array = dict.FindArray(atoms::Decode);
  const bool has_decode = decode_array.size() == 2 * space.components &&
                          decode_array.ReadNumbers(std::span(decode, 2 * space.components));
  Vector<double> values;
  if (space.mask) {
    values.push_back(has_decode ? decode[1] : 1.0);
    return {static_cast<uint32_t>(std::lround(std::clamp(values[0], 0.0, 1.0) * top))};
  }
  if (space.indexed) {
    const int index = PaletteIndex(space, region, bits, CosObjGetDoc(dict));
    return {static_cast<uint32_t>(index)};
  }
  const auto color = DeviceColor(region, space.components);
  Vector<uint32_t> samples;
  for (int i = 0; i < space.components; ++i) {
    double v = color[i];
    if (has_decode && decode[2 * i + 1] != decode[2 * i]) {
      v = (v - decode[2 * i]) / (decode[2 * i + 1] - decode[2 * i]);
    }
    samples.push_back(static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * top)));
  }
  return samples;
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

vexel::Matrix MatrixOf(PDEImage image) {
  KSFixedMatrix m;
  PDEElementGetMatrix(reinterpret_cast<PDEElement>(image), &m);
  const auto f = [](KSFixed v) { return KSFixedToDouble(v); };
  return {f(m.a), f(m.b), f(m.c), f(m.d), f(m.h), f(m.v)};
}

}  // namespace

namespace {

// Rewrites the covered samples of one image stream, drawn with `matrix`; with `shared` into a new
// stream (`*copy`), leaving the original as it was.
ImageOutcome RedactStream(CosStream stream, const vexel::Matrix& matrix, const RegionList& regions,
                          bool shared, CosStream* copy) {
  if (!stream) return ImageOutcome::kUnreadable;
  const CosDict dict = stream.Attributes();
  const CosValue filter = dict.Get(atoms::Filter);
  const auto is_jpx = [](CosValue f) { return f.IsName(atoms::JPXDecode); };
  bool jpx = is_jpx(filter);
  for (const CosValue f : filter.AsArray()) jpx |= is_jpx(f);
  // A JPEG 2000 image is taken at the space and depth its dictionary states; its decoded
  // samples must then fill the grid exactly.
  if (jpx && (!dict.Has(atoms::ColorSpace) || !dict.FindInt(atoms::BitsPerComponent) ||
              dict.FindInt(atoms::SMaskInData).value_or(0) != 0)) {
    return ImageOutcome::kUnreadable;
  }
  std::optional<ImageSpace> space = SpaceOf(dict);
  const int width = dict.FindInt(atoms::Width).value_or(0);
  const int height = dict.FindInt(atoms::Height).value_or(0);
  const int bits = space && space->mask ? 1 : dict.FindInt(atoms::BitsPerComponent).value_or(0);
  if (!space || width <= 0 || height <= 0 ||
      !(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16)) {
    return ImageOutcome::kUnreadable;
  }
  const auto inverse = matrix.Inverse();
  if (!inverse) return ImageOutcome::kUntouched;
  const size_t row_bytes = (static_cast<size_t>(width) * space->components * bits + 7) / 8;
  bool damaged = false;
  Bytes samples = stream.ReadAll(kCosOpenFiltered, &damaged);
  if (jpx && samples.size() != row_bytes * static_cast<size_t>(height)) {
    return ImageOutcome::kUnreadable;
  }
  samples.resize(row_bytes * static_cast<size_t>(height), 0);
  const vexel::Matrix to_samples = *inverse * vexel::Matrix::Scale(width, height);
  bool changed = false;
  for (const Region& region : regions) {
    if (!region.outline) continue;
    const vexel::AreaPath area = region.outline->Transform(to_samples);
    if (area.InPath({0, 0, width, height}) == vexel::AreaOverlap::kApart) continue;
    const Vector<uint32_t> sample = Replacement(*space, region, bits, dict);
    const size_t sample_bits = static_cast<size_t>(space->components) * bits;
    CoveredRuns(area, width, height, [&](int row, int first, int end) {
      uint8_t* bytes = samples.data() + row_bytes * static_cast<size_t>(row);
      for (int x = first; x < end; ++x) {
        for (int c = 0; c < space->components; ++c) {
          WriteBits(bytes, sample_bits * x + static_cast<size_t>(c) * bits, bits, sample[c]);
        }
      }
      changed = true;
    });
  }
  if (!changed) return ImageOutcome::kUntouched;
  CosStream target = stream;
  if (shared) {
    // Drawn elsewhere too: this drawing gets a copy of its own, without the Metadata.
    const CosDoc doc = CosObjGetDoc(stream);
    const CosDict entries = CosDict(CosObjCopy(dict, doc, false));
    entries.Remove(atoms::Metadata);
    entries.Remove(atoms::Length);
    target = CosStream::New(doc, ByteSpan(samples.data(), samples.size()), entries);
    *copy = target;
  }
  target.Attributes().PutName(atoms::Filter, CosName(atoms::FlateDecode));
  target.Attributes().Remove(atoms::DecodeParms);
  target.Attributes().Remove(atoms::SMaskInData);
  target.SetData(ByteSpan(samples.data(), samples.size()));
  return ImageOutcome::kRedacted;
}

}  // namespace

ImageOutcome RedactImage(PDEImage image, const RegionList& regions, PassSettings& settings,
                         bool shared, PDEImage* replacement) {
  *replacement = nullptr;
  (void)settings;
  if (!PDEImageIsCosObj(image)) return ImageOutcome::kUnreadable;
  CosObj object;
  PDEImageGetCosObj(image, &object);
  const vexel::Matrix matrix = MatrixOf(image);
  CosStream copy;
  const ImageOutcome outcome = RedactStream(CosStream(object), matrix, regions, shared, &copy);
  if (outcome != ImageOutcome::kRedacted) return outcome;
  // The soft mask covers the same square: its covered part takes the fill's grey, so that the
  // shape under the region does not stay in it either.
  const CosStream mask = CosStream(object).Attributes().FindStream(atoms::SMask);
  if (mask) {
    CosStream mask_copy;
    if (RedactStream(mask, matrix, regions, shared, &mask_copy) == ImageOutcome::kRedacted &&
        shared) {
      copy.Attributes().Put(atoms::SMask, mask_copy);
    }
  }
  if (shared) {
    KSFixedMatrix m;
    PDEElementGetMatrix(reinterpret_cast<PDEElement>(image), &m);
    const CosObj copied = copy;
    *replacement = PDEImageCreateFromCosObj(&copied, &m, nullptr, nullptr);
  }
  return ImageOutcome::kRedacted;
}

}  // namespace zolf::redaction
