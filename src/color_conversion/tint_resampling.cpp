/*
 * Builds an 8-bit sampled function that stands for a tint transform followed by a colour
 * conversion. ResampleTintTransform checks the space, collects input and output intervals and
 * wraps both steps in one callback; SampleFunction calls that callback at each point of a regular
 * grid and stores the scaled results. The grid gets coarser as inputs increase, which keeps the
 * table's size in check.
 */
#include "color_conversion/tint_resampling.h"

#include <cmath>
#include <functional>

#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::color_conversion {
namespace {

// Aimed-for grid points over all inputs. Rounding can overshoot it: three inputs get 13 steps
// each, so 2197 points.
constexpr double kSampleBudget = 2048;

// Both ends are tested first, so an interval of zero width never reaches the division. Over -100
// to 100, a value of 0 gives 127.5, stored as 128.
uint8_t ToSample(float value, vexel::Interval range) {
  if (value <= range.min) return 0;
  if (value >= range.max) return 255;
  return static_cast<uint8_t>(std::lround((value - range.min) * 255 / (range.max - range.min)));
}

}  // namespace

int TintSamplesPerInput(int inputs) {
  if (inputs <= 1) return 255;
  return std::max(2, static_cast<int>(std::lround(std::pow(kSampleBudget, 1.0 / inputs))));
}

Ref<const vexel::Function> SampleFunction(
    Vector<vexel::Interval> domain, Vector<vexel::Interval> range,
    const std::function<bool(const float* in, float* out)>& evaluate) {
  const int n = static_cast<int>(domain.size());
  const int m = static_cast<int>(range.size());
  const int per_input = TintSamplesPerInput(n);
  // The size is checked in 64 bits, before anything is allocated.
  uint64_t points = 1;
  for (int i = 0; i < n; ++i) {
    points *= static_cast<uint64_t>(per_input);
    Require(points * static_cast<uint64_t>(m) <= limits::kTintTableBytes, kErrNoMemory);
  }
  vexel::SampledDefinition samples;
  samples.sizes.assign(static_cast<size_t>(n), static_cast<uint32_t>(per_input));
  samples.samples.resize(static_cast<size_t>(points * static_cast<uint64_t>(m)));
  vexel::Components in{}, out{};
  uint8_t* next = samples.samples.data();
  for (uint64_t point = 0; point < points; ++point) {
    // The first input varies fastest.
    uint64_t rest = point;
    // Reads the point number as digits in base per_input: with 45 steps, point 47 is step 2 of the
    // first input and step 1 of the second.
    for (int i = 0; i < n; ++i) {
      const auto step = static_cast<float>(rest % static_cast<uint64_t>(per_input));
      rest /= static_cast<uint64_t>(per_input);
      // The fraction runs from 0 to 1 inclusive. The divisor is never zero because
      // TintSamplesPerInput returns at least 2.
      in[i] = domain[i].At(step / static_cast<float>(per_input - 1));
    }
    Require(evaluate(in.data(), out.data()), kErrBadFunction);
    for (int c = 0; c < m; ++c) *next++ = ToSample(out[c], range[c]);
  }
  auto function = vexel::Function::Make(std::move(domain), std::move(range), std::move(samples));
  Require(function != nullptr, kErrBadFunction);
  return function;
}

Ref<const vexel::Function> ResampleTintTransform(const vexel::ColorSpace& space,
                                                 const Ref<const vexel::ColorSpace>& destination,
                                                 const vexel::ConversionOptions& options) {
  const Ref<const vexel::Function>& tint = space.tint_transform();
  const Ref<const vexel::ColorSpace>& alternate = space.base();
  Require(tint && alternate && tint->outputs() == alternate->components(), kErrBadFunction);
  const int n = space.components();
  Vector<vexel::Interval> domain = tint->domain();
  // The grid must have exactly one interval for each component of the space.
  domain.resize(static_cast<size_t>(n));
  Vector<vexel::Interval> range;
  for (int c = 0; c < destination->components(); ++c) {
    const vexel::Interval component = destination->Range(c);
    range.push_back({component.min, component.max});
  }
  return SampleFunction(std::move(domain), std::move(range), [&](const float* in, float* out) {
    vexel::Components between{};
    if (!tint->TryEvaluate(in, between.data())) return false;
    vexel::ConvertOneColor(alternate, between.data(), destination, out, options);
    return true;
  });
}

}  // namespace zolf::color_conversion
