/*
 * Turns a stretch of pixels from a packed image row into one byte per channel, ready to be
 * averaged. The constructor settles the route: where indexes must become colours it builds a
 * palette, and from then on the channel count is the layer's, not the image's. Unpack then takes
 * the shortest way it can, from pointing straight into the row, through a table for single bits,
 * to reading all samples and stretching, looking up or multiplying them by alpha. The buffers are
 * reused by each call, so a result must be consumed before the next one.
 */
#include "graphics/raster/sample_unpacker.h"

#include <cstring>

#include "graphics/model/bit_reader.h"
#include "graphics/model/pixel_math.h"

namespace zolf::vexel {
namespace {

// Each byte's bits as eight bytes of 0 or 255.
constexpr auto kSpreadBits = [] {
  std::array<std::array<uint8_t, 8>, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    // The highest bit comes first: 0xA0 becomes 255, 0, 255 and five zeros.
    for (int bit = 0; bit < 8; ++bit) table[byte][bit] = byte << bit & 0x80 ? kOpaque : 0;
  }
  return table;
}();

}  // namespace

// The factor stretch_ is fixed point with 24 fraction bits: for 4-bit samples it is 17 << 24, so
// sample 7 becomes 119. The image must outlive the unpacker, which keeps a reference to its info.
// The mapper may be null only if no palette is made.
SampleUnpacker::SampleUnpacker(const Image& image, InkMapper* mapper, int first, int count)
    : info_(image.info()),
      first_(first),
      count_(count),
      stretch_((uint64_t{kOpaque} << 24) / ((1u << info_.bits_per_component) - 1)),
      color_channels_(info_.ColorComponents()) {
  const bool indexed = info_.color_space && info_.color_space->family() == ColorFamily::kIndexed;
  // The mean of bits is a mixture of their two colours, which is found after the reduction.
  if (indexed && (info_.bits_per_component > 1 || has_alpha())) MakePalette(image, *mapper);
}

void SampleUnpacker::MakePalette(const Image& image, InkMapper& mapper) {
  const int samples = 1 << info_.bits_per_component;
  const Interval decode = image.Decode(0), range = info_.color_space->Range(0);
  Bytes indexes;
  for (int sample = 0; sample < samples; ++sample) {
    // Decoding is folded into the palette, so raw samples index it directly. With 2 bits and a
    // decode of 3 to 0, sample 1 gives 3 - 3 * 1/3 = 2. Clamping keeps a strange decode array
    // within the colour table.
    indexes.push_back(
        static_cast<uint8_t>(range.Clamp(decode.At(sample / (samples - 1.f))) + 0.5f));
  }
  color_channels_ = mapper.channels();
  palette_.resize(indexes.size() * color_channels_);
  mapper.MapRow(indexes.data(), palette_.data(), indexes.size());
}

const uint8_t* SampleUnpacker::Unpack(const uint8_t* row) {
  const int bits = info_.bits_per_component;
  if (!has_alpha() && !maps_colors()) {
    if (bits == 8) return row + first_ * color_channels_;
    if (bits == 1) return UnpackBits(row);
  }
  bytes_.ResizeForOverwrite(count_ * (color_channels_ + has_alpha()));
  // Plain 8-bit rows have returned above, so here the row's bytes are indexes and the palette is
  // filled.
  if (bits == 8 && !has_alpha()) {
    LookUpPixels(row + first_, count_, palette_.data(), color_channels_, bytes_.data());
    return bytes_.data();
  }
  ReadSamples(row);
  if (has_alpha()) {
    PackWithAlpha();
  } else if (maps_colors()) {
    LookUpPixels(samples_.data(), count_, palette_.data(), color_channels_, bytes_.data());
  } else {
    std::transform(samples_.begin(), samples_.end(), bytes_.begin(),
                   [this](uint16_t s) { return Stretch(s); });
  }
  return bytes_.data();
}

// Whole bytes are expanded and the unwanted leading bits skipped. For 5 one-channel pixels from
// column 10, one byte is read, the second of the row, and the result starts 2 bytes into the
// buffer.
const uint8_t* SampleUnpacker::UnpackBits(const uint8_t* row) {
  const size_t first_bit = first_ * color_channels_;
  const size_t size = (first_bit % 8 + count_ * color_channels_ + 7) / 8;
  bytes_.ResizeForOverwrite(size * 8);
  uint8_t* out = bytes_.data();
  row += first_bit / 8;
  for (size_t i = 0; i < size; ++i) std::memcpy(out + i * 8, kSpreadBits[row[i]].data(), 8);
  return out + first_bit % 8;
}

void SampleUnpacker::ReadSamples(const uint8_t* row) {
  const int bits = info_.bits_per_component;
  const size_t first = first_ * info_.SamplesPerPixel();
  samples_.resize(count_ * info_.SamplesPerPixel());
  if (bits == 8) {
    std::copy_n(row + first, samples_.size(), samples_.begin());
    return;
  }
  BitReader reader({row, info_.RowBytes(static_cast<int>(first_ + count_))}, first * bits);
  for (uint16_t& sample : samples_) sample = reader.Read(bits);
}

// A colour key is compared with the raw samples, before any stretching, and every component must
// lie in its range. A match wins over the opacity sample. An empty key must match nothing, hence
// the starting value.
uint8_t SampleUnpacker::AlphaOf(const uint16_t* pixel) const {
  const auto& key = info_.color_key;
  bool keyed = !key.empty();
  for (size_t c = 0; c < key.size() && keyed; ++c)
    keyed = pixel[c] >= key[c].min && pixel[c] <= key[c].max;
  if (keyed) return 0;
  return info_.has_alpha ? Stretch(pixel[info_.ColorComponents()]) : kOpaque;
}

void SampleUnpacker::PackWithAlpha() {
  const size_t n = color_channels_, step = info_.SamplesPerPixel();
  // Multiplying by alpha weights the later average, so hidden pixels do not bleed into their
  // neighbours: 200 at alpha 128 is stored as about 100. Preblended samples already contain their
  // alpha and would be darkened twice.
  const bool preblended = info_.has_alpha && !info_.matte.empty() && !maps_colors();
  uint8_t* out = bytes_.data();
  for (size_t i = 0; i < count_; ++i) {
    const uint16_t* pixel = &samples_[i * step];
    const uint8_t alpha = AlphaOf(pixel);
    for (size_t c = 0; c < n; ++c) {
      const uint8_t value = maps_colors() ? palette_[pixel[0] * n + c] : Stretch(pixel[c]);
      *out++ = preblended ? value : Multiply(value, alpha);
    }
    *out++ = alpha;
  }
}

}  // namespace zolf::vexel
