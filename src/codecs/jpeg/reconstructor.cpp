/*
 * Turns one MCU row of coefficient blocks into output pixels. Run goes through the row in strips;
 * for each it inverse-transforms the blocks of all components into planes_, then for every output
 * row widens subsampled lines, converts them to levels and stores them. planes_ and levels_ are
 * work buffers reused from strip to strip, and strip_first_ and strip_end_ tell the helpers which
 * MCUs they hold. The helpers therefore depend on Run having set the strip and on Transform coming
 * before Widen.
 */
#include "codecs/jpeg/reconstructor.h"

#include <algorithm>

namespace zolf::jpeg {
namespace {

constexpr size_t kBlack = 3;  // the index of K among the components

InverseTransform* ChooseTransform(const ReconstructionOptions& options, const Kernels& kernels) {
  switch (options.block_side) {
    case 1:
      return InverseDct1x1;
    case 2:
      return InverseDct2x2;
    case 4:
      return InverseDct4x4;
    case 6:
      return InverseDct6x6;
    default:
      return options.simd && options.coarse_transform ? InverseDct8x8Coarse : kernels.inverse_dct;
  }
}

// Tells whether the output kind can be made from this many components. One component serves as RGB
// by repetition, and grey from three is the first component alone.
bool Suits(ColorKind kind, size_t component_count) {
  switch (kind) {
    case ColorKind::kRgb:
    case ColorKind::kPaddedRgb:
      return component_count != 2;
    case ColorKind::kGray:
      return component_count == 1 || component_count == 3;
    default:
      return ChannelCount(kind, component_count) == component_count;
  }
}

// Whole colour chunks of at least this many pixels make a strip, unless a component's chroma
// samples do not divide the MCU's width evenly: such a row is made whole, as it always was.
constexpr size_t kStripPixels = 1024;

size_t StripMcus(const Frame& frame, const ReconstructionOptions& options) {
  for (size_t c = 0; c < frame.component_count; ++c) {
    if (frame.max_h % frame.components[c].h != 0) return frame.McuColumns();
  }
  // With 10 MCUs a chunk, max_h = 2 and 8-sample blocks, a chunk has 160 pixels, so 7 chunks make
  // a strip of 70 MCUs, if the row is that long. Strips start on chunk boundaries because
  // ConvertYcc counts its chunks from the strip's start. chunk_mcus must not be zero.
  const size_t chunk_pixels = options.chunk_mcus * frame.max_h * options.block_side;
  const size_t mcus = options.chunk_mcus * DivideRoundingUp(kStripPixels, chunk_pixels);
  return std::min(mcus, frame.McuColumns());
}

void Invert(const LevelLines& lines, size_t width) {
  for (size_t k = 0; k < kBlack; ++k) {
    for (uint8_t& level : std::span(lines[k], width)) level = static_cast<uint8_t>(255 - level);
  }
}

}  // namespace

// Two components also resolve to kRgb, which Suits then refuses, so nothing is drawn.
ColorKind ResolveColorKind(ColorKind kind, size_t component_count) {
  if (kind != ColorKind::kAutomatic) return kind;
  if (component_count == 1) return ColorKind::kGray;
  return component_count == 4 ? ColorKind::kCmyk : ColorKind::kRgb;
}

size_t ChannelCount(ColorKind kind, size_t component_count) {
  switch (ResolveColorKind(kind, component_count)) {
    case ColorKind::kGray:
      return 1;
    case ColorKind::kRgb:
    case ColorKind::kUnconvertedThree:
      return 3;
    case ColorKind::kCmyk:
    case ColorKind::kPaddedRgb:
      return 4;
    default:
      return component_count;
  }
}

// kernels_ has to be declared before transform_ in the class, since the initialiser of transform_
// reads it.
Reconstructor::Reconstructor(const Frame& frame,
                             const std::array<QuantSpec, kMaxComponents>& quantisers,
                             const ReconstructionOptions& options)
    : frame_(frame),
      options_(options),
      kernels_(options.simd ? &FastestKernels() : &kPortableKernels),
      transform_(ChooseTransform(options, *kernels_)) {
  options_.color_kind = ResolveColorKind(options.color_kind, frame.component_count);
  // At one sample a block, replication replaces the filters, so Transform fetches no neighbouring
  // blocks.
  if (options.block_side == 1) options_.upsampling = Upsampling::kReplicate;
  strip_mcus_ = StripMcus(frame, options);
  const size_t line_size = strip_mcus_ * frame.max_h * options.block_side + 2 * kGroupSize;
  for (size_t c = 0; c < frame.component_count; ++c) {
    Plane& plane = planes_[c];
    plane.quant = QuantTableRecord(quantisers[c]);
    // The margins take a neighbouring block on either side, and the kernels' last whole group.
    plane.pitch =
        (DivideRoundingUp(strip_mcus_ * frame.components[c].h * options.block_side, kGroupSize) +
         2) *
        kGroupSize;
    plane.samples.resize(plane.pitch * frame.components[c].v * options.block_side);
    // A component at full width needs no second buffer, as Widen returns its plane's line
    // directly.
    if (frame.components[c].h != frame.max_h) plane.widened.resize(line_size);
  }
  for (Bytes& line : levels_) line.resize(line_size);
}

void Reconstructor::Run(std::span<const Block> blocks, size_t width, size_t rows,
                        const OutputDescriptor& out) {
  if (!Suits(options_.color_kind, frame_.component_count)) return;
  const size_t mcu_width = frame_.max_h * options_.block_side;
  const size_t columns = frame_.McuColumns();
  for (size_t first = 0; first < columns && first * mcu_width < width; first += strip_mcus_) {
    strip_first_ = first;
    strip_end_ = std::min(first + strip_mcus_, columns);
    const size_t begin = first * mcu_width;
    RunStrip(blocks, std::min(strip_end_ * mcu_width, width) - begin, rows, out);
  }
}

// Makes `width` pixels of each row, from the current strip's first.
void Reconstructor::RunStrip(std::span<const Block> blocks, size_t width, size_t rows,
                             const OutputDescriptor& out) {
  for (size_t c = 0; c < frame_.component_count; ++c)
    Transform(c, blocks.subspan(frame_.FirstBlock(c)));
  const size_t column = strip_first_ * frame_.max_h * options_.block_side;
  SampleLines lines = {};
  for (size_t y = 0; y < rows; ++y) {
    for (size_t c = 0; c < frame_.component_count; ++c) {
      const size_t repeats = frame_.max_v / frame_.components[c].v;
      if (y % repeats == 0) lines[c] = Widen(c, y / repeats);
    }
    Store(Convert(lines, width), width, out.FromRow(y), column);
  }
}

void Reconstructor::Transform(size_t component, std::span<const Block> blocks) {
  Plane& plane = planes_[component];
  const size_t h = frame_.components[component].h;
  const size_t per_line = frame_.BlocksPerLine(component);
  const size_t begin = strip_first_ * h;
  const size_t end = strip_end_ * h;
  plane.width = (end - begin) * options_.block_side;
  // The blocks beside the strip give the samples that the filter reads past its ends.
  const bool neighbours = WidensWithNeighbours(component);
  const size_t from = neighbours && begin > 0 ? begin - 1 : begin;
  const size_t to = neighbours && end < per_line ? end + 1 : end;
  for (size_t line = 0; line < frame_.components[component].v; ++line) {
    // Starts one block early when a left neighbour is included, so that the strip's own first
    // block still lands at the start of the line.
    int16_t* out = plane.Line(line * options_.block_side) - (begin - from) * options_.block_side;
    for (const Block& block : blocks.subspan(line * per_line + from, to - from)) {
      transform_(block, plane.quant, out, plane.pitch);
      out += options_.block_side;
    }
  }
}

// The answer must match the filters in Widen that read in[-1] or in[width]; those run just at a
// ratio of 2.
bool Reconstructor::WidensWithNeighbours(size_t component) const {
  return frame_.max_h == 2 * frame_.components[component].h &&
         (options_.upsampling == Upsampling::kLinear || options_.upsampling == Upsampling::kSmooth);
}

const int16_t* Reconstructor::Widen(size_t component, size_t y) {
  Plane& plane = planes_[component];
  int16_t* in = plane.Line(y);
  const size_t ratio = frame_.max_h / frame_.components[component].h;
  if (ratio == 1) return in;

  // The filters take a missing neighbour at the edge of the line as the sample itself.
  if (strip_first_ == 0) in[-1] = in[0];
  if (strip_end_ == frame_.McuColumns()) in[plane.width] = in[plane.width - 1];
  int16_t* out = plane.widened.data();
  if (ratio != 2) {
    for (size_t x = 0; x < plane.width; ++x) std::fill_n(out + x * ratio, ratio, in[x]);
  } else if (options_.upsampling == Upsampling::kLinear) {
    // Samples 10 and 13 give 10 and 12: each sample is kept, then followed by its rounded mean
    // with the next.
    for (size_t x = 0; x < plane.width; ++x) {
      out[2 * x] = in[x];
      out[2 * x + 1] = static_cast<int16_t>((in[x] + in[x + 1] + 1) >> 1);
    }
  } else if (options_.upsampling == Upsampling::kSmooth) {
    kernels_->smooth(in, plane.width, out);
  } else {
    kernels_->replicate(in, plane.width, out);
  }
  return out;
}

// Gives the line of each output channel.
LevelLines Reconstructor::Convert(const SampleLines& in, size_t width) {
  // These lines belong to levels_ and are overwritten by the next call, so each row must be stored
  // before another is converted.
  LevelLines lines = {levels_[0].data(), levels_[1].data(), levels_[2].data(), levels_[3].data()};
  const ColorKind kind = options_.color_kind;
  const size_t count = frame_.component_count;
  const bool to_rgb = kind == ColorKind::kRgb || kind == ColorKind::kPaddedRgb;
  if (to_rgb && count == 4) {
    ConvertFourToRgb(in, width, lines);
  } else if (to_rgb && count == 3 &&
             (options_.transform != ColorTransform::kNone || kind == ColorKind::kPaddedRgb)) {
    // Only plain RGB output takes an APP14 segment's word that the components are RGB already.
    ConvertYcc(in, width, lines);
  } else if (kind == ColorKind::kCmyk && options_.transform == ColorTransform::kLuminanceChroma) {
    // For YCCK, the three converted levels are inverted to give C, M and Y, while K is taken as it
    // is.
    ConvertYcc(in, width, lines);
    Invert(lines, width);
    kernels_->to_levels(in[kBlack], width, lines[kBlack]);
  } else {
    for (size_t c = 0; c < count; ++c) kernels_->to_levels(in[c], width, lines[c]);
    // One component fills all three colour channels; lines[3] keeps its own buffer for the
    // padding.
    if (count == 1) lines[1] = lines[2] = lines[0];
  }
  if (kind != ColorKind::kPaddedRgb) return lines;
  std::fill_n(lines[3], width, options_.fourth_channel);
  // The padding channel comes first in the output, before red, green and blue.
  return {lines[3], lines[0], lines[1], lines[2]};
}

void Reconstructor::ConvertYcc(const SampleLines& in, size_t width, const LevelLines& out) const {
  const size_t chunk = options_.chunk_mcus * frame_.max_h * options_.block_side;
  for (size_t begin = 0; begin < width; begin += chunk) {
    const size_t end = std::min(begin + chunk, width);
    // With simd, the kernel takes whole groups and the precise conversion the rest of each chunk;
    // without it, groups_end equals begin and the whole chunk is precise. The two round
    // differently, so moving chunk boundaries can change pixels.
    const size_t groups_end = options_.simd ? end - (end - begin) % kGroupSize : begin;
    kernels_->ycc_to_rgb(in, begin, groups_end, out);
    YccToRgbPrecise(in, groups_end, end, out);
  }
}

// In such images a high level means little ink.
void Reconstructor::ConvertFourToRgb(const SampleLines& in, size_t width,
                                     const LevelLines& out) const {
  if (options_.transform == ColorTransform::kLuminanceChroma) {
    YccToRgbSnapped(in, width, out);
    Invert(out, width);
  } else {
    for (size_t c = 0; c < kBlack; ++c) kernels_->to_levels(in[c], width, out[c]);
  }
  // The fourth line is scratch space here; padded output overwrites it afterwards.
  kernels_->to_levels(in[kBlack], width, out[kBlack]);
  // Scales each colour by K, rounding down: level 200 with K = 128 gives 25600 / 255 = 100.
  for (size_t k = 0; k < kBlack; ++k) {
    for (size_t x = 0; x < width; ++x)
      out[k][x] = static_cast<uint8_t>(out[k][x] * out[kBlack][x] / 255);
  }
}

// Stores the pixels from `column` on.
void Reconstructor::Store(const LevelLines& lines, size_t width, const OutputDescriptor& row,
                          size_t column) const {
  const size_t channels =
      std::min(row.plane_count, ChannelCount(options_.color_kind, frame_.component_count));
  OutputDescriptor out = row;
  for (size_t k = 0; k < channels; ++k) out.planes[k] += column * out.sample_stride;
  // Holds for adjacent channels of one pixel in order; planes in another order, such as blue
  // first, go through the loop below.
  bool interleaved = channels >= 3 && out.sample_stride == channels;
  for (size_t k = 1; k < channels; ++k)
    interleaved = interleaved && out.planes[k] == out.planes[0] + k;
  if (interleaved) return kernels_->interleave(lines, channels, width, out.planes[0]);
  for (size_t k = 0; k < channels; ++k) {
    if (out.sample_stride == 1) {
      std::copy_n(lines[k], width, out.planes[k]);
    } else {
      for (size_t x = 0; x < width; ++x) out.planes[k][x * out.sample_stride] = lines[k][x];
    }
  }
}

}  // namespace zolf::jpeg
