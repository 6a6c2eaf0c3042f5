// The geometry of a JPEG image, and where the coefficient blocks of one row of MCUs lie.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zolf::jpeg {

inline constexpr size_t kMaxComponents = 4;
inline constexpr size_t kBlockSide = 8;

// Quantised coefficients in row-major order.
using Block = std::array<int16_t, kBlockSide * kBlockSide>;

enum class Process { kBaseline = 1, kExtended = 2, kProgressive = 3 };

constexpr size_t DivideRoundingUp(size_t dividend, size_t divisor) {
  return (dividend + divisor - 1) / divisor;
}

struct Component {
  uint8_t id = 0;
  uint8_t h = 1;  // blocks across and down one MCU
  uint8_t v = 1;
  uint8_t quant_selector = 0;
};

// An MCU row is kept as one array of blocks: component after component, each as `v` lines.
inline constexpr uint8_t kSamplePrecision = 8;

struct Frame {
  Process process = Process::kBaseline;
  size_t width = 0;
  size_t height = 0;
  size_t component_count = 0;
  std::array<Component, kMaxComponents> components;
  size_t max_h = 1;
  size_t max_v = 1;
  uint8_t precision = kSamplePrecision;  // bits a sample, as the frame header gives it

  size_t McuColumns() const { return DivideRoundingUp(width, kBlockSide * max_h); }
  size_t McuRows() const { return DivideRoundingUp(height, kBlockSide * max_v); }
  size_t BlocksPerLine(size_t component) const { return McuColumns() * components[component].h; }
  size_t BlocksPerMcuRow() const { return FirstBlock(component_count); }

  size_t FirstBlock(size_t component) const {
    size_t first = 0;
    for (size_t c = 0; c < component; ++c) first += BlocksPerLine(c) * components[c].v;
    return first;
  }
};

// Where samples lie: channel k of the pixel at (row, column) is the byte at
// planes[k] + row * row_stride + column * sample_stride. Rows from `spill_row` on lie in `spill`
// instead, laid out alike from its first row, so that a band can end in a second buffer.
struct OutputDescriptor {
  std::array<uint8_t*, kMaxComponents> planes = {};
  size_t sample_stride = 1;
  ptrdiff_t row_stride = 0;
  size_t plane_count = 0;
  size_t spill_row = SIZE_MAX;
  std::array<uint8_t*, kMaxComponents> spill = {};

  static OutputDescriptor Interleaved(uint8_t* pixels, size_t channels, size_t row_stride) {
    OutputDescriptor out = {{}, channels, static_cast<ptrdiff_t>(row_stride), channels};
    for (size_t k = 0; k < channels; ++k) out.planes[k] = pixels + k;
    return out;
  }

  // Sends the rows from `row` on to interleaved `pixels`.
  OutputDescriptor SpillingAt(size_t row, uint8_t* pixels) const {
    OutputDescriptor out = *this;
    out.spill_row = row;
    for (size_t k = 0; k < plane_count; ++k) out.spill[k] = pixels + (planes[k] - planes[0]);
    return out;
  }

  OutputDescriptor FromRow(size_t row) const {
    OutputDescriptor out = *this;
    const bool spilled = row >= spill_row;
    for (size_t k = 0; k < plane_count; ++k) {
      out.planes[k] = spilled ? spill[k] + static_cast<ptrdiff_t>(row - spill_row) * row_stride
                              : planes[k] + static_cast<ptrdiff_t>(row) * row_stride;
    }
    out.spill_row = spilled || spill_row == SIZE_MAX ? SIZE_MAX : spill_row - row;
    return out;
  }
};

}  // namespace zolf::jpeg
