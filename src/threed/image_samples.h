// Samples of an image brought to one byte a component, as the 3D run time takes pictures.
#pragma once

#include <cstdint>
#include <span>

namespace zolf::threed {

// Told of each pixel of a row: its samples, their count and depth, and its place in the row;
// false stops the row.
using PD3DPixelProc = bool (*)(const uint16_t* samples, int32_t count, int32_t bits, int32_t index,
                               void* client_data);

// Where the pixels of the current row go.
struct PD3DEnumImageData {
  uint8_t* mRow = nullptr;  // the first output byte of the row
  // The colour table of an indexed image, an entry of `mComponents` bytes for each index; empty
  // for another image. An index past its end reads the last entry.
  std::span<const uint8_t> mTable;
  int32_t mComponents = 0;  // output bytes a pixel
};

// Splits a row into its samples, `bits` (1 to 16) each, most significant bit first and running
// on across bytes and pixels, and hands each pixel's to `proc`. False when `proc` stops the row
// or the arguments are unusable (after a report).
bool PD3DUnpackSampleRow(const uint8_t* row, int32_t pixels, int32_t bits, int32_t components,
                         PD3DPixelProc proc, void* client_data);

// Writes a pixel into the row of a `PD3DEnumImageData`: its colour table entry, or each sample
// widened to 8 bits (its low bits moved to the top).
bool PD3DImagePixelToRGBA(const uint16_t* samples, int32_t count, int32_t bits, int32_t index,
                          void* client_data);

}  // namespace zolf::threed
