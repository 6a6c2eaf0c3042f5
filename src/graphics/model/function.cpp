/*
 * Checks function definitions when they are made and evaluates them afterwards. Make has the
 * CountOutputs overload for the kind decide the number of outputs, and refuses a definition for
 * which it is 0. Evaluation goes through Run, which clamps the inputs, visits the matching Apply
 * and clamps the outputs. Stitching functions call back into their pieces, so Run can recurse. The
 * Apply overloads index without checks of their own and rely on what Make has established.
 */
#include "graphics/model/function.h"

#include <algorithm>
#include <cmath>

#include "graphics/model/bit_reader.h"
#include "runtime/limits.h"

namespace zolf::vexel {
namespace {

using Intervals = Vector<Interval>;

// CountOutputs gives 0 for a definition that does not fit its domain and range.

size_t CountOutputs(const SampledDefinition& sampled, size_t inputs, const Intervals& range) {
  // Empty encode and decode lists are allowed because LocateCell and Apply put the sample grid and
  // the range in their place.
  if (sampled.sizes.size() != inputs || sampled.bits_per_sample < 1 ||
      sampled.bits_per_sample > 32 ||
      (!sampled.encode.empty() && sampled.encode.size() != inputs) ||
      (!sampled.decode.empty() && sampled.decode.size() != range.size())) {
    return 0;
  }
  const uint64_t available_bits = uint64_t{sampled.samples.size()} * 8;
  uint64_t bits = range.size() * sampled.bits_per_sample;
  for (const uint32_t size : sampled.sizes) {
    // Dividing the available bits, instead of multiplying first, keeps the product from
    // overflowing. Two outputs of 8 bits on a 3 by 4 grid need 16 * 3 * 4 = 192 bits, so 24 bytes
    // of samples are enough and 23 are not.
    if (size == 0 || bits > available_bits / size) return 0;
    bits *= size;
  }
  return range.size();
}

size_t CountOutputs(const ExponentialDefinition& exponential, size_t inputs, const Intervals&) {
  return inputs == 1 && exponential.c0.size() == exponential.c1.size() ? exponential.c0.size() : 0;
}

size_t CountOutputs(const StitchingDefinition& stitching, size_t inputs, const Intervals&) {
  const auto& functions = stitching.functions;
  // One bound lies between each two neighbouring pieces. The test also proves that there is at
  // least one function, so functions[0] exists below.
  if (inputs != 1 || stitching.bounds.size() + 1 != functions.size() ||
      stitching.encode.size() != functions.size()) {
    return 0;
  }
  for (const auto& function : functions) {
    if (!function || function->inputs() != 1 || function->outputs() != functions[0]->outputs()) {
      return 0;
    }
  }
  return functions[0]->outputs();
}

// A program does not tell its number of outputs here, so an empty range makes Make refuse it.
size_t CountOutputs(const CalculatorProgram&, size_t, const Intervals& range) {
  return range.size();
}

// An interval without length gives 0, which avoids a division by zero; 3 between 2 and 6 gives
// 0.25.
float FractionOf(float value, float min, float max) {
  return max > min ? (value - min) / (max - min) : 0;
}

// The cell of a sample table in which a point lies.
struct SampleCell {
  struct Axis {
    // The distance to the next sample along this axis, counted in grid points and not in bits.
    uint64_t stride;
    float fraction;
  };

  uint64_t origin = 0;
  int count = 0;  // of the axes along which the point lies between two samples
  Axis axes[Function::kMaxValues];
};

// The first input varies fastest in the table. With sizes 3 and 4, domains of 0 to 1 and no
// encode, the inputs 0.75 and 0.5 both land at position 1.5. The origin is then 1 + 1 * 3 = 4, and
// the strides are 1 and 3 with fractions of 0.5.
SampleCell LocateCell(const Function& function, const SampledDefinition& sampled, const float* in) {
  SampleCell cell;
  uint64_t stride = 1;
  for (int i = 0; i < function.inputs(); ++i) {
    const uint32_t last = sampled.sizes[i] - 1;
    const Interval grid = {0, static_cast<float>(last)};
    const Interval domain = function.domain()[i];
    const Interval encode = sampled.encode.empty() ? grid : sampled.encode[i];
    // Encode may lead outside the grid, so the clamp comes after it. It also turns NaN into 0
    // before the cast to an integer.
    const float position = grid.Clamp(encode.At(FractionOf(in[i], domain.min, domain.max)));
    // A large size can round up when it becomes a float, so the index is limited once more in
    // integers.
    const uint64_t index = std::min<uint64_t>(static_cast<uint64_t>(position), last);
    const float fraction = position - index;
    // The last sample has no neighbour to blend with, and a fraction of 0 would only double the
    // work.
    if (index < last && fraction > 0) {
      // The work doubles with each axis, so the last of very many take their nearest sample.
      if (cell.count < limits::kInterpolatedFunctionInputs) {
        cell.axes[cell.count++] = {stride, fraction};
      } else if (fraction >= 0.5f) {
        cell.origin += stride;
      }
    }
    cell.origin += index * stride;
    stride *= sampled.sizes[i];
  }
  return cell;
}

bool Apply(const Function& function, const SampledDefinition& sampled, const float* in, float* out,
           bool) {
  const SampleCell cell = LocateCell(function, sampled, in);
  const int outputs = function.outputs();
  const int bits = sampled.bits_per_sample;
  std::fill_n(out, outputs, 0.f);
  // Bit n of the corner chooses the near or far sample along axis n. With fractions 0.25 and 0.5,
  // corner 1 weighs 0.25 * 0.5 = 0.125, and the four weights add up to 1. Without axes the loop
  // runs once with weight 1.
  for (uint32_t corner = 0; corner < 1u << cell.count; ++corner) {
    uint64_t index = cell.origin;
    float weight = 1;
    for (int axis = 0; axis < cell.count; ++axis) {
      const bool far = corner >> axis & 1;
      if (far) index += cell.axes[axis].stride;
      weight *= far ? cell.axes[axis].fraction : 1 - cell.axes[axis].fraction;
    }
    BitReader reader(sampled.samples, index * outputs * bits);
    for (int i = 0; i < outputs; ++i) out[i] += weight * reader.ReadFraction(bits);
  }
  const Intervals& decode = sampled.decode.empty() ? function.range() : sampled.decode;
  for (int i = 0; i < outputs; ++i) out[i] = decode[i].At(out[i]);
  return true;
}

bool Apply(const Function& function, const ExponentialDefinition& exponential, const float* in,
           float* out, bool) {
  float power = exponential.exponent == 1 ? in[0] : std::pow(in[0], exponential.exponent);
  // Zero to a negative power is infinite and a negative base with a broken exponent gives NaN;
  // both become 0, which yields c0.
  if (!std::isfinite(power)) power = 0;
  for (int i = 0; i < function.outputs(); ++i) {
    out[i] = Interval{exponential.c0[i], exponential.c1[i]}.At(power);
  }
  return true;
}

bool Apply(const Function& function, const StitchingDefinition& stitching, const float* in,
           float* out, bool exactly) {
  const auto& bounds = stitching.bounds;
  const Interval domain = function.domain()[0];
  // A value equal to a bound belongs to the piece after it: with the single bound 0.5, 0.5 goes to
  // piece 1 and 0.49 to piece 0. The search needs bounds in ascending order.
  const size_t piece = std::upper_bound(bounds.begin(), bounds.end(), in[0]) - bounds.begin();
  const float min = piece == 0 ? domain.min : bounds[piece - 1];
  const float max = piece == bounds.size() ? domain.max : bounds[piece];
  const float encoded = stitching.encode[piece].At(FractionOf(in[0], min, max));
  const Function& chosen = *stitching.functions[piece];
  // Passing the mode on lets an undefined result in a nested calculator program reach the caller
  // of EvaluateExactly.
  return exactly ? chosen.EvaluateExactly(&encoded, out) : chosen.TryEvaluate(&encoded, out);
}

bool Apply(const Function& function, const CalculatorProgram& program, const float* in, float* out,
           bool exactly) {
  using Outcome = CalculatorProgram::Outcome;
  const std::span results(out, function.outputs());
  switch (program.Run(std::span(in, function.inputs()), results)) {
    case Outcome::kDone:
      return true;
    case Outcome::kUndefined:
      // The results are kept; only exact evaluation reports them as a failure.
      return !exactly;
    case Outcome::kFailed:
      break;
  }
  std::fill(results.begin(), results.end(), 0.f);
  return false;
}

}  // namespace

Function::Function(Intervals domain, Intervals range, Definition definition)
    : domain_(std::move(domain)), range_(std::move(range)), definition_(std::move(definition)) {}

Ref<const Function> Function::Make(Intervals domain, Intervals range, Definition definition) {
  if (domain.empty() || domain.size() > kMaxValues) return nullptr;
  const size_t outputs = std::visit(
      [&](const auto& kind) { return CountOutputs(kind, domain.size(), range); }, definition);
  // The limit on outputs lets callers use buffers of kMaxValues.
  if (outputs == 0 || outputs > kMaxValues || (!range.empty() && range.size() != outputs)) {
    return nullptr;
  }
  auto function = Ref(new Function(std::move(domain), std::move(range), std::move(definition)));
  function->outputs_ = static_cast<int>(outputs);
  // The pieces already know their depth, so one level is enough to look at: plain pieces of depth
  // 1 give 2. The limit bounds the recursion during evaluation.
  if (const auto* stitching = std::get_if<StitchingDefinition>(&function->definition_)) {
    for (const auto& piece : stitching->functions) {
      function->depth_ = std::max(function->depth_, piece->depth_ + 1);
    }
    if (function->depth_ > limits::kStitchingFunctionDepth) return nullptr;
  }
  return function;
}

Ref<const Function> Function::Identity() {
  return Make({Interval{}}, {Interval{}}, ExponentialDefinition{});
}

Ref<const Function> Function::Constant(float value) {
  // Both ends are equal, so the input has no influence.
  return Make({Interval{}}, {}, ExponentialDefinition{{value}, {value}, 1});
}

int Function::type() const {
  // In the order of the alternatives in Definition.
  constexpr int kTypes[] = {0, 2, 3, 4};
  return kTypes[definition_.index()];
}

void Function::Evaluate(const float* in, float* out) const { Run(in, out, false); }

bool Function::TryEvaluate(const float* in, float* out) const { return Run(in, out, false); }

bool Function::EvaluateExactly(const float* in, float* out) const { return Run(in, out, true); }

bool Function::Run(const float* in, float* out, bool exactly) const {
  // The copy leaves the caller's inputs untouched.
  float clamped[kMaxValues] = {};
  for (int i = 0; i < inputs(); ++i) clamped[i] = domain_[i].Clamp(in[i]);
  const bool ran = std::visit(
      [&](const auto& kind) { return Apply(*this, kind, clamped, out, exactly); }, definition_);
  // Applied after a failure too, so the zeros of a failed program still end up inside the range.
  for (size_t i = 0; i < range_.size(); ++i) out[i] = range_[i].Clamp(out[i]);
  return ran;
}

float Function::Evaluate(float in) const {
  const float inputs[kMaxValues] = {in};
  // Full size, because the function may write more outputs than the one returned.
  float outputs[kMaxValues];
  Evaluate(inputs, outputs);
  return outputs[0];
}

}  // namespace zolf::vexel
