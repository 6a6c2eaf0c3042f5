// Turns the coefficients of one MCU row into pixels: inverse transform, upsampling, colour.
#pragma once

#include <span>

#include "codecs/jpeg/kernels.h"
#include "runtime/containers.h"

namespace zolf::jpeg {

enum class ColorKind {
  kAutomatic = 0,  // grey for one component, CMYK for four, otherwise RGB
  kRgb = 1,
  kGray = 2,
  kCmyk = 4,
  kUnconvertedThree = 5,
  kPaddedRgb = 6,  // the fourth-channel value, then red, green and blue
  kNative = 7,     // the components as they are
};

// How chroma at half the horizontal resolution is widened. All other chroma is replicated.
enum class Upsampling { kReplicate = 0, kLinear = 211, kSmooth = 212 };

// What is known of the components' colour transform. Three components are taken as YCbCr, and four
// as CMYK, unless this says otherwise.
enum class ColorTransform { kUnknown, kNone, kLuminanceChroma };

struct ReconstructionOptions {
  ColorKind color_kind = ColorKind::kAutomatic;
  ColorTransform transform = ColorTransform::kUnknown;
  Upsampling upsampling = Upsampling::kReplicate;
  size_t block_side = kBlockSide;  // of the output: 8, or 6, 4, 2 or 1 for a reduced size
  bool simd = true;                // off also selects the precise colour rule throughout
  bool coarse_transform = false;   // with `simd` only
  uint8_t fourth_channel = 255;
  // Colour is converted in chunks of this many MCUs. Their ends decide which pixels fill a group.
  size_t chunk_mcus = 1;
};

ColorKind ResolveColorKind(ColorKind kind, size_t component_count);
size_t ChannelCount(ColorKind kind, size_t component_count);

// Holds the work space for one strip of a row, so each thread needs one of its own. Rows are made
// a strip of whole colour chunks at a time, which keeps that space small and in the cache.
class Reconstructor {
 public:
  Reconstructor(const Frame& frame, const std::array<QuantSpec, kMaxComponents>& quantisers,
                const ReconstructionOptions& options);

  // Writes the first `rows` rows of `width` pixels. Writes nothing where the colour kind does not
  // suit the number of components.
  void Run(std::span<const Block> blocks, size_t width, size_t rows, const OutputDescriptor& out);

 private:
  struct Plane {
    QuantTableRecord quant;
    size_t width = 0;  // of the current strip
    size_t pitch = 0;
    Vector<int16_t> samples;
    Vector<int16_t> widened;  // one line at full resolution

    // Each line has a margin on either side.
    int16_t* Line(size_t y) { return &samples[y * pitch + kGroupSize]; }
  };

  void RunStrip(std::span<const Block> blocks, size_t width, size_t rows,
                const OutputDescriptor& out);
  void Transform(size_t component, std::span<const Block> blocks);
  bool WidensWithNeighbours(size_t component) const;
  const int16_t* Widen(size_t component, size_t y);
  LevelLines Convert(const SampleLines& in, size_t width);
  void ConvertYcc(const SampleLines& in, size_t width, const LevelLines& out) const;
  void ConvertFourToRgb(const SampleLines& in, size_t width, const LevelLines& out) const;
  void Store(const LevelLines& lines, size_t width, const OutputDescriptor& out,
             size_t column) const;

  Frame frame_;
  ReconstructionOptions options_;
  const Kernels* kernels_;
  InverseTransform* transform_;
  std::array<Plane, kMaxComponents> planes_;
  std::array<Bytes, kMaxComponents> levels_;
  size_t strip_mcus_ = 0;
  // The MCU columns of the current strip.
  size_t strip_first_ = 0;
  size_t strip_end_ = 0;
};

}  // namespace zolf::jpeg
