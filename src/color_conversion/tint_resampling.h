// New tint transforms for Separation and DeviceN spaces whose alternate is converted: the old
// transform followed by the conversion, sampled.
#pragma once

#include <cstddef>
#include <functional>

#include "graphics/model/color_converter.h"

namespace zolf::color_conversion {

// Samples an input: 255 for one, else the rounded n-th root of 2048, but at least 2.
int TintSamplesPerInput(int inputs);

// A sampled function of 8 bits a sample of `evaluate`, TintSamplesPerInput points an input over
// `domain` and each output over its `range`. Raises kErrNoMemory, before anything is allocated, for
// a table over limits::kTintTableBytes, and kErrBadFunction where `evaluate` answers false.
Ref<const vexel::Function> SampleFunction(
    Vector<vexel::Interval> domain, Vector<vexel::Interval> range,
    const std::function<bool(const float* in, float* out)>& evaluate);

// A sampled function of 8 bits a sample from the space's colourants to the destination's
// components, over the old transform's domain and the destination's ranges. Raises
// kErrNoMemory, before anything is allocated, for a table over limits::kTintTableBytes, and
// kErrBadFunction when the old transform has not as many outputs as the alternate has components
// or fails at a sample.
Ref<const vexel::Function> ResampleTintTransform(const vexel::ColorSpace& space,
                                                 const Ref<const vexel::ColorSpace>& destination,
                                                 const vexel::ConversionOptions& options);

}  // namespace zolf::color_conversion
