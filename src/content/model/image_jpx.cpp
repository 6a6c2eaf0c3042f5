// The JPEG 2000 decoder object of an image element: geometry, depth, colour space and samples of
// a JPXDecode image.
#include <algorithm>
#include <cstring>
#include <span>

#include "color/transform.h"
#include "content/graphics/color_space_bridge.h"
#include "content/model/document_record.h"
#include "content/model/image.h"
#include "content/model/image_view.h"
#include "graphics/model/color_space.h"
#include "io/streams/memory_streams.h"
#include "render/images/jpx_source.h"
#include "runtime/atoms.h"

using namespace zolf;

namespace {

// A palette value of `depth` bits scaled to 8.
uint8_t EightBits(uint32_t value, int depth) {
  // Deep values keep their top 8 bits: at depth 12, 4095 >> 4 gives 255.
  if (depth >= 8) return static_cast<uint8_t>(value >> std::min(depth - 8, 31));
  // Shallow values stretch so that the largest reaches 255: at depth 4, 9 becomes 9 * 255 / 15 =
  // 153. Taking the depth as at least 1 keeps the divisor from being 0.
  return static_cast<uint8_t>(value * 255 / ((1u << std::max(depth, 1)) - 1));
}

// sYCC samples of `bits` each (8, or 16 big-endian) as sRGB, in place (IEC 61966-2-1, Amendment 1).
void YccToRgb(std::span<uint8_t> pixels, int bits) {
  const bool wide = bits > 8;
  const float most = wide ? 65535 : 255, neutral = wide ? 32768 : 128;
  const size_t size = wide ? 2 : 1;
  const auto get = [&](size_t at) -> float {
    return wide ? static_cast<float>(pixels[at] << 8 | pixels[at + 1]) : pixels[at];
  };
  const auto put = [&](size_t at, float value) {
    // Rounds to nearest. The clamp comes before the cast, since turning a negative or too large
    // float into an unsigned integer is undefined.
    const auto level = static_cast<uint32_t>(std::clamp(value + 0.5f, 0.f, most));
    if (wide) {
      pixels[at] = static_cast<uint8_t>(level >> 8);
      pixels[at + 1] = static_cast<uint8_t>(level);
    } else {
      pixels[at] = static_cast<uint8_t>(level);
    }
  };
  for (size_t i = 0; i + 3 * size <= pixels.size(); i += 3 * size) {
    // All three samples are read before the first is written, because the results land on the same
    // bytes.
    const float y = get(i), blue = get(i + size) - neutral, red = get(i + 2 * size) - neutral;
    put(i, y + 1.402f * red);
    put(i + size, y - 0.3441f * blue - 0.7141f * red);
    put(i + 2 * size, y + 1.772f * blue);
  }
}

// CIELab samples of `bits` each (8, or 16 big-endian), spanning `ranges`, as colours of
// `destination`, in place.
void LabToProfile(std::span<uint8_t> pixels, int bits, const Vector<vexel::Interval>& ranges,
                  const Ref<const kce::Profile>& destination) {
  constexpr std::array<float, 3> kD50 = {0.9642f, 1, 0.8249f};
  // `ranges` must hold three entries. The profile takes the limits of the second and third; the
  // first is used only where levels are turned into values below.
  const Ref<const kce::Profile> lab = kce::Profile::FromCalibration(
      kce::ProfileSpace::kLab,
      {.white_point = kD50, .range = {ranges[1].min, ranges[1].max, ranges[2].min, ranges[2].max}});
  const Ref<const kce::Transform> transform = kce::Transform::Get(lab, destination);
  Require(transform != nullptr, kErrBadColorSpace);
  const bool wide = bits > 8;
  const float most = wide ? 65535 : 255;
  const size_t size = wide ? 2 : 1;
  for (size_t i = 0; i + 3 * size <= pixels.size(); i += 3 * size) {
    float from[3], to[3];
    for (size_t c = 0; c < 3; ++c) {
      const size_t at = i + c * size;
      const float level = wide ? static_cast<float>(pixels[at] << 8 | pixels[at + 1]) : pixels[at];
      // Maps a level linearly onto its component's range: with a range of 0 to 100 and 8 bits,
      // level 51 becomes 20.
      from[c] = ranges[c].min + (ranges[c].max - ranges[c].min) * level / most;
    }
    transform->Apply(from, to);
    for (size_t c = 0; c < 3; ++c) {
      const size_t at = i + c * size;
      // Results are taken as fractions from 0 to 1: in 8 bits, 0.5 becomes 127.5 + 0.5 = 128. The
      // clamp keeps values outside that span from wrapping round.
      const auto level = static_cast<uint32_t>(std::clamp(to[c], 0.f, 1.f) * most + 0.5f);
      if (wide) {
        pixels[at] = static_cast<uint8_t>(level >> 8);
        pixels[at + 1] = static_cast<uint8_t>(level);
      } else {
        pixels[at] = static_cast<uint8_t>(level);
      }
    }
  }
}

}  // namespace

namespace zolf {

std::optional<Ref<const jpx::Image>> PDEOpenJPXImage(CosObj stream) {
  const CosStream image(stream);
  if (!image) return std::nullopt;
  // The JPEG 2000 data must be the stream's only filter, under Filter or FFilter.
  CosValue filter = image.Get(atoms::Filter);
  if (filter.IsNull()) filter = image.Get(atoms::FFilter);
  // A one-element array counts as its element. A longer one stays an array and fails the name test
  // below, so data with a further filter is turned down.
  if (filter.IsArray() && CosArray(filter).size() == 1) filter = CosArray(filter).Get(0);
  if (!filter.IsName(atoms::JPXDecode)) return std::nullopt;
  std::optional<Ref<const jpx::Image>> opened;
  // A failure to read or parse the data leaves `opened` empty instead of passing on. The
  // constructor below turns that into an error, while _t_PDEImageJPX::Load just returns.
  Try([&] {
    opened = Ref<const jpx::Image>(MakeRef<jpx::Image>(image.ReadAll(kCosOpenUnfiltered)));
  });
  return opened;
}

PDEImageJPXImpl::PDEImageJPXImpl(CosObj stream) : stream_(stream) {
  std::optional<Ref<const jpx::Image>> opened = PDEOpenJPXImage(stream);
  Require(opened.has_value(), kErrBadImage);
  image_ = std::move(*opened);
  const jpx::Rect bounds = image_->Bounds(image_->max_level());
  width_ = static_cast<int32_t>(bounds.width());
  height_ = static_cast<int32_t>(bounds.height());
  num_components_ = static_cast<int32_t>(image_->color_components());
  const auto& components = image_->geometry().components;
  for (size_t i = 0; i < components.size() && i < sizeof depths_; ++i) {
    depths_[i] = components[i].depth;
  }
}

int32_t PDEImageJPXImpl::BitsPerComponent(bool indices) const {
  if (indices && has_palette()) return image_->DeliveredBits() > 8 ? 16 : 8;
  // For colours this is a nominal depth: 12 gives 16, 6 gives 4 and 3 gives 2. It is not the
  // storage size, as DataSize counts a whole byte per sample up to depth 8 and two bytes above.
  const int32_t d = image_->MaxBitDepth();
  if (d > 8) return 16;
  if (d == 8) return 8;
  if (d > 4) return 4;
  if (d == 3) return 2;
  return d;
}

uint64_t PDEImageJPXImpl::DataSize(bool indices) const {
  const bool as_indices = indices && has_palette();
  const uint64_t scale = (as_indices ? BitsPerComponent(true) : image_->MaxBitDepth()) > 8 ? 2 : 1;
  // The product is formed in 64 bits because it can pass 32. For example, 100 by 50 pixels with 3
  // components of 12 bits take 100 * 50 * 3 * 2 = 30000 bytes.
  return uint64_t{static_cast<uint32_t>(width_)} * static_cast<uint32_t>(height_) *
         static_cast<uint32_t>(as_indices ? 1 : num_components_) * scale;
}

Bytes PDEImageJPXImpl::Decode(bool indices) const {
  const bool as_indices = indices && has_palette();
  const bool wide = (as_indices ? BitsPerComponent(true) : image_->MaxBitDepth()) > 8;
  jpx::SampleFormat format;
  format.bits = wide ? 16 : 8;
  const jpx::Samples samples =
      image_->Decode(image_->Bounds(image_->max_level()), image_->max_level(), format);
  Bytes out(static_cast<size_t>(DataSize(indices)));
  const size_t row =
      static_cast<size_t>(width_) * (as_indices ? 1 : num_components_) * (wide ? 2 : 1);
  const jpx::Palette* palette = as_indices ? nullptr : image_->palette();
  for (int32_t y = 0; y < height_ && y < static_cast<int32_t>(samples.area.height()); ++y) {
    const uint8_t* from = samples.data.data() + samples.row_bytes * y;
    uint8_t* to = out.data() + row * y;
    if (!palette) {
      std::memcpy(to, from, std::min(row, samples.row_bytes));
      continue;
    }
    // Each index becomes its entry's colour, in 8 bits.
    const size_t across = std::min<size_t>(width_, samples.area.width());
    // The width of an index is worked out from the row: 200 bytes across 100 pixels mean 2 bytes
    // each, joined high byte first. An empty row must not be divided by.
    const size_t index_bytes = across ? std::max<size_t>(1, samples.row_bytes / across) : 1;
    for (size_t x = 0; x < across && palette->entries > 0; ++x) {
      size_t index = 0;
      for (size_t b = 0; b < index_bytes && b < sizeof(uint32_t); ++b) {
        index = index << 8 | from[x * index_bytes + b];
      }
      // An index past the end takes the last entry. The loop's test for entries above 0 keeps
      // `entries - 1` from wrapping.
      index = std::min(index, palette->entries - 1);
      for (size_t c = 0; c < palette->columns(); ++c) {
        to[x * palette->columns() + c] = EightBits(palette->At(index, c), palette->depths[c]);
      }
    }
  }
  // Colours in sYCC are given as the sRGB that the colour space says, as drawing gives them.
  const jpx::ColorSpec* spec = image_->FindColorSpec();
  const size_t colors = palette ? palette->columns() : static_cast<size_t>(num_components_);
  // Indices are left alone here, as they are positions in the palette and not colours.
  if (!as_indices && colors == 3 && spec && spec->method == jpx::ColorMethod::kEnumerated &&
      (spec->space == jpx::kSYcc || spec->space == jpx::kESYcc)) {
    YccToRgb(out, palette || !wide ? 8 : 16);
  }
  // And CIELab ones as colours of the device space that labels them.
  if (!as_indices && !palette && num_components_ == 3 && spec &&
      spec->method == jpx::ColorMethod::kEnumerated && spec->space == jpx::kCieLab) {
    LabToProfile(out, wide ? 16 : 8, LabRanges(*spec, image_->MaxBitDepth()), PDEDeviceProfile(3));
  }
  return out;
}

const Bytes& PDEImageJPXImpl::Decoded(bool indices) {
  // Without a palette both values of `indices` give the same samples, so they share slot 0. If
  // Decode raises, the slot stays empty and the next call decodes again.
  std::optional<Bytes>& decoded = decoded_[indices && has_palette()];
  if (!decoded) decoded = Decode(indices);
  return *decoded;
}

void PDEImageJPXImpl::ReadData(uint8_t* buffer, bool indices) {
  const Bytes& decoded = Decoded(indices);
  std::memcpy(buffer, decoded.data(), decoded.size());
}

StmPtr PDEImageJPXImpl::OpenDataStm(bool indices) {
  return OpenOwningMemoryReader(Decoded(indices));
}

Ref<_t_PDEColorSpace> PDEImageJPXImpl::MakeColorSpace() const {
  CosDoc doc = PDECosObjGetDocNoRaise(stream_);
  if (!doc) doc = PDDocGetCosDoc(PDEGetGlobals().ScratchDoc());
  if (const jpx::Palette* palette = image_->palette()) {
    const size_t columns = palette->columns();
    const KSAtom base = columns == 1   ? atoms::DeviceGray
                        : columns == 3 ? atoms::DeviceRGB
                        : columns == 4 ? atoms::DeviceCMYK
                                       : KSAtomNull;
    Require(base != KSAtomNull, kErrBadColorSpace);
    String table;
    for (size_t e = 0; e < palette->entries; ++e) {
      for (size_t c = 0; c < columns; ++c) {
        const int depth = palette->depths[c];
        const uint32_t value = palette->At(e, c);
        // Scaled by the rule of EightBits: a 1 at depth 1 becomes 255. The lookup string of an
        // Indexed space holds one byte per base component, entry after entry.
        table.push_back(static_cast<char>(depth >= 8 ? value >> (depth - 8)
                                                     : value * 255 / ((1u << depth) - 1)));
      }
    }
    const CosArray space = CosArray::New(doc);
    space.Append(CosValue::Name(atoms::Indexed));
    space.Append(CosValue::Name(base));
    // Indexed takes the highest valid index, not the count: 256 entries give 255.
    space.Append(CosValue::Int(static_cast<int32_t>(palette->entries) - 1));
    space.Append(CosValue::NewString(doc, table));
    return PDEColorSpaceFromCosObj(space);
  }
  Ref<const kce::Profile> profile;
  if (const jpx::ColorSpec* spec = image_->FindColorSpec()) {
    if (spec->method == jpx::ColorMethod::kRestrictedProfile ||
        spec->method == jpx::ColorMethod::kAnyProfile) {
      profile = kce::Profile::FromData(spec->data);
    } else if (spec->method == jpx::ColorMethod::kEnumerated) {
      // sYCC is labelled sRGB because Decode converts its samples to sRGB; changing one side
      // without the other would shift the colours.
      if (spec->space == jpx::kSRgb || spec->space == jpx::kSYcc) profile = kce::Profile::Srgb();
      if (spec->space == jpx::kGreyscale) profile = kce::Profile::SrgbGray();
      // Given by its ICC data, as the engine's other built-in profiles are.
      if (!profile)
        if (const Ref<const kce::Profile> own = JpxEnumeratedRgbProfile(spec->space))
          profile = own->calibration() ? kce::Profile::FromData(own->Data()) : own;
    }
  }
  // Reached when there is no specification, when its method is not handled above, or when no
  // profile came of it. PDEDeviceProfile(3) is also the target that Decode gives to LabToProfile.
  if (!profile) profile = PDEDeviceProfile(num_components_);
  Require(profile != nullptr, kErrBadColorSpace);
  const Ref<const vexel::ColorSpace> space = vexel::ColorSpace::Calibrated(profile);
  return PDEColorSpaceFromCosObj(gro::CosColorSpaceFromVexel(doc, space.get()));
}

}  // namespace zolf
