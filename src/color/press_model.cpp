/*
 * Converts between CMYK and sRGB with two byte tables, one colour or one row at a time. Inks
 * become sRGB by blending the colours of the solid overprints; sRGB becomes inks by interpolating
 * in a grid of separations. Both ways work in levels of 0 to 255 and share the code that scales
 * and stores results.
 */
#include "color/press_model.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "color/press_model_data.h"

namespace zolf::kce {
namespace {

// The components of one colour, worked on together; levels run from 0 to 255.
using Levels = float __attribute__((vector_size(16)));
using WholeLevels = int32_t __attribute__((vector_size(16)));

constexpr float kMaxLevel = 255;

constexpr Levels Overprint(int row) {
  const uint8_t* rgb = &kSolidOverprints[3 * row];
  return Levels{1.f * rgb[0], 1.f * rgb[1], 1.f * rgb[2], 0};
}

// Each ink divides the paper into a part that it covers and a part that it leaves.
template <int kInk = 0, int kRow = 0>
Levels MixInks(const float* tints) {
  if constexpr (kInk == 4) {
    return Overprint(kRow);
  } else {
    // Each ink adds one bit to the row, the first ink the highest: row 0 is bare paper, row 8 the
    // first ink alone, row 9 the first and last. A tint of 0.5 of the first ink alone gives the
    // midpoint of rows 0 and 8.
    const Levels without = MixInks<kInk + 1, 2 * kRow>(tints);
    const Levels with = MixInks<kInk + 1, 2 * kRow + 1>(tints);
    return without + (with - without) * tints[kInk];
  }
}

Levels Separation(int node) {
  const uint8_t* cmyk = &kSeparations[4 * node];
  return __builtin_convertvector(WholeLevels{cmyk[0], cmyk[1], cmyk[2], cmyk[3]}, Levels);
}

// Tetrahedral interpolation, which keeps grays on the table's own gray axis.
Levels Separate(const float* rgb) {
  constexpr int kStrides[] = {kSeparationGrid * kSeparationGrid, kSeparationGrid, 1};
  struct Axis {
    float fraction;
    int stride;
  } axes[3];
  int node = 0;
  for (int i = 0; i < 3; ++i) {
    const float position = rgb[i] * (kSeparationGrid - 1);
    // A component of 1 falls in the last cell with a fraction of 1, so the step to the next node
    // stays in the table. Components must lie within 0 to 1.
    const int cell = std::min(static_cast<int>(position), kSeparationGrid - 2);
    axes[i] = {position - cell, kStrides[i]};
    node += cell * kStrides[i];
  }
  // Three swaps sort the axes by falling fraction. The walk below then goes from the cell's low
  // corner to its high one: fractions 0.7, 0.5 and 0.2 weigh the four corners 0.3, 0.2, 0.3 and
  // 0.2.
  if (axes[0].fraction < axes[1].fraction) std::swap(axes[0], axes[1]);
  if (axes[1].fraction < axes[2].fraction) std::swap(axes[1], axes[2]);
  if (axes[0].fraction < axes[1].fraction) std::swap(axes[0], axes[1]);

  Levels corner = Separation(node);
  Levels result = corner;
  for (const Axis& axis : axes) {
    node += axis.stride;
    const Levels next = Separation(node);
    result += (next - corner) * axis.fraction;
    corner = next;
  }
  return result;
}

template <int kInputs, int kOutputs, Levels (*kConvert)(const float*)>
void ConvertRow(const uint8_t* in, uint8_t* out, size_t count) {
  WholeLevels result{};
  for (size_t i = 0; i < count; ++i, in += kInputs, out += kOutputs) {
    // Pages are mostly runs of one colour.
    if (i == 0 || std::memcmp(in, in - kInputs, kInputs) != 0) {
      float color[kInputs];
      for (int c = 0; c < kInputs; ++c) color[c] = in[c] * (1 / kMaxLevel);
      // Adding 0.5 before truncation rounds. No clamp is needed, as the result is a weighted mean
      // of table bytes.
      result = __builtin_convertvector(kConvert(color) + 0.5f, WholeLevels);
    }
    for (int c = 0; c < kOutputs; ++c) out[c] = static_cast<uint8_t>(result[c]);
  }
}

void StoreFractions(Levels levels, float* out, int count) {
  for (int c = 0; c < count; ++c) out[c] = std::clamp(levels[c] / kMaxLevel, 0.f, 1.f);
}

}  // namespace

void PressToSrgb(const float* cmyk, float* rgb) { StoreFractions(MixInks(cmyk), rgb, 3); }

void SrgbToPress(const float* rgb, float* cmyk) { StoreFractions(Separate(rgb), cmyk, 4); }

void PressToSrgbRow(const uint8_t* cmyk, uint8_t* rgb, size_t count) {
  ConvertRow<4, 3, MixInks<>>(cmyk, rgb, count);
}

void SrgbToPressRow(const uint8_t* rgb, uint8_t* cmyk, size_t count) {
  ConvertRow<3, 4, Separate>(rgb, cmyk, count);
}

}  // namespace zolf::kce
