/*
 * Turns the interleaved pixels under one MCU into one component's blocks of samples.
 * ConvertComponent locates the MCU's pixels first, then walks the component's blocks and asks for
 * the mean of the pixel cell behind each sample; RGB and CMYK input combines three such means into
 * a weighted sum. Nothing is kept between calls.
 */
#include "codecs/jpeg/encoding/color_converter.h"

#include <algorithm>

namespace zolf::jpeg {
namespace {

constexpr size_t kMaxMcuSide = 4 * kBlockSide;
// 128 in sixteenths: samples of 0 to 255 become -2048 to 2032, which fit an int16_t.
constexpr int kLevelShift = 128 * 16;

// Sixteen times a channel's share of a component (ITU-T T.871, 7), rounded on its own.
template <int kTenThousandths>
int Share(int value) {
  // Adding half the divisor rounds to nearest for values that are not negative: 255 with 2990
  // gives 12204200 / 10000 = 1220.
  return (value * 16 * kTenThousandths + 5000) / 10000;
}

using Rgb = std::array<int, 3>;

int Transformed(size_t component, Rgb rgb) {
  const auto [r, g, b] = rgb;
  if (component == 0) return Share<2990>(r) + Share<5870>(g) + Share<1140>(b) - kLevelShift;
  // 8 is one half in sixteenths. Chroma has no level shift, since its own offset of 128 cancels
  // it: white gives 2040 - 688 - 1352 = 0.
  if (component == 1) return 8 * b - Share<1687>(r) - Share<3313>(g);
  return 8 * r - Share<4187>(g) - Share<813>(b);
}

// The pixels of one MCU, in cells of as many as one sample of a component stands for.
class McuPixels {
 public:
  // `rows` must hold at least one whole pixel row, or the subtraction that finds the last row
  // wraps round.
  McuPixels(const Frame& frame, ByteSpan rows, size_t mcu_column, const Component& component)
      : cell_width_(frame.max_h / component.h), cell_height_(frame.max_v / component.v) {
    const size_t row_bytes = frame.width * frame.component_count;
    const size_t side = frame.max_h * kBlockSide;
    for (size_t y = 0; y < frame.max_v * kBlockSide; ++y)
      rows_[y] = &rows[std::min(y * row_bytes, rows.size() - row_bytes)];
    for (size_t x = 0; x < side; ++x)
      offsets_[x] = std::min(mcu_column * side + x, frame.width - 1) * frame.component_count;
  }

  // `x` and `y` count the component's samples, not pixels. Values 10 and 11 average to 11 when
  // rounded, otherwise to 10.
  int Average(size_t x, size_t y, size_t channel, bool rounded) const {
    const size_t count = cell_width_ * cell_height_;
    if (count == 1) return rows_[y][offsets_[x] + channel];
    uint32_t sum = rounded ? count / 2 : 0;
    for (size_t row = y * cell_height_; row < (y + 1) * cell_height_; ++row) {
      for (size_t column = x * cell_width_; column < (x + 1) * cell_width_; ++column)
        sum += rows_[row][offsets_[column] + channel];
    }
    return static_cast<int>(sum / static_cast<uint32_t>(count));
  }

 private:
  const size_t cell_width_;
  const size_t cell_height_;
  const uint8_t* rows_[kMaxMcuSide];
  size_t offsets_[kMaxMcuSide];
};

template <class Sample>
void FillBlocks(const Component& component, Block* blocks, Sample sample) {
  for (size_t top = 0; top < component.v * kBlockSide; top += kBlockSide) {
    // With `h` of 2, the second block asks for `x` from 8 to 15.
    for (size_t left = 0; left < component.h * kBlockSide; left += kBlockSide) {
      int16_t* out = blocks++->data();
      for (size_t y = top; y < top + kBlockSide; ++y) {
        for (size_t x = left; x < left + kBlockSide; ++x)
          *out++ = static_cast<int16_t>(sample(x, y));
      }
    }
  }
}

}  // namespace

void ConvertComponent(const Frame& frame, PixelLayout layout, ByteSpan rows, size_t mcu_column,
                      size_t component, Block* blocks) {
  const Component& sampling = frame.components[component];
  const McuPixels pixels(frame, rows, mcu_column, sampling);
  if (layout == PixelLayout::kRGB) {
    FillBlocks(sampling, blocks, [&](size_t x, size_t y) {
      const auto light = [&](size_t channel) { return pixels.Average(x, y, channel, true); };
      return Transformed(component, {light(0), light(1), light(2)});
    });
  } else if (layout == PixelLayout::kCMYK && component < 3) {
    FillBlocks(sampling, blocks, [&](size_t x, size_t y) {
      // Inks are inverted after averaging; the fourth component takes the last branch, uninverted.
      const auto light = [&](size_t ink) { return 255 - pixels.Average(x, y, ink, false); };
      return Transformed(component, {light(0), light(1), light(2)});
    });
  } else {
    FillBlocks(sampling, blocks, [&](size_t x, size_t y) {
      return pixels.Average(x, y, component, true) * 16 - kLevelShift;
    });
  }
}

}  // namespace zolf::jpeg
