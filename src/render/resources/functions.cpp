/*
 * Builds vexel functions from PDF function objects and evaluates them for hosts. AcquireFunction
 * works through the resource cache, sending names to NamedFunction and the rest to ReadFunction,
 * which reads domain and range first because the readers of the single types depend on them.
 * Stitching functions come back to AcquireFunction for each of their parts. Malformed input raises
 * kErrBadFunction, and a null from a reader is turned into that same error before it can leave
 * AcquireFunction.
 */
#include "render/resources/functions.h"

#include <algorithm>
#include <cmath>

#include "document/document.h"
#include "document/spot_functions.h"
#include "render/resources/entries.h"
#include "render/resources/resource_cache.h"
#include "runtime/error.h"
#include "runtime/limits.h"
#include "zolf/draw.h"

namespace zolf {
namespace {

using vexel::Function;
using Intervals = Vector<vexel::Interval>;

// The values are those of the FunctionType entry. Any other number, 1 among them, falls to the
// default case of ReadFunction and ends as an error.
enum FunctionType : int32_t { kSampled = 0, kExponential = 2, kStitching = 3, kCalculator = 4 };

template <class Condition>
void Check(const Condition& condition) {
  Require(condition, kErrBadFunction);
}

bool IsIdentityName(CosValue object) {
  return object.IsName(atoms::Identity) || object.IsName(atoms::Default);
}

// Empty for a null value.
Intervals ReadPairs(CosValue array, size_t count) {
  if (!array) return {};
  std::optional<Intervals> pairs = FindIntervals(array);
  // An array that is present must hold exactly the expected number of pairs; a missing one passes
  // whatever the count.
  Check(pairs && pairs->size() == count);
  return std::move(*pairs);
}

// Tells a missing array, which gives no limits, from an empty one, which is refused. An interval
// may be a single point, so [0 0] passes and [1 0] does not.
Intervals ReadLimits(CosValue array) {
  Intervals limits = ReadPairs(array, CosArray(array).size() / 2);
  Check(!array || !limits.empty());
  for (const vexel::Interval& limit : limits) Check(limit.min <= limit.max);
  return limits;
}

// A missing array raises, so callers with an optional entry ask Has first. An empty array is
// accepted, as the Bounds of a stitching of one function need it to be.
Vector<float> ReadNumbers(CosArray array) {
  Check(array);
  Vector<float> numbers;
  for (const CosValue element : array) {
    Check(element.IsNumber());
    numbers.push_back(static_cast<float>(*element.AsNumber()));
  }
  return numbers;
}

vexel::SampledDefinition ReadSampled(CosStream stream, size_t inputs, size_t outputs) {
  constexpr int kDepths[] = {1, 2, 4, 8, 12, 16, 24, 32};
  vexel::SampledDefinition sampled;
  // Faulty values become 0, which the check below refuses for depth and order alike. Only a
  // missing Order takes the default of 1.
  sampled.bits_per_sample = stream.FindInt(atoms::BitsPerSample).value_or(0);
  sampled.order = stream.Has(atoms::Order) ? stream.FindInt(atoms::Order).value_or(0) : 1;
  // A sampled function cannot do without a Range, since the number of outputs comes from it; hence
  // the test that there are any.
  Check(stream && outputs > 0 && std::ranges::count(kDepths, sampled.bits_per_sample) &&
        (sampled.order == 1 || sampled.order == 3));

  const CosArray sizes = stream.Get(atoms::Size);
  Check(static_cast<size_t>(sizes ? sizes.size() : 1) == inputs);
  // The size in bits grows by one dimension at a time and is tested before each step, so it cannot
  // run past the limit. Three outputs of 8 bits over sizes 16 and 16 go from 24 to 384 to 6144
  // bits.
  uint64_t bits = outputs * sampled.bits_per_sample;
  for (size_t i = 0; i < inputs; ++i) {
    const int32_t size = (sizes ? sizes[i] : CosValue(sizes)).AsInt().value_or(0);
    Check(size > 0 && bits * size <= uint64_t{limits::kResourceDataBytes} * 8);
    bits *= size;
    sampled.sizes.push_back(size);
  }
  sampled.encode = ReadPairs(stream.Get(atoms::Encode), inputs);
  sampled.decode = ReadPairs(stream.Get(atoms::Decode), outputs);
  CheckDataLength(stream);
  // Rounded up to whole bytes: three samples of 4 bits are 12 bits and need 2 bytes.
  sampled.samples = ReadLeadingData(stream, (bits + 7) / 8);
  return sampled;
}

vexel::ExponentialDefinition ReadExponential(CosDict dict, const vexel::Interval& domain) {
  vexel::ExponentialDefinition exponential;
  const std::optional<double> exponent = dict.FindNumber(atoms::N);
  // A fractional power of a negative number has no real value, so 0.5 over the domain [-1 1] is
  // refused, while 2 is fine there.
  Check(exponent && (*exponent == std::floor(*exponent) || domain.min >= 0));
  exponential.exponent = static_cast<float>(*exponent);
  if (dict.Has(atoms::C0)) exponential.c0 = ReadNumbers(dict.Get(atoms::C0));
  if (dict.Has(atoms::C1)) exponential.c1 = ReadNumbers(dict.Get(atoms::C1));
  return exponential;
}

vexel::StitchingDefinition ReadStitching(PDDoc doc, CosDict dict, const vexel::Interval& domain) {
  vexel::StitchingDefinition stitching;
  // Functions may be a single dictionary or an array of them. Encode is read afterwards because it
  // needs their count.
  const CosValue parts = dict.Get(atoms::Functions);
  if (parts.AsDict()) stitching.functions.push_back(AcquireFunction(doc, parts));
  for (const CosValue part : parts.AsArray()) {
    stitching.functions.push_back(AcquireFunction(doc, part));
  }
  stitching.encode = ReadPairs(dict.Get(atoms::Encode), stitching.functions.size());
  stitching.bounds = ReadNumbers(dict.Get(atoms::Bounds));
  const Vector<float>& bounds = stitching.bounds;
  // Equal neighbours are allowed. For the domain [0 1], [0.3 0.7] passes, while [0.7 0.3] and
  // [1.2] are refused.
  Check(std::is_sorted(bounds.begin(), bounds.end()) &&
        (bounds.empty() || (domain.min <= bounds.front() && bounds.back() <= domain.max)));
  return stitching;
}

vexel::CalculatorProgram ReadCalculator(CosStream stream) {
  Check(stream);
  std::optional<vexel::CalculatorProgram> program =
      vexel::CalculatorProgram::Parse(AsChars(ReadResourceData(stream)));
  Check(program);
  return std::move(*program);
}

// Null when the counts do not fit together.
Ref<const Function> ReadFunction(PDDoc doc, CosDict dict) {
  const Intervals domain = ReadLimits(dict.Get(atoms::Domain));
  const Intervals range = ReadLimits(dict.Get(atoms::Range));
  // Must precede the switch, where two of the cases use domain[0].
  Check(!domain.empty());
  switch (dict.FindInt(atoms::FunctionType).value_or(-1)) {
    case kSampled:
      return Function::Make(domain, range, ReadSampled(dict, domain.size(), range.size()));
    case kExponential:
      return Function::Make(domain, range, ReadExponential(dict, domain[0]));
    case kStitching:
      return Function::Make(domain, range, ReadStitching(doc, dict, domain[0]));
    case kCalculator:
      return Function::Make(domain, range, ReadCalculator(dict));
    default:
      return nullptr;
  }
}

// Takes only names, since the text is read without a test. Text with no atom cannot name a spot
// function and gives null, like an atom that names none.
Ref<const Function> NamedFunction(CosValue name) {
  if (IsIdentityName(name)) return Function::Identity();
  const std::optional<KSAtom> atom = FindAtom(name.AsCosName()->Text());
  return atom ? FindSpotFunction(*atom) : nullptr;
}

Ref<const Function> FunctionOfHost(CosValue object) {
  const PDDoc doc = FindDocument(object);
  Require(doc, kErrBadFunction);
  return AcquireFunction(doc, object);
}

}  // namespace

Ref<const Function> AcquireFunction(PDDoc doc, CosValue object) {
  return ResCache::Acquire<Function>(doc, ResourceKind::kFunction, object, [&] {
    Ref<const Function> function =
        object.IsName() ? NamedFunction(object) : ReadFunction(doc, object);
    Check(function);
    return function;
  });
}

// Null means that there is nothing to apply, never a failure, as failures raise. Any other
// function must have one output, the domain [0 1] exactly, and either no range or that same one.
Ref<const Function> AcquireTransferFunction(PDDoc doc, CosValue object) {
  if (IsIdentityName(object)) return nullptr;
  Ref<const Function> function = AcquireFunction(doc, object);
  const Intervals unit = {{0, 1}};
  Check(function->outputs() == 1 && function->domain() == unit &&
        (function->range().empty() || function->range() == unit));
  return function;
}

void PDApplyFunctionWithCounts(CosObj function, const float* inputs, uint32_t input_count,
                               float* outputs, uint32_t output_count) {
  const Ref<const Function> found = FunctionOfHost(function);
  Require(inputs && outputs && input_count == static_cast<uint32_t>(found->inputs()) &&
          output_count == static_cast<uint32_t>(found->outputs()));
  Check(found->EvaluateExactly(inputs, outputs));
}

}  // namespace zolf

// No counts are passed, so the arrays must have room for the function's own numbers of inputs and
// outputs. PDApplyFunctionWithCounts is the form that compares them.
void PDApplyFunction(CosObj function, const float* inputs, float* outputs) {
  zolf::Guard([&] {
    zolf::Require(inputs && outputs);
    // A host asks for the values, so one that could not be worked out, or that a division by
    // zero or the like left undefined, is an error; drawing goes on with what it has instead.
    zolf::Check(zolf::FunctionOfHost(function)->EvaluateExactly(inputs, outputs));
  });
}
