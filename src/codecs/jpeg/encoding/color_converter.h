// The encoder's first stage: from pixels to blocks of samples, less 128 and times 16.
#pragma once

#include "codecs/jpeg/frame.h"
#include "runtime/bytes.h"

namespace zolf::jpeg {

// RGB is coded as YCbCr and CMYK as YCCK; the others as they are.
enum class PixelLayout { kRGB = 1, kGrey = 2, kCMYK = 4, kNative = 7 };

// As an APP14 segment gives it.
constexpr uint8_t TransformCode(PixelLayout layout) {
  return layout == PixelLayout::kNative ? 0 : layout == PixelLayout::kCMYK ? 2 : 1;
}

// Makes the `h` times `v` blocks, row by row, that a component has in one MCU. `rows` are the
// interleaved pixels from the MCU's top downwards; the last column and row repeat past their end.
void ConvertComponent(const Frame& frame, PixelLayout layout, ByteSpan rows, size_t mcu_column,
                      size_t component, Block* blocks);

}  // namespace zolf::jpeg
