// Functions of types 0, 2, 3 and 4 (ISO 32000-1, 7.10).
#pragma once

#include <cstdint>
#include <span>
#include <variant>

#include "graphics/model/calculator.h"
#include "runtime/containers.h"
#include "runtime/memory.h"

namespace zolf::vexel {

// The ends need not be in order where a pair encodes or decodes.
struct Interval {
  float min = 0, max = 1;

  bool operator==(const Interval&) const = default;
  // What is not a number becomes the minimum.
  float Clamp(float value) const { return value > min ? (value < max ? value : max) : min; }
  float At(float fraction) const { return min + fraction * (max - min); }
  // A byte spans the interval from 0 to 255.
  float FromByte(uint8_t byte) const { return At(byte / 255.f); }
  uint8_t ToByte(float value) const {
    return max > min ? static_cast<uint8_t>(
                           (double{Clamp(value)} - min) / (double{max} - min) * 255 + 0.5)
                     : 0;
  }
};

class Function;

struct SampledDefinition {
  Vector<uint32_t> sizes;
  int bits_per_sample = 8;
  int order = 1;            // kept, but interpolation is always linear
  Vector<Interval> encode;  // empty: 0 to size - 1
  Vector<Interval> decode;  // empty: the range
  Bytes samples;
};

struct ExponentialDefinition {
  Vector<float> c0{0.f};
  Vector<float> c1{1.f};
  float exponent = 1;
};

struct StitchingDefinition {
  Vector<Ref<const Function>> functions;
  Vector<float> bounds;
  Vector<Interval> encode;
};

class Function final : public RefCounted {
 public:
  // The most inputs or outputs of a function, and components of a colour.
  static constexpr int kMaxValues = 32;

  using Definition = std::variant<SampledDefinition, ExponentialDefinition, StitchingDefinition,
                                  CalculatorProgram>;

  // `range` may be empty for types 2 and 3. Null when the counts do not fit together, there are
  // too few samples, or stitching functions nest too deeply.
  static Ref<const Function> Make(Vector<Interval> domain, Vector<Interval> range,
                                  Definition definition);
  // Functions of one value on 0 to 1.
  static Ref<const Function> Identity();
  static Ref<const Function> Constant(float value);

  int type() const;  // FunctionType
  int inputs() const { return static_cast<int>(domain_.size()); }
  int outputs() const { return outputs_; }
  const Vector<Interval>& domain() const { return domain_; }
  const Vector<Interval>& range() const { return range_; }
  const Definition& definition() const { return definition_; }

  // Never fails: a calculator program that goes wrong gives zeros, clamped to the range, and one
  // that divides by zero or the like goes on with what arithmetic gives.
  void Evaluate(const float* in, float* out) const;
  // The same, but false when a calculator program went wrong on the way.
  bool TryEvaluate(const float* in, float* out) const;
  // The same, but also false when a calculator program worked out a result that is undefined.
  bool EvaluateExactly(const float* in, float* out) const;
  // For a function of one input: its first output.
  float Evaluate(float in) const;

 private:
  Function(Vector<Interval> domain, Vector<Interval> range, Definition definition);
  bool Run(const float* in, float* out, bool exactly) const;

  Vector<Interval> domain_;
  Vector<Interval> range_;
  Definition definition_;
  int outputs_ = 0;
  int depth_ = 1;
};

}  // namespace zolf::vexel
