/*
 * Turns the Cos objects that describe colour spaces, functions and shadings into vexel objects,
 * checking types, counts and ranges on the way. Malformed input raises an error code, while a
 * colour space of a family not handled here comes back as null for the caller to judge. Spaces may
 * hold other spaces and functions may hold other functions, so both readers recurse with a depth
 * limit, and the spaces found are kept in a cache that the caller passes in. A shading is put
 * together last: its space first, whose component count then sizes the background, the functions
 * and the mesh decoding.
 */
#include "color_conversion/cos_reading.h"

#include <algorithm>
#include <cmath>

#include "color/profile.h"
#include "cos/objects/utilities.h"
#include "graphics/model/calculator.h"
#include "runtime/atoms.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorFamily;
using vexel::ColorSpace;
using vexel::Function;
using vexel::Interval;
using vexel::Point;
using vexel::Rect;

// --- Numbers, as the readers of fixed-length arrays and of counts take them ---

double Number(CosValue value) {
  const auto number = value.AsNumber();
  Require(number.has_value(), kErrWrongOperandType);
  return *number;
}

// Exactly `count` numbers: another length raises kErrArrayBounds.
Vector<float> Floats(CosValue value, size_t count) {
  // A value that is no array raises the same code as an array of the wrong length, so a missing
  // required entry ends here too.
  const CosArray array = value.AsArray();
  Require(array && static_cast<size_t>(array.size()) == count, kErrArrayBounds);
  Vector<float> numbers;
  for (const CosValue element : array) numbers.push_back(static_cast<float>(Number(element)));
  return numbers;
}

// Any number of numbers; none for what is no array.
std::optional<Vector<float>> AllFloats(CosValue value) {
  // Only a value that is no array gives nullopt. An array with an element that is no number raises
  // kErrWrongOperandType from Number, before the caller can raise its own code.
  const CosArray array = value.AsArray();
  if (!array) return std::nullopt;
  Vector<float> numbers;
  for (const CosValue element : array) numbers.push_back(static_cast<float>(Number(element)));
  return numbers;
}

// The type is tested before the range, so a real number raises kErrWrongOperandType, and a
// negative integer, or one that AsInt cannot give, raises kErrCosNumberOutOfRange.
int32_t NonNegativeInteger(CosValue value) {
  Require(value.IsInteger(), kErrWrongOperandType);
  const std::optional<int32_t> number = value.AsInt();
  Require(number && *number >= 0, kErrCosNumberOutOfRange);
  return *number;
}

// A count that may be missing or of another type, which the caller then refuses with its own
// code; a negative one is out of range, as for every count.
std::optional<int32_t> Count(CosValue value) {
  const std::optional<int32_t> number = value.AsInt();
  Require(!number || *number >= 0, kErrCosNumberOutOfRange);
  return number;
}

// Takes the numbers two by two: 0 1 0 255 becomes {0, 1} and {0, 255}. An odd last number would be
// dropped silently, so the callers check for an even count first.
Vector<Interval> Pairs(const Vector<float>& numbers) {
  Vector<Interval> pairs;
  for (size_t i = 0; i + 1 < numbers.size(); i += 2) pairs.push_back({numbers[i], numbers[i + 1]});
  return pairs;
}

// --- Colour spaces ---

struct Reader {
  // Shared by reference with the nested readers, so a space read inside another one is found again
  // when it turns up by itself.
  ColorSpaceCache& cache;
  // How many spaces enclose the one being read.
  int depth = 0;

  Ref<const ColorSpace> Read(CosValue object);
  Ref<const ColorSpace> ReadArray(CosArray array);
  // Reads a space that is part of another one. A space enters the cache only once it is complete,
  // so an array that contains itself would recurse without end but for this depth limit. The inner
  // reader has its own depth, which leaves this one's unchanged for the next sibling, such as the
  // entries of a Colorants dictionary.
  Ref<const ColorSpace> Nested(CosValue object) {
    Require(depth < limits::kColorResourceDepth, kErrBadColorSpace);
    Reader inner{cache, depth + 1};
    return inner.Read(object);
  }
};

// WhitePoint and BlackPoint (ISO 32000-1, 8.6.5.2): Y of white is 1, no black is negative.
void ReadPoints(CosDict dict, kce::Calibration& calibration) {
  // WhitePoint is required: without it Floats raises kErrArrayBounds. BlackPoint is optional and
  // stays at zero.
  const auto white = Floats(dict.Get(atoms::WhitePoint), 3);
  Require(white[1] == 1.0f, kErrValueOutOfRange);
  std::copy_n(white.begin(), 3, calibration.white_point.begin());
  calibration.black_point = {};
  if (const auto black = dict.Find(atoms::BlackPoint)) {
    const auto values = Floats(*black, 3);
    Require(std::none_of(values.begin(), values.end(), [](float v) { return v < 0; }),
            kErrValueOutOfRange);
    std::copy_n(values.begin(), 3, calibration.black_point.begin());
  }
}

// Raises instead of returning null, so the readers of the three calibrated families can return the
// result as it is.
Ref<const ColorSpace> Calibrated(kce::ProfileSpace space, const kce::Calibration& calibration) {
  auto made = ColorSpace::Calibrated(kce::Profile::FromCalibration(space, calibration));
  Require(made != nullptr, kErrBadColorSpace);
  return made;
}

Ref<const ColorSpace> ReadCalGray(CosArray array) {
  const CosDict dict = array[1].AsDict();
  kce::Calibration calibration;
  ReadPoints(dict, calibration);
  // Gray has one gamma, which goes in the first slot; the other two stay 1.
  calibration.gamma = {1, 1, 1};
  if (const auto gamma = dict.Find(atoms::Gamma)) {
    calibration.gamma[0] = static_cast<float>(Number(*gamma));
    Require(calibration.gamma[0] > 0, kErrValueOutOfRange);
  }
  return Calibrated(kce::ProfileSpace::kGray, calibration);
}

Ref<const ColorSpace> ReadCalRgb(CosArray array) {
  Require(array.size() == 2, kErrBadColorSpace);
  const CosDict dict = array[1].AsDict();
  kce::Calibration calibration;
  ReadPoints(dict, calibration);
  if (const auto gamma = dict.Find(atoms::Gamma)) {
    const auto values = Floats(*gamma, 3);
    std::copy_n(values.begin(), 3, calibration.gamma.begin());
  }
  // Without a Matrix the calibration keeps its default one.
  if (const auto matrix = dict.Find(atoms::Matrix)) {
    const auto values = Floats(*matrix, 9);
    std::copy_n(values.begin(), 9, calibration.matrix.begin());
  }
  return Calibrated(kce::ProfileSpace::kRgb, calibration);
}

Ref<const ColorSpace> ReadLab(CosArray array) {
  Require(array.size() == 2, kErrBadColorSpace);
  const CosDict dict = array[1].AsDict();
  kce::Calibration calibration;
  ReadPoints(dict, calibration);
  // The range that holds when the dictionary gives none: a* from -100 to 100, then b* likewise.
  calibration.range = {-100, 100, -100, 100};
  if (const auto range = dict.Find(atoms::Range)) {
    const CosArray values = range->AsArray();
    // The length is tested before Floats sees the array, so that a wrong one raises
    // kErrBadColorSpace and not kErrArrayBounds.
    Require(values.size() == 4, kErrBadColorSpace);
    const auto r = Floats(values, 4);
    Require(r[0] <= r[1] && r[2] <= r[3], kErrValueOutOfRange);
    std::copy_n(r.begin(), 4, calibration.range.begin());
    // Files that say the widest range mean the range of 8-bit Lab.
    if (calibration.range == std::array<float, 4>{-500, 500, -200, 200})
      calibration.range = {-128, 127, -128, 127};
  }
  return Calibrated(kce::ProfileSpace::kLab, calibration);
}

// Returns null, without raising, when the first element is no name or names a family not handled
// here. A known family with bad parameters raises instead.
Ref<const ColorSpace> Reader::ReadArray(CosArray array) {
  const auto family = array[0].AsName();
  if (!family) return nullptr;
  switch (*family) {
    // A family without parameters, written as an array of its name alone.
    case atoms::DeviceGray:
    case atoms::DeviceRGB:
    case atoms::DeviceCMYK:
      // The name is read as if it stood alone, so the array and the bare name both end up in the
      // cache. With further elements the array is no colour space.
      return array.size() == 1 ? Read(array[0]) : nullptr;
    case atoms::CalGray:
      return ReadCalGray(array);
    case atoms::CalRGB:
      return ReadCalRgb(array);
    case atoms::Lab:
      return ReadLab(array);
    default:
      break;
  }

  if (*family == atoms::ICCBased) {
    Require(array.size() == 2, kErrBadColorSpace);
    const CosStream stream = array[1].AsStream();
    Require(stream.IsStream(), kErrBadColorSpace);
    const auto n = stream.FindInt(atoms::N);
    // N is optional here, and an empty optional equals none of these numbers, so a missing N
    // raises as well and the later uses of its value are sound.
    Require(n == 1 || n == 3 || n == 4, kErrValueOutOfRange);
    // For N 3 a Range must hold six numbers, the low one of each pair not above the high one.
    if (const auto range = stream.Find(atoms::Range)) {
      const auto values = AllFloats(*range);
      Require(values && values->size() == static_cast<size_t>(2 * *n), kErrBadColorSpace);
      for (size_t i = 0; i < values->size(); i += 2)
        Require((*values)[i] <= (*values)[i + 1], kErrBadColorSpace);
    }
    const Bytes data = stream.ReadAll();
    // A profile that cannot be read, or whose channels differ from N, is passed over and not
    // refused. With N 4 and an RGB profile the Alternate is taken, and without an Alternate
    // DeviceCMYK.
    if (auto profile = kce::Profile::FromData(data); profile && profile->channels() == *n) {
      auto made = ColorSpace::Calibrated(std::move(profile));
      Require(made != nullptr, kErrBadColorSpace);
      return made;
    }
    // An Alternate that is present but unreadable raises; only a missing one leads on to the
    // device space chosen by N.
    if (const auto alternate = stream.Find(atoms::Alternate)) {
      auto made = Nested(*alternate);
      Require(made != nullptr, kErrBadColorSpace);
      return made;
    }
    return ColorSpace::Device(*n == 1   ? ColorFamily::kGray
                              : *n == 3 ? ColorFamily::kRgb
                                        : ColorFamily::kCmyk);
  }

  if (*family == atoms::Separation) {
    Require(array.size() == 4, kErrBadArrayLength);
    const auto name = array[1].AsCosName();
    Require(name.has_value(), kErrWrongOperandType);
    auto alternate = Nested(array[2]);
    Require(alternate != nullptr, kErrBadColorSpace);
    // The alternate has to be a process space or Lab, which keeps out another Separation, for
    // instance.
    Require(alternate->IsProcess() || alternate->family() == ColorFamily::kLab, kErrBadColorSpace);
    const auto tint = ReadFunction(array[3]);
    // The tint function takes the one tint value and must give one output for each component of
    // the alternate, so four for DeviceCMYK. This has to come before the alternate is moved into
    // the new space.
    Require(tint->inputs() == 1 && tint->outputs() == alternate->components(),
            kErrWrongOperandType);
    auto made = ColorSpace::Separation(name->Text(), std::move(alternate), tint);
    Require(made != nullptr, kErrBadColorSpace);
    return made;
  }

  if (*family == atoms::Indexed) {
    Require(array.size() == 4, kErrWrongOperandType);
    auto base = Nested(array[1]);
    // An Indexed space cannot be the base of another one.
    Require(base != nullptr && base->family() != ColorFamily::kIndexed, kErrBadColorSpace);
    const CosValue lookup = array[3];
    const auto hival = array[2].AsInt();
    // A stream may claim 256 as its highest index, one more than an 8-bit index reaches. This
    // passes only if the table turns out to be one entry short, which brings the 257 claimed
    // entries back to 256.
    Require(array[2].IsInteger() && *hival >= 0 && *hival <= (lookup.IsStream() ? 256 : 255),
            kErrWrongOperandType);
    const auto n = static_cast<size_t>(base->components());
    size_t entries = static_cast<size_t>(*hival) + 1;
    Bytes table;
    if (const auto text = lookup.AsString()) {
      // A string gets no allowance for a missing entry. Bytes beyond the last entry are cut off,
      // for a string and for a stream.
      Require(text->size() >= entries * n, kErrExpectedColorSpaceEnd);
      table.assign(text->begin(), text->begin() + static_cast<ptrdiff_t>(entries * n));
    } else if (lookup.IsStream()) {
      table = lookup.AsStream().ReadAll();
      // With an RGB base and a highest index of 255 the table needs 768 bytes; one of exactly 765
      // is accepted as 255 entries. Any other shortage raises.
      if (table.size() + n == entries * n) {
        --entries;  // one entry short is a common slip
      } else {
        Require(table.size() >= entries * n, kErrExpectedColorSpaceEnd);
        Require(entries <= 256, kErrWrongOperandType);
      }
      table.resize(entries * n);
    } else {
      Raise(kErrWrongOperandType);
    }
    auto made = ColorSpace::Indexed(std::move(base), table);
    Require(made != nullptr, kErrBadColorSpace);
    return made;
  }

  if (*family == atoms::DeviceN) {
    Require(array.size() == 4 || array.size() == 5, kErrBadArrayLength);
    const CosArray names = array[1].AsArray();
    Require(names && !names.empty(), kErrBadArrayLength);
    // The names are the inputs of the tint function, so there can be no more of them than a
    // function takes values.
    Require(names.size() <= Function::kMaxValues, kErrTooManyComponents);
    Vector<String> colorants;
    for (const CosValue name : names) {
      const auto colorant = name.AsCosName();
      Require(colorant.has_value(), kErrWrongOperandType);
      colorants.push_back(String(colorant->Text()));
    }
    auto alternate = Nested(array[2]);
    Require(alternate != nullptr, kErrBadColorSpace);
    Require(alternate->IsProcess() || alternate->family() == ColorFamily::kLab, kErrBadColorSpace);
    const auto tint = ReadFunction(array[3]);
    Require(tint->inputs() == names.size() && tint->outputs() == alternate->components(),
            kErrWrongOperandType);
    vexel::DeviceNAttributes attributes;
    // The presence of a Colorants dictionary is what marks the space as NChannel; no other
    // attribute is looked at.
    if (const CosDict colorant_spaces = array[4].AsDict().FindDict(atoms::Colorants)) {
      attributes.is_n_channel = true;
      for (const auto& [key, value] : colorant_spaces) {
        // Each entry is read before it is decided whether to keep it, so a malformed one raises
        // even if it describes a process ink.
        auto space = Nested(value);
        Require(space != nullptr, kErrBadColorSpace);
        const auto& first = space->colorants();
        // Judged by the first colorant of the entry's space. A space that names no colorants does
        // not count as process and is kept.
        const bool is_process =
            !first.empty() &&
            std::find(std::begin(vexel::kProcessInks), std::end(vexel::kProcessInks), first[0]) !=
                std::end(vexel::kProcessInks);
        if (!is_process) attributes.colorants.push_back(std::move(space));
      }
    }
    auto made = ColorSpace::DeviceN(std::move(colorants), std::move(alternate), tint,
                                    std::move(attributes));
    Require(made != nullptr, kErrBadColorSpace);
    return made;
  }
  // Families such as Pattern end here. Nested spaces turn this null into kErrBadColorSpace, while
  // ReadColorSpace hands it to its caller.
  return nullptr;
}

// Looks in the cache first and adds what it read last. Null results are not cached, so an unknown
// space is examined again each time it is met.
Ref<const ColorSpace> Reader::Read(CosValue object) {
  if (auto cached = cache.Find(object)) return cached;
  Ref<const ColorSpace> space;
  if (const auto name = object.AsName()) {
    switch (*name) {
      case atoms::DeviceGray:
        space = ColorSpace::DeviceGray();
        break;
      case atoms::DeviceRGB:
        space = ColorSpace::DeviceRgb();
        break;
      case atoms::DeviceCMYK:
        space = ColorSpace::DeviceCmyk();
        break;
      default:
        return nullptr;
    }
  } else if (const CosArray array = object.AsArray()) {
    space = ReadArray(array);
  }
  if (space) cache.Add(object, space);
  return space;
}

// --- Functions ---

constexpr int kSampleBits[] = {1, 2, 4, 8, 12, 16, 24, 32};

bool IsOneOf(int32_t value, std::span<const int> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Declared ahead because a stitching function reads its parts through it, one level deeper.
Ref<const Function> ReadFunctionAt(CosValue object, int depth);

Ref<const Function> Made(Vector<Interval> domain, Vector<Interval> range,
                         Function::Definition definition) {
  auto made = Function::Make(std::move(domain), std::move(range), std::move(definition));
  Require(made != nullptr, kErrBadFunction);
  return made;
}

Ref<const Function> ReadExponential(CosDict dict, Vector<Interval> domain, Vector<Interval> range) {
  Require(domain.size() == 1, kErrBadFunction);
  const CosValue n = dict.Get(atoms::N);
  const auto exponent = n.AsNumber();
  Require(exponent.has_value(), kErrBadFunction);
  // A fractional exponent is defined for no negative input.
  Require(n.IsInteger() || domain[0].min >= 0, kErrBadFunction);
  vexel::ExponentialDefinition definition{.exponent = static_cast<float>(*exponent)};
  // C0 and C1 are read alike. One that is missing keeps the default of the definition, and one
  // that is present but no array raises.
  for (const auto& [key, values] :
       {std::pair{atoms::C0, &definition.c0}, std::pair{atoms::C1, &definition.c1}}) {
    const CosValue given = dict.Get(key);
    if (given.IsNull()) continue;
    auto numbers = AllFloats(given);
    Require(numbers.has_value(), kErrBadFunction);
    *values = std::move(*numbers);
  }
  // C0 sets the number of outputs. The comparison comes after the defaults are in place, so a C1
  // that was left out must match in length as well.
  const size_t outputs = definition.c0.size();
  Require(range.empty() || range.size() == outputs, kErrBadFunction);
  Require(definition.c1.size() == outputs, kErrBadFunction);
  return Made(std::move(domain), std::move(range), std::move(definition));
}

Ref<const Function> ReadSampled(CosStream stream, Vector<Interval> domain, Vector<Interval> range) {
  Require(stream.IsStream(), kErrBadFunction);
  const size_t m = domain.size(), n = range.size();
  vexel::SampledDefinition definition;
  const auto bits = Count(stream.Get(atoms::BitsPerSample));
  Require(bits && IsOneOf(*bits, kSampleBits), kErrBadFunction);
  definition.bits_per_sample = *bits;
  const CosValue size = stream.Get(atoms::Size);
  // A function of one input may give its Size as a plain integer instead of an array of one.
  if (size.IsInteger() && m == 1) {
    definition.sizes.push_back(static_cast<uint32_t>(NonNegativeInteger(size)));
  } else {
    const CosArray sizes = size.AsArray();
    Require(sizes && static_cast<size_t>(sizes.size()) == m, kErrBadFunction);
    for (const CosValue each : sizes) {
      Require(each.IsInteger(), kErrBadFunction);
      definition.sizes.push_back(static_cast<uint32_t>(NonNegativeInteger(each)));
    }
  }
  // A dimension without samples would make the whole table empty.
  Require(std::find(definition.sizes.begin(), definition.sizes.end(), 0u) == definition.sizes.end(),
          kErrBadFunction);
  // Encode needs a pair for each input and Decode a pair for each output: with two inputs and
  // three outputs, four and six numbers. A missing one leaves the definition as it is.
  for (const auto& [key, count, into] : {std::tuple{atoms::Encode, 2 * m, &definition.encode},
                                         std::tuple{atoms::Decode, 2 * n, &definition.decode}}) {
    const CosValue given = stream.Get(key);
    if (given.IsNull()) continue;
    const auto numbers = AllFloats(given);
    Require(numbers && numbers->size() == count, kErrBadFunction);
    *into = Pairs(*numbers);
  }
  if (const auto given = stream.Find(atoms::Order)) {
    const auto order = Count(*given);
    Require(order == 1 || order == 3, kErrBadFunction);
    definition.order = *order;
  }
  // The sizes are checked in 64 bits against what a stream may hold.
  uint64_t samples = n;
  // The limit is applied after each factor, so that the product is refused as soon as it grows too
  // large and not after further sizes have multiplied it.
  for (const uint32_t each : definition.sizes) {
    samples *= each;
    Require(samples <= uint64_t{limits::kWholeStreamBytes} * 8, kErrBadFunction);
  }
  // The samples are packed without gaps, and the last byte is rounded up: three samples of 4 bits
  // are 12 bits, (12 + 7) / 8 = 2 bytes. A longer stream is cut to this length, a shorter one
  // refused.
  const uint64_t bytes = (samples * static_cast<uint64_t>(*bits) + 7) / 8;
  definition.samples = stream.ReadAll();
  Require(definition.samples.size() >= bytes, kErrBadFunction);
  definition.samples.resize(static_cast<size_t>(bytes));
  return Made(std::move(domain), std::move(range), std::move(definition));
}

Ref<const Function> ReadStitching(CosDict dict, Vector<Interval> domain, Vector<Interval> range,
                                  int depth) {
  Require(domain.size() == 1, kErrBadFunction);
  const CosValue given = dict.Get(atoms::Functions);
  Vector<CosValue> parts;
  // A single function is accepted in place of an array and becomes the only part.
  if (given.IsArray()) {
    for (const CosValue part : given.AsArray()) parts.push_back(part);
  } else if (given.AsDict()) {
    parts.push_back(given);
  }
  Require(!parts.empty(), kErrBadFunction);
  vexel::StitchingDefinition definition;
  // Minus one stands for a count not yet known. Range fixes it if given; otherwise the first part
  // does, and the later parts are held to it.
  int outputs = range.empty() ? -1 : static_cast<int>(range.size());
  for (const CosValue part : parts) {
    auto function = ReadFunctionAt(part, depth + 1);
    Require(function->inputs() == 1, kErrBadFunction);
    if (outputs < 0) outputs = function->outputs();
    // A part that reports no outputs is let through whatever the count is.
    Require(function->outputs() == 0 || function->outputs() == outputs, kErrBadFunction);
    definition.functions.push_back(std::move(function));
  }
  const auto bounds = AllFloats(dict.Get(atoms::Bounds));
  // Three parts need two bounds and six Encode numbers. Even a single part needs a Bounds array,
  // though an empty one, since a missing array raises.
  Require(bounds && bounds->size() == parts.size() - 1, kErrBadFunction);
  if (!bounds->empty()) {
    // With the first and last bound inside the domain and the list in order, those between lie
    // inside as well. Equal neighbours are allowed. The test for an empty list must come first, as
    // front and back need an element.
    Require(bounds->front() >= domain[0].min && bounds->back() <= domain[0].max, kErrBadFunction);
    Require(std::is_sorted(bounds->begin(), bounds->end()), kErrBadFunction);
  }
  definition.bounds = *bounds;
  const auto encode = AllFloats(dict.Get(atoms::Encode));
  Require(encode && encode->size() == 2 * parts.size(), kErrBadFunction);
  definition.encode = Pairs(*encode);
  return Made(std::move(domain), std::move(range), std::move(definition));
}

Ref<const Function> ReadCalculator(CosStream stream, Vector<Interval> domain,
                                   Vector<Interval> range) {
  Require(stream.IsStream(), kErrBadFunction);
  const Bytes text = stream.ReadAll();
  // No brace, or anything but blanks after the program, is a malformed function, not a lack of
  // memory.
  auto program = vexel::CalculatorProgram::Parse(AsChars(ByteSpan(text)));
  Require(program.has_value(), kErrBadFunction);
  return Made(std::move(domain), std::move(range), std::move(*program));
}

// Checks what the four function types have in common, then leaves the rest to the reader of the
// type. The depth limit ends a stitching function that has itself among its parts.
Ref<const Function> ReadFunctionAt(CosValue object, int depth) {
  Require(depth <= limits::kColorResourceDepth, kErrBadFunction);
  // The keys of a stream are read through its dictionary too: types 0 and 4 take the same object
  // as a stream further down.
  const CosDict dict = object.AsDict();
  Require(dict, kErrBadFunction);
  const auto type = dict.FindInt(atoms::FunctionType);
  Require(type == 0 || type == 2 || type == 3 || type == 4, kErrBadFunction);
  const auto domain = AllFloats(dict.Get(atoms::Domain));
  Require(domain && !domain->empty() && domain->size() % 2 == 0, kErrBadFunction);
  Vector<float> range;
  if (const auto given = dict.Find(atoms::Range)) {
    auto numbers = AllFloats(*given);
    Require(numbers && !numbers->empty() && numbers->size() % 2 == 0, kErrBadFunction);
    range = std::move(*numbers);
  } else {
    // Sampled and calculator functions must have a Range, which for the sampled ones gives the
    // number of outputs. The other two types can tell their outputs from C0 or from their parts.
    Require(type == 2 || type == 3, kErrBadFunction);
  }
  Require(domain->size() / 2 <= Function::kMaxValues && range.size() / 2 <= Function::kMaxValues,
          kErrBadFunction);
  switch (*type) {
    case 0:
      return ReadSampled(object.AsStream(), Pairs(*domain), Pairs(range));
    case 2:
      return ReadExponential(dict, Pairs(*domain), Pairs(range));
    case 3:
      return ReadStitching(dict, Pairs(*domain), Pairs(range), depth);
    default:
      return ReadCalculator(object.AsStream(), Pairs(*domain), Pairs(range));
  }
}

// --- Shadings ---

constexpr int kCoordinateBits[] = {1, 2, 4, 8, 12, 16, 24, 32};
// Narrower than the coordinate widths: components of 24 or 32 bits are refused.
constexpr int kComponentBits[] = {1, 2, 4, 8, 12, 16};
constexpr int kFlagBits[] = {2, 4, 8};

// Gives either one function for all components or one for each. An axial shading in DeviceCMYK
// thus has one function with four outputs or an array of four with one output each.
Vector<Ref<const Function>> ReadShadingFunctions(CosDict dict, int type, int components) {
  Vector<Ref<const Function>> functions;
  const CosValue given = dict.Get(atoms::Function);
  if (given.IsNull()) {
    // Types 1 to 3 get their colours from functions alone. A mesh can carry colours in its
    // vertices, so there the list may stay empty.
    Require(type > 3, kErrBadShading);
    return functions;
  }
  // A type 1 shading is a function of x and y; the others pass a single parameter.
  const size_t inputs = type == 1 ? 2 : 1;
  // A malformed function is told as such; a sound one that does not fit is the shading's fault.
  const auto checked = [&](CosValue part, int outputs) {
    Ref<const Function> function = ReadFunction(part);
    Require(static_cast<size_t>(function->inputs()) == inputs && function->outputs() == outputs,
            kErrBadShading);
    return function;
  };
  if (given.AsDict()) {
    functions.push_back(checked(given, components));
  } else if (const CosArray parts = given.AsArray()) {
    Require(parts.size() == components, kErrBadShading);
    for (const CosValue part : parts) functions.push_back(checked(part, 1));
  } else {
    Raise(kErrBadShading);
  }
  return functions;
}

Interval ReadDomain(CosDict dict) {
  const CosValue given = dict.Get(atoms::Domain);
  // The parameter of an axial or radial shading runs from 0 to 1 unless told otherwise.
  if (given.IsNull()) return {0, 1};
  const auto values = Floats(given, 2);
  return {values[0], values[1]};
}

// An Extend that is missing or no array means no extension at either end, but an array must hold
// exactly two booleans.
std::pair<bool, bool> ReadExtend(CosDict dict) {
  const CosArray extend = dict.FindArray(atoms::Extend);
  if (!extend) return {false, false};
  Require(extend.size() == 2, kErrArrayBounds);
  const auto start = extend[0].AsBool(), end = extend[1].AsBool();
  Require(start && end, kErrWrongOperandType);
  return {*start, *end};
}

// Without Extend, an axis along an edge of the BBox that reaches it is extended there.
std::pair<bool, bool> ExtendToBox(Point start, Point end, const std::optional<Rect>& box) {
  if (!box) return {false, false};
  const auto along = [](double from, double to, double low, double high) {
    // Gives the extension at the start and at the end. For an axis from 0 to 100 and a box from 0
    // to 150, the start is extended, as 0 >= 0, and the end is not, as 100 < 150. An axis that
    // runs downwards is compared with the opposite edges.
    if (to > from) return std::pair{low >= from, to >= high};
    return std::pair{from >= high, low >= to};
  };
  // Only a horizontal or vertical axis of some length qualifies; a slanted one, or a single point,
  // is not extended.
  if (start.y == end.y && start.x != end.x) return along(start.x, end.x, box->x0, box->x1);
  if (start.x == end.x && start.y != end.y) return along(start.y, end.y, box->y0, box->y1);
  return {false, false};
}

// The caller passes as decode_components the number of values each vertex carries: one parameter
// when the shading has functions, otherwise all components of its space.
vexel::MeshGeometry ReadMesh(CosStream stream, int type, size_t decode_components) {
  Require(stream.IsStream(), kErrBadShading);
  vexel::MeshGeometry mesh;
  // Types 8 and 9 carry the data of the Coons and tensor-product patch meshes.
  mesh.type = static_cast<vexel::MeshType>(type >= 8 ? type - 2 : type);
  mesh.bits_per_coordinate = NonNegativeInteger(stream.Get(atoms::BitsPerCoordinate));
  mesh.bits_per_component = NonNegativeInteger(stream.Get(atoms::BitsPerComponent));
  Require(IsOneOf(mesh.bits_per_coordinate, kCoordinateBits) &&
              IsOneOf(mesh.bits_per_component, kComponentBits),
          kErrValueOutOfRange);
  const auto decode = AllFloats(stream.Get(atoms::Decode));
  // Two pairs for x and y, then one for each value: an RGB mesh needs 10 numbers without functions
  // and 6 with them.
  Require(decode && decode->size() == 4 + 2 * decode_components, kErrWrongOperandType);
  mesh.decode = Pairs(*decode);
  // The lattice mesh of type 5 has its vertices in rows and carries no edge flags, so it needs the
  // row length where the others need the flag width. Two vertices are the least that span a cell.
  if (type == 5) {
    mesh.vertices_per_row = NonNegativeInteger(stream.Get(atoms::VerticesPerRow));
    Require(mesh.vertices_per_row >= 2, kErrValueOutOfRange);
  } else {
    mesh.bits_per_flag = NonNegativeInteger(stream.Get(atoms::BitsPerFlag));
    Require(IsOneOf(mesh.bits_per_flag, kFlagBits), kErrValueOutOfRange);
  }
  mesh.data = stream.ReadAll();
  return mesh;
}

}  // namespace

// Returns a complete shading or raises, never null. The colour space is looked up in the cache of
// the caller, and a null space, which ReadColorSpace lets pass, is refused here.
Ref<const vexel::Shading> ReadShading(CosValue object, ColorSpaceCache& cache) {
  const CosDict dict = object.AsDict();
  Require(dict, kErrBadShading);
  const CosValue type_value = dict.Get(atoms::ShadingType);
  // Count raises kErrCosNumberOutOfRange for a negative type; 0, 10 or a type that is no integer
  // raises kErrWrongOperandType.
  const auto type = Count(type_value);
  Require(type_value.IsInteger() && type && *type >= 1 && *type <= 9, kErrWrongOperandType);

  vexel::ShadingInfo info;
  info.color_space = ReadColorSpace(dict.Get(atoms::ColorSpace), cache);
  Require(info.color_space != nullptr, kErrBadColorSpace);
  const int n = info.color_space->components();
  if (const auto background = dict.Find(atoms::Background))
    info.background = Floats(*background, static_cast<size_t>(n));
  if (const auto box = dict.Find(atoms::BBox)) {
    const auto corners = Floats(*box, 4);
    // The corners may come in any order: 100 50 0 0 becomes the box from (0, 0) to (100, 50).
    info.bbox = Rect{std::min(corners[0], corners[2]), std::min(corners[1], corners[3]),
                     std::max(corners[0], corners[2]), std::max(corners[1], corners[3])};
  }
  if (const auto anti_alias = dict.Find(atoms::AntiAlias)) {
    Require(anti_alias->AsBool().has_value(), kErrWrongOperandType);
    info.anti_alias = *anti_alias->AsBool();
  }
  info.functions = ReadShadingFunctions(dict, *type, n);

  vexel::Shading::Geometry geometry;
  switch (*type) {
    case 1: {
      vexel::FunctionGeometry function;
      const CosValue domain = dict.Get(atoms::Domain);
      // The domain lists both ends of x and then both ends of y, and is the unit square by
      // default.
      const auto values = domain.IsNull() ? Vector<float>{0, 1, 0, 1} : Floats(domain, 4);
      function.domain_x = {values[0], values[1]};
      function.domain_y = {values[2], values[3]};
      if (const auto matrix = dict.Find(atoms::Matrix)) {
        const auto m = Floats(*matrix, 6);
        function.matrix = {m[0], m[1], m[2], m[3], m[4], m[5]};
        // A matrix with determinant zero would flatten the domain to a line or a point and has no
        // inverse.
        Require(function.matrix.Determinant() != 0, kErrBadShading);
      }
      geometry = function;
      break;
    }
    case 2: {
      const auto coords = Floats(dict.Get(atoms::Coords), 4);
      vexel::AxialGeometry axial{.start = {coords[0], coords[1]}, .end = {coords[2], coords[3]}};
      axial.domain = ReadDomain(dict);
      // An Extend entry takes precedence; the bounding box decides only when there is none. The
      // box must therefore have been read before this.
      const auto [start, end] = dict.Has(atoms::Extend)
                                    ? ReadExtend(dict)
                                    : ExtendToBox(axial.start, axial.end, info.bbox);
      axial.extend_start = start;
      axial.extend_end = end;
      geometry = axial;
      break;
    }
    case 3: {
      const auto coords = Floats(dict.Get(atoms::Coords), 6);
      // The six numbers are x, y and radius of the start circle, then of the end circle, so the
      // radii are at 2 and 5. A radius of zero is allowed, a negative one is not.
      Require(coords[2] >= 0 && coords[5] >= 0, kErrBadShading);
      vexel::RadialGeometry radial{.start = {coords[0], coords[1]},
                                   .end = {coords[3], coords[4]},
                                   .start_radius = coords[2],
                                   .end_radius = coords[5]};
      radial.domain = ReadDomain(dict);
      std::tie(radial.extend_start, radial.extend_end) = ReadExtend(dict);
      geometry = radial;
      break;
    }
    default:
      // Types 4 to 9. The functions must be known by now, as they decide how many values a vertex
      // carries, and info is moved away just below.
      geometry =
          ReadMesh(object.AsStream(), *type, info.functions.empty() ? static_cast<size_t>(n) : 1);
      break;
  }
  auto shading = vexel::Shading::Make(std::move(info), std::move(geometry));
  Require(shading != nullptr, kErrBadShading);
  return shading;
}

Ref<const ColorSpace> ColorSpaceCache::Find(CosValue object) const {
  // A linear search in the order of adding; the first key that CosObjEqualValue finds equal wins.
  for (const auto& [key, space] : entries_) {
    if (CosObjEqualValue(key, object)) return space;
  }
  return nullptr;
}

void ColorSpaceCache::Add(CosValue object, Ref<const ColorSpace> space) {
  // Does not look for duplicates. Reader::Read adds an object only after Find has missed it.
  entries_.emplace_back(object.handle(), std::move(space));
}

// Starts at depth 0. Null means that the object is no space of a family handled here; a malformed
// space raises.
Ref<const ColorSpace> ReadColorSpace(CosValue object, ColorSpaceCache& cache) {
  Reader reader{cache};
  return reader.Read(object);
}

// The depth of a function is counted from its own top, whatever the nesting of the colour space or
// shading that holds it.
Ref<const Function> ReadFunction(CosValue object) { return ReadFunctionAt(object, 0); }

}  // namespace zolf::color_conversion
