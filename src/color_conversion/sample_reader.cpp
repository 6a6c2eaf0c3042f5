/*
 * Reads image samples from a stream in pieces of a row, brings them to one byte per component, and
 * converts them when a destination space is given. The constructor settles how samples are
 * decoded: by plain copy, by a table for 8-bit samples with a decode array, or by arithmetic. Read
 * fetches a piece and tracks the column, ToBytes applies the chosen decoding, and the converter
 * turns the bytes into the destination's. All pieces share the same buffers, so they must be taken
 * one after another.
 */
#include "color_conversion/sample_reader.h"

#include <algorithm>
#include <cmath>

#include "runtime/error.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorFamily;

// The sample at `index` of a row of `bits`-bit samples, most significant bit first.
// The pixels converted at a time, at most.
constexpr uint32_t kPiecePixels = 4096;

uint32_t SampleAt(const uint8_t* row, size_t index, uint32_t bits) {
  if (bits == 8) return row[index];
  if (bits == 16) return uint32_t{row[2 * index]} << 8 | row[2 * index + 1];
  const size_t bit = index * bits;
  // For 2-bit samples, index 1 starts at bit 2 and is shifted down by 4. Samples of 1, 2 or 4 bits
  // do not straddle bytes, so one byte is enough.
  const uint32_t shift = 8 - bits - static_cast<uint32_t>(bit % 8);
  return row[bit / 8] >> shift & ((1u << bits) - 1);
}

// A decoded value as the byte of a component whose range is `range`.
uint8_t ToRangeByte(double value, vexel::Interval range) {
  // The early returns also cover a range with min equal to max, so the division below does not
  // meet a zero width.
  if (value <= range.min) return 0;
  if (value >= range.max) return 255;
  const auto scaled = static_cast<float>((value - range.min) * 255 / (range.max - range.min));
  return static_cast<uint8_t>(scaled + 0.5f);
}

}  // namespace

ConvertStreamReader::ConvertStreamReader(_t_KSStmRec& source,
                                         Ref<const vexel::ColorSpace> source_space,
                                         uint32_t bits_per_pixel,
                                         Ref<const vexel::ColorSpace> destination,
                                         const vexel::ConversionOptions& options, uint32_t width,
                                         std::span<const float> decode)
    : source_(source),
      source_space_(source_space),
      bits_per_pixel_(bits_per_pixel),
      components_(source_space->components()),
      destination_components_(destination ? destination->components() : components_),
      width_(width),
      piece_(std::min(width, kPiecePixels)) {
  // Bits per pixel must divide evenly among the components: 24 over 3 gives 8. The depth found
  // this way is then limited to the five that SampleAt can read.
  Require(bits_per_pixel % static_cast<uint32_t>(components_) == 0, kErrBadParameter);
  bits_per_component_ = bits_per_pixel / static_cast<uint32_t>(components_);
  const uint32_t bits = bits_per_component_;
  Require(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16, kErrBadParameter);
  Require(decode.empty() || decode.size() == 2 * static_cast<size_t>(components_),
          kErrBadParameter);
  for (size_t i = 0; i < decode.size(); i += 2) decode_.push_back({decode[i], decode[i + 1]});
  if (destination) converter_.emplace(source_space, destination, options);

  // Samples of other than 8 bits are read at their own depth (ISO 32000-1, 8.9.5.2): without a
  // decode array they span the range, and an index is its own value.
  if (decode_.empty() && bits != 8) {
    const bool indexed = source_space_->family() == ColorFamily::kIndexed;
    const auto most = static_cast<float>((1u << bits) - 1);
    for (int c = 0; c < components_; ++c) {
      const vexel::Interval range = source_space_->Range(c);
      decode_.push_back(indexed ? vexel::Interval{0, most} : range);
    }
  }
  // One block of 256 results per component saves the arithmetic for each sample. Indexed spaces
  // are left out because ToRangeByte would stretch an index over 0 to 255.
  if (bits == 8 && !decode_.empty() && source_space_->family() != ColorFamily::kIndexed) {
    table_.resize(256 * static_cast<size_t>(components_));
    for (int c = 0; c < components_; ++c) {
      const vexel::Interval d = decode_[static_cast<size_t>(c)];
      const vexel::Interval range = source_space_->Range(c);
      for (int v = 0; v < 256; ++v) {
        // The ends are taken directly so that rounding cannot shift them. With decode 1 to 0 over
        // the range 0 to 1, sample 0 gives 255, sample 51 gives 0.8 and so 204, and sample 255
        // gives 0.
        const double value = v == 0     ? d.min
                             : v == 255 ? d.max
                                        : d.min + (double{d.max} - d.min) * v / 255;
        table_[256 * static_cast<size_t>(c) + static_cast<size_t>(v)] =
            ToRangeByte(static_cast<float>(value), range);
      }
    }
  }
  // Rounded up to whole bytes: 10 pixels of 3 bits need 30 bits, so 4 bytes. The product is formed
  // in 64 bits so that it cannot overflow first.
  row_.resize(static_cast<size_t>((uint64_t{bits_per_pixel} * piece_ + 7) / 8));
  bytes_.resize(static_cast<size_t>(piece_) * static_cast<size_t>(components_));
  output_.resize(static_cast<size_t>(piece_) * static_cast<size_t>(destination_components_));
}

void ConvertStreamReader::ToBytes(size_t pixels) {
  const size_t samples = pixels * static_cast<size_t>(components_);
  // A table exists only for 8-bit samples, so row_[i] is the sample itself; i modulo the component
  // count picks the block.
  if (!table_.empty()) {
    for (size_t i = 0; i < samples; ++i)
      bytes_[i] = table_[256 * (i % static_cast<size_t>(components_)) + row_[i]];
    return;
  }
  // decode_ can be empty only at 8 bits, where the stream's bytes already have the wanted form.
  if (decode_.empty()) {
    std::copy_n(row_.begin(), samples, bytes_.begin());
    return;
  }
  const bool indexed = source_space_->family() == ColorFamily::kIndexed;
  const double most = std::ldexp(1.0, static_cast<int>(bits_per_component_)) - 1;
  for (size_t i = 0; i < samples; ++i) {
    const int c = static_cast<int>(i % static_cast<size_t>(components_));
    const vexel::Interval d = decode_[static_cast<size_t>(c)];
    const double value =
        d.min + (double{d.max} - d.min) * SampleAt(row_.data(), i, bits_per_component_) / most;
    if (indexed) {
      // A decoded index is rounded and held to the highest valid entry, so 15 with a maximum of 9
      // becomes 9, and a negative result becomes 0.
      const double highest = source_space_->Range(0).max;
      bytes_[i] =
          static_cast<uint8_t>(std::clamp(std::lround(value), 0L, static_cast<long>(highest)));
    } else {
      bytes_[i] = ToRangeByte(value, source_space_->Range(c));
    }
  }
}

ByteSpan ConvertStreamReader::Read() {
  if (piece_ == 0) return {};
  // Rows of samples below a byte end on a whole byte (ISO 32000-1, 8.9.3): the last piece of a
  // row takes its padding.
  const uint32_t wanted = std::min(piece_, width_ - column_);
  // A full piece of 4096 pixels fills whole bytes at any depth, as 4096 is a multiple of 8, so
  // padding arises only at a row's end. A piece size without that property would lose bits in
  // mid-row.
  const auto bytes = static_cast<size_t>((uint64_t{bits_per_pixel_} * wanted + 7) / 8);
  const size_t got = source_.Read(MutableByteSpan(row_.data(), bytes));
  // Only complete pixels count: 100 bytes at 24 bits make 33. The limit keeps padding from passing
  // as pixels, as when 10 pixels of 1 bit arrive in 2 bytes.
  const size_t pixels = std::min<size_t>(got * 8 / bits_per_pixel_, wanted);
  column_ = column_ + wanted == width_ ? 0 : column_ + wanted;
  if (pixels == 0) return {};
  ToBytes(pixels);
  // The returned span points into a member buffer that the next Read overwrites, so the caller
  // must use or copy it first.
  if (!converter_) return ByteSpan(bytes_.data(), pixels * static_cast<size_t>(components_));
  converter_->ConvertRow(bytes_.data(), output_.data(), pixels);
  return ByteSpan(output_.data(), pixels * static_cast<size_t>(destination_components_));
}

}  // namespace zolf::color_conversion
