/*
 * Converts functions between their PDF form and the graphics library's. Towards the library,
 * MakeAtDepth guards the depth and looks for a function already made, then MakeOne chooses a
 * reader by subtype; ReadStitching comes back to MakeAtDepth for its parts. Towards PDF, FromVexel
 * looks for a function already written and otherwise picks the writer for its definition, with
 * FromStitching coming back in the same way. Each public call starts with an empty map, so sharing
 * is kept within one call and not between calls.
 */
#include "content/graphics/function_bridge.h"

#include <algorithm>

#include "content/graphics/calculator_items.h"
#include "cos/objects/views.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"

namespace zolf::gro {
namespace {

using vexel::Interval;

// Pairs are taken over as they stand and never sorted, since an Encode pair may run backwards, as
// {1, 0} does to reverse an input.
Vector<Interval> Intervals(const PDFBoundList& list) {
  Vector<Interval> intervals;
  for (const PDFBound& bound : list) intervals.push_back({bound.min, bound.max});
  return intervals;
}

PDFBoundList Bounds(std::span<const Interval> intervals) {
  PDFBoundList list;
  for (const Interval& interval : intervals) list.Append({interval.min, interval.max});
  return list;
}

// The functions made so far in one conversion, by their object: a stitching function's parts may
// share functions, and a few levels of [f f] would otherwise ask for millions of them.
using MadeFunctions = CosObjMap<Ref<const vexel::Function>>;

// Declared ahead because making a stitching function leads back here for its parts.
Ref<const vexel::Function> MakeAtDepth(const PDFFunction& function, int depth, MadeFunctions& made);

// `outputs` is the number of Range pairs, which is how many values each sample point holds.
vexel::SampledDefinition ReadSampled(const PDFFunction& f, size_t outputs) {
  vexel::SampledDefinition sampled;
  // Anything other than 3 is taken as linear.
  sampled.order = f.GetOrder() == 3 ? 3 : 1;
  sampled.encode = Intervals(f.GetEncode());
  sampled.decode = Intervals(f.GetDecode());
  // The first call asks only for the length, the second fills. A missing Size answers -1 and
  // leaves `sizes` empty.
  const int32_t count = f.GetSize(nullptr, 0);
  if (count > 0) {
    Vector<int32_t> sizes(static_cast<size_t>(count));
    f.GetSize(sizes.data(), count);
    // Negative sizes become 0 before the cast, as -1 would turn into 4294967295.
    for (int32_t size : sizes) sampled.sizes.push_back(static_cast<uint32_t>(std::max(size, 0)));
  }
  sampled.bits_per_sample = f.GetBitsPerSample();
  // In 64 bits, so that a large Size cannot wrap into a short read.
  const uint64_t samples = f.GetSampleCount();
  const uint64_t bits_per_sample = static_cast<uint64_t>(std::max(sampled.bits_per_sample, 0));
  const uint64_t limit_bits = uint64_t{limits::kResourceDataBytes} * 8;
  // The order matters: the last product is formed only after the sample count and the bits per
  // point have each been held to a limit.
  if (samples > limit_bits || bits_per_sample * outputs > 1024 ||
      samples * bits_per_sample * outputs > limit_bits) {
    throw PDFError(kErrBadFunction);
  }
  // Samples are packed without gaps, so only the total is rounded up to a byte. 65536 points of 8
  // bits and 3 outputs take 196608 bytes; 5 points of 1 bit and 3 outputs are 15 bits, and (15 +
  // 7) >> 3 gives 2.
  const int64_t bytes = static_cast<int64_t>((samples * bits_per_sample * outputs + 7) >> 3);
  // A sampled function is itself a stream, so the same Cos object gives both the entries and the
  // data.
  const PDFBuffer data = PDFStream(f.GetDoc(), f.GetCosObj()).GetData(bytes);
  sampled.samples = Bytes(data.Span());
  sampled.samples.resize(static_cast<size_t>(bytes));  // what the stream lacks reads as zero
  return sampled;
}

vexel::ExponentialDefinition ReadExponential(const PDFFunction& f) {
  vexel::ExponentialDefinition exponential;
  // C0 decides the number of outputs for both lists. When it is missing GetC0 answers 1, so the
  // function has one output.
  const int32_t k = std::clamp(f.GetC0(nullptr, 0), 1, vexel::Function::kMaxValues);
  // Filled with zeros first, because a list shorter than `k` writes only what it has: with three
  // values in C0 and two in C1, c1[2] stays 0.
  exponential.c0.assign(static_cast<size_t>(k), 0.f);
  exponential.c1.assign(static_cast<size_t>(k), 0.f);
  f.GetC0(exponential.c0.data(), k);
  f.GetC1(exponential.c1.data(), k);
  exponential.exponent = f.GetN();
  return exponential;
}

vexel::StitchingDefinition ReadStitching(const PDFFunction& f, int depth, MadeFunctions& made) {
  vexel::StitchingDefinition stitching;
  // The raw entry is looked at because GetEncode answers an empty list for a stitching function
  // without Encode, which could not be told from an Encode that is there but empty.
  const CosObj encode = CosDictGet(f.GetCosObj(), atoms::Encode);
  if (CosObjGetType(encode) != kCosNull) stitching.encode = Intervals(f.GetEncode());
  const int32_t k = f.GetBounds(nullptr, 0);
  if (k > 0) {
    stitching.bounds.assign(static_cast<size_t>(k), 0.f);
    f.GetBounds(stitching.bounds.data(), k);
  }
  for (const PDFFunction& part : f.GetFunctions()) {
    // A part of a type that cannot be taken comes back null and is still added, so that the others
    // keep their places against the bounds and the encode pairs.
    stitching.functions.push_back(MakeAtDepth(part, depth + 1, made));
  }
  // Without Encode each part takes its subdomain whole, as the way back writes it.
  if (CosObjGetType(encode) == kCosNull)
    stitching.encode.assign(stitching.functions.size(), {0, 1});
  return stitching;
}

Ref<const vexel::Function> MakeOne(const PDFFunction& function, int depth, MadeFunctions& made);

Ref<const vexel::Function> MakeAtDepth(const PDFFunction& function, int depth,
                                       MadeFunctions& made) {
  // A stitching function can hold itself.
  if (depth > limits::kStitchingFunctionDepth) throw PDFError(kErrBadFunction);
  // Only an indirect object can be referred to from several places, so a direct one is made
  // without a lookup.
  const CosValue object = function.GetCosObj();
  if (!object.IsIndirect()) return MakeOne(function, depth, made);
  // For indirect objects, ten levels of [f f] mean ten functions made instead of over a thousand.
  if (const auto found = made.find(object); found != made.end()) return found->second;
  Ref<const vexel::Function> result = MakeOne(function, depth, made);
  // Stored only after the function is made, so one that holds itself is not found here on the way
  // down; the depth limit ends that recursion. A null result is stored too, and is not tried
  // again.
  made.emplace(object, result);
  return result;
}

Ref<const vexel::Function> MakeOne(const PDFFunction& function, int depth, MadeFunctions& made) {
  const KSAtom subtype = function.GetSubtype();
  Vector<Interval> domain = Intervals(function.GetDomain());
  Vector<Interval> range = Intervals(function.GetRange());
  if (subtype == KSAtomFromString("Sampled")) {
    // Read into a variable first: inside the call below, `range` might already be moved from when
    // its size is asked for, as the order of evaluating arguments is not fixed.
    vexel::SampledDefinition sampled = ReadSampled(function, range.size());
    return vexel::Function::Make(std::move(domain), std::move(range), std::move(sampled));
  }
  if (subtype == KSAtomFromString("Exponent")) {
    return vexel::Function::Make(std::move(domain), std::move(range), ReadExponential(function));
  }
  if (subtype == KSAtomFromString("Stitching")) {
    vexel::StitchingDefinition stitching = ReadStitching(function, depth, made);
    return vexel::Function::Make(std::move(domain), std::move(range), std::move(stitching));
  }
  if (subtype == KSAtomFromString("PSCalc")) {
    std::optional<vexel::CalculatorProgram> program =
        ToVexelProgram(GetProgram(PDFPostScriptFunction(function)));
    // The program has no counterpart in the graphics library.
    if (!program) return nullptr;
    return vexel::Function::Make(std::move(domain), std::move(range), std::move(*program));
  }
  // Also reached when FunctionType is missing or unknown, as GetSubtype then answers the null
  // atom.
  return nullptr;
}

// Used for the sampled and calculator types, which PDF stores as streams with the function's
// entries in the stream dictionary.
PDFStream FlateStream(PDFDoc doc, ByteSpan data) {
  return PDFStream(doc, data, true, PDFFlateFilter(doc));
}

PDFFunction FromSampled(PDFDoc doc, const vexel::Function& f,
                        const vexel::SampledDefinition& sampled) {
  Vector<int32_t> sizes;
  for (uint32_t size : sampled.sizes) sizes.push_back(static_cast<int32_t>(size));
  // The constructor reads one size for each Domain pair, so `sizes` must be at least as long as
  // the domain.
  PDFSampledFunction result(doc, Bounds(f.domain()), Bounds(f.range()), sizes.data(),
                            sampled.bits_per_sample, FlateStream(doc, sampled.samples));
  result.SetOrder(sampled.order);
  result.SetEncode(Bounds(sampled.encode));
  result.SetDecode(Bounds(sampled.decode));
  return result;
}

PDFFunction FromExponential(PDFDoc doc, const vexel::Function& f,
                            const vexel::ExponentialDefinition& exponential) {
  PDFExponentFunction result(doc, Bounds(f.domain()), exponential.exponent);
  // Range is optional for this type and the constructor does not take it, so it is set afterwards.
  result.SetRange(Bounds(f.range()));
  result.SetC0(exponential.c0.data(), static_cast<int32_t>(exponential.c0.size()));
  result.SetC1(exponential.c1.data(), static_cast<int32_t>(exponential.c1.size()));
  return result;
}

// The functions written so far in one conversion: a function that several places share is
// written once.
using WrittenFunctions = HashMap<const vexel::Function*, PDFFunction>;

PDFFunction FromVexel(PDFDoc doc, const Ref<const vexel::Function>& function,
                      WrittenFunctions& written);

PDFFunction FromStitching(PDFDoc doc, const vexel::Function& f,
                          const vexel::StitchingDefinition& stitching, WrittenFunctions& written) {
  PDFFunctionList functions;
  for (const Ref<const vexel::Function>& part : stitching.functions) {
    functions.Append(FromVexel(doc, part, written));
  }
  const int32_t k = functions.GetCount();
  // Three parts need two bounds, one part none. The smaller count keeps the constructor from
  // reading past the vector, and the -1 that no parts would give is treated there as no bounds.
  const int32_t bounds = std::min(k - 1, static_cast<int32_t>(stitching.bounds.size()));
  PDFBoundList encode = Bounds(stitching.encode);
  if (encode.GetCount() == 0) {
    for (int32_t i = 0; i < k; ++i) encode.Append({0.f, 1.f});  // what an absent Encode means
  }
  PDFStitchFunction result(doc, Bounds(f.domain()), stitching.bounds.data(), bounds, encode,
                           functions);
  result.SetRange(Bounds(f.range()));
  return result;
}

PDFFunction FromCalculator(PDFDoc doc, const vexel::Function& f,
                           const vexel::CalculatorProgram& program) {
  PDFBuffer text(8192);
  // The program goes back to the item form of the calculator code and from there to PostScript
  // text, which becomes the stream's data.
  WriteCalculatorProgram(FromVexelProgram(program), text, 0);
  return PDFPostScriptFunction(doc, Bounds(f.domain()), Bounds(f.range()),
                               FlateStream(doc, text.Span()));
}

PDFFunction FromVexel(PDFDoc doc, const Ref<const vexel::Function>& function,
                      WrittenFunctions& written) {
  if (!function) return {};
  // Keyed by address, which holds because the caller's reference keeps the function and its parts
  // alive during the conversion.
  if (const auto found = written.find(function.get()); found != written.end()) {
    return found->second;
  }
  const vexel::Function& f = *function;
  // std::visit needs one return type for all branches, which is why the writers return PDFFunction
  // and not their own class.
  PDFFunction result = std::visit(
      [&](const auto& definition) {
        using Definition = std::decay_t<decltype(definition)>;
        if constexpr (std::is_same_v<Definition, vexel::SampledDefinition>) {
          return FromSampled(doc, f, definition);
        } else if constexpr (std::is_same_v<Definition, vexel::ExponentialDefinition>) {
          return FromExponential(doc, f, definition);
        } else if constexpr (std::is_same_v<Definition, vexel::StitchingDefinition>) {
          return FromStitching(doc, f, definition, written);
        } else {
          // Takes whatever is left, so a definition type added to the variant needs its own branch
          // above.
          return FromCalculator(doc, f, definition);
        }
      },
      f.definition());
  written.emplace(function.get(), result);
  return result;
}

}  // namespace

Ref<const vexel::Function> MakeVexelFunction(const PDFFunction& function) {
  MadeFunctions made;
  return MakeAtDepth(function, 0, made);
}

PDFFunction PDFFunctionFromVexel(PDFDoc doc, const Ref<const vexel::Function>& function) {
  WrittenFunctions written;
  return FromVexel(doc, function, written);
}

PDFFunctionList PDFFunctionListFromVexel(PDFDoc doc,
                                         std::span<const Ref<const vexel::Function>> functions) {
  // One map for the whole list: a function that appears in it twice becomes one PDF object, which
  // calling PDFFunctionFromVexel for each would not do.
  WrittenFunctions written;
  PDFFunctionList list;
  for (const Ref<const vexel::Function>& function : functions) {
    list.Append(FromVexel(doc, function, written));
  }
  return list;
}

CosObj CosFunctionFromVexel(CosDoc doc, const vexel::Function* function) {
  return AtModelBoundary([&] {
    // The cast only satisfies the constructor of Ref; the function is not changed. A null pointer
    // runs through as an empty function.
    return PDFFunctionFromVexel(PDFDoc(doc),
                                Ref<const vexel::Function>(const_cast<vexel::Function*>(function)))
        .GetCosObj();
  });
}

}  // namespace zolf::gro
