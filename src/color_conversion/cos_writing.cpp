/*
 * Builds PDF objects from colour-space and function models. WriteColorSpace is recursive: a
 * Separation, DeviceN or Indexed space first writes its base, and a tint transform goes through
 * WriteFunction, which recurses in turn for stitched parts. Spaces with a profile branch off
 * early, to a calibrated dictionary or an ICC stream. The dictionary variables are handles, so
 * entries put in by a helper show in the caller's dictionary. No state is kept between calls, so a
 * space used twice is written twice.
 */
#include "color_conversion/cos_writing.h"

#include <algorithm>
#include <cmath>

#include "color_conversion/calculator_text.h"
#include "runtime/atoms.h"
#include "runtime/error.h"

namespace zolf::color_conversion {
namespace {

using vexel::ColorFamily;
using vexel::Function;
using vexel::Interval;

// Takes any range of numbers and widens it to double. Widening keeps a float's exact value, so
// 0.9642f is passed on as about 0.96420002.
template <class Numbers>
CosArray NumberArray(CosDoc doc, const Numbers& numbers) {
  Vector<double> values(numbers.begin(), numbers.end());
  return CosArray::NewNumbers(doc, values);
}

// Flattens the intervals in order: {0, 1} and {-1, 1} become [0 1 -1 1], the pair layout of
// Domain, Range, Encode and Decode.
CosArray IntervalArray(CosDoc doc, const Vector<Interval>& intervals) {
  Vector<double> values;
  for (const Interval& each : intervals) {
    values.push_back(each.min);
    values.push_back(each.max);
  }
  return CosArray::NewNumbers(doc, values);
}

// Adds Filter to the caller's own dictionary, so the other entries must be in it before this call.
CosStream FlateStream(CosDoc doc, ByteSpan data, CosDict dict) {
  dict.Put(atoms::Filter, CosArray::New(doc, {CosValue::Name(atoms::FlateDecode)}));
  return CosStream::New(doc, data, dict);
}

CosValue Name(CosDoc doc, std::string_view text) {
  return CosValue::Name(CosName::FromText(doc, text));
}

// CalGray, CalRGB and Lab, from their calibration record (ISO 32000-1, 8.6.5).
CosValue WriteCalibrated(CosDoc doc, ColorFamily family, const kce::Calibration& calibration) {
  const CosDict dict = CosDict::New(doc);
  dict.Put(atoms::WhitePoint, NumberArray(doc, calibration.white_point));
  // WhitePoint has no default in PDF and is written in every case; BlackPoint defaults to zeros.
  // These comparisons are exact, so a value even slightly off its default is written.
  if (calibration.black_point != std::array<float, 3>{})
    dict.Put(atoms::BlackPoint, NumberArray(doc, calibration.black_point));
  KSAtom name;
  switch (family) {
    case ColorFamily::kGray:
      name = atoms::CalGray;
      // Gamma is a single number for CalGray but an array of three for CalRGB; the other two
      // elements are ignored here.
      if (calibration.gamma[0] != 1) dict.PutNumber(atoms::Gamma, calibration.gamma[0]);
      break;
    case ColorFamily::kRgb:
      name = atoms::CalRGB;
      if (calibration.gamma != std::array<float, 3>{1, 1, 1})
        dict.Put(atoms::Gamma, NumberArray(doc, calibration.gamma));
      if (calibration.matrix != kce::Calibration{}.matrix)
        dict.Put(atoms::Matrix, NumberArray(doc, calibration.matrix));
      break;
    case ColorFamily::kLab:
      name = atoms::Lab;
      if (calibration.range != std::array<float, 4>{-100, 100, -100, 100})
        dict.Put(atoms::Range, NumberArray(doc, calibration.range));
      break;
    default:
      return CosValue();
  }
  return CosArray::New(doc, {CosValue::Name(name), dict}, CosKind::kIndirect);
}

// The space must have a profile. One that came from a calibration record is written as that
// record, not as ICC data.
CosValue WriteProfiled(CosDoc doc, const vexel::ColorSpace& space) {
  const kce::Profile& profile = *space.profile();
  if (const auto& calibration = profile.calibration())
    return WriteCalibrated(doc, space.family(), *calibration);
  const CosDict dict = CosDict::New(doc);
  dict.PutInt(atoms::N, space.components());
  if (space.family() == ColorFamily::kLab) PutLabProfileEntries(doc, dict, space);
  return CosArray::New(doc,
                       {CosValue::Name(atoms::ICCBased), FlateStream(doc, profile.Data(), dict)},
                       CosKind::kIndirect);
}

}  // namespace

void PutLabProfileEntries(CosDoc doc, CosDict dict, const vexel::ColorSpace& space) {
  Vector<double> range;
  // One pair for each of L*, a* and b*, so the space needs three components.
  for (int c = 0; c < 3; ++c) {
    const Interval each = space.Range(c);
    range.push_back(each.min);
    range.push_back(each.max);
  }
  dict.Put(atoms::Range, CosArray::NewNumbers(doc, range));
  // The values of an ICC Lab profile are relative to the D50 white of the connection space,
  // whatever white the profile was made for.
  kce::Calibration lab{.white_point{0.9642f, 1, 0.8249f}};
  // A Lab dictionary's Range covers a* and b* only, hence components 1 and 2. If both run from
  // -100 to 100, WriteCalibrated leaves the entry out.
  lab.range = {space.Range(1).min, space.Range(1).max, space.Range(2).min, space.Range(2).max};
  dict.Put(atoms::Alternate, WriteCalibrated(doc, ColorFamily::kLab, lab));
}

CosValue WriteColorSpace(CosDoc doc, const vexel::ColorSpace& space) {
  const ColorFamily family = space.family();
  // This test comes before the switch, which would otherwise write a profiled gray, RGB or CMYK
  // space as a bare device name and lose its profile. It relies on the enumeration order of
  // ColorFamily up to kLab. A Lab space without a profile ends at the null object.
  if (space.profile() && family <= ColorFamily::kLab) return WriteProfiled(doc, space);
  switch (family) {
    case ColorFamily::kGray:
      return CosValue::Name(atoms::DeviceGray);
    case ColorFamily::kRgb:
      return CosValue::Name(atoms::DeviceRGB);
    case ColorFamily::kCmyk:
      return CosValue::Name(atoms::DeviceCMYK);
    case ColorFamily::kSeparation:
    case ColorFamily::kDeviceN: {
      Require(space.base() && space.tint_transform(), kErrBadColorSpace);
      const CosValue alternate = WriteColorSpace(doc, *space.base());
      const CosValue tint = WriteFunction(doc, *space.tint_transform());
      if (family == ColorFamily::kSeparation) {
        return CosArray::New(
            doc,
            {CosValue::Name(atoms::Separation), Name(doc, space.colorants()[0]), alternate, tint},
            CosKind::kIndirect);
      }
      const CosArray names = CosArray::New(doc);
      for (const String& colorant : space.colorants()) names.Append(Name(doc, colorant));
      const CosArray array = CosArray::New(
          doc, {CosValue::Name(atoms::DeviceN), names, alternate, tint}, CosKind::kIndirect);
      if (const auto& attributes = space.attributes(); attributes.is_n_channel) {
        const CosDict colorants = CosDict::New(doc, CosKind::kIndirect);
        for (const auto& colorant : attributes.colorants) {
          // An entry that is null or has no colorant name is skipped, since its first name is the
          // key in Colorants.
          if (colorant && !colorant->colorants().empty())
            colorants.Put(CosName::FromText(doc, colorant->colorants()[0]),
                          WriteColorSpace(doc, *colorant));
        }
        const CosDict extra = CosDict::New(doc);
        extra.Put(atoms::Colorants, colorants);
        // The attributes are the optional fifth element, so they follow the four required ones.
        array.Append(extra);
      }
      return array;
    }
    case ColorFamily::kIndexed: {
      const CosValue base = WriteColorSpace(doc, *space.base());
      const CosStream lookup = FlateStream(doc, space.table(), CosDict::New(doc));
      // PDF stores the highest index, not the count: a table of 256 entries gives 255.
      return CosArray::New(
          doc,
          {CosValue::Name(atoms::Indexed), base, CosValue::Int(space.table_entries() - 1), lookup},
          CosKind::kIndirect);
    }
    default:
      return CosValue();
  }
}

bool IsIdentityMatrix(const std::array<double, 6>& matrix) {
  constexpr double kTolerance = 1.0 / (1 << 19);
  constexpr std::array<double, 6> kIdentity = {1, 0, 0, 1, 0, 0};
  for (size_t i = 0; i < matrix.size(); ++i) {
    // The negated comparison makes a NaN element fail. An element of 1.000001 passes, while
    // 1.000002 is already beyond the tolerance of about 0.0000019.
    if (!(std::fabs(matrix[i] - kIdentity[i]) < kTolerance)) return false;
  }
  return true;
}

CosValue WriteFunction(CosDoc doc, const Function& function) {
  const int type = function.type();
  Require(type == 0 || type == 2 || type == 3 || type == 4, kErrBadFunction);
  // For types 2 and 3 this dictionary is itself the result, so it is indirect; for types 0 and 4
  // it becomes the dictionary of a stream.
  const CosDict dict =
      CosDict::New(doc, type == 2 || type == 3 ? CosKind::kIndirect : CosKind::kDirect);
  dict.PutInt(atoms::FunctionType, type);
  dict.Put(atoms::Domain, IntervalArray(doc, function.domain()));
  if (!function.range().empty()) {
    dict.Put(atoms::Range, IntervalArray(doc, function.range()));
  } else if (type == 4) {
    // PDF requires Range for type 4, so a function without one gets a default Interval for each
    // output.
    dict.Put(atoms::Range,
             IntervalArray(doc, Vector<Interval>(static_cast<size_t>(function.outputs()))));
  }
  // The type number chose the kind of dictionary above, and the definition held chooses the
  // entries here, so the two must agree.
  return std::visit(
      [&](const auto& definition) -> CosValue {
        using T = std::decay_t<decltype(definition)>;
        if constexpr (std::is_same_v<T, vexel::SampledDefinition>) {
          dict.PutInt(atoms::BitsPerSample, definition.bits_per_sample);
          const CosArray sizes = CosArray::New(doc);
          for (const uint32_t size : definition.sizes)
            sizes.Append(CosValue::Int(static_cast<int32_t>(size)));
          dict.Put(atoms::Size, sizes);
          if (definition.order != 1) dict.PutInt(atoms::Order, definition.order);
          if (!definition.encode.empty())
            dict.Put(atoms::Encode, IntervalArray(doc, definition.encode));
          if (!definition.decode.empty())
            dict.Put(atoms::Decode, IntervalArray(doc, definition.decode));
          return FlateStream(doc, definition.samples, dict);
        } else if constexpr (std::is_same_v<T, vexel::ExponentialDefinition>) {
          const bool one = definition.c0.size() == 1;
          // The defaults, [0] and [1], have one value each, so they can stand in only for a
          // function of one output. With C0 {0} and C1 {0.5}, just C1 is written; with C0 {0, 0,
          // 0}, both are.
          if (!(one && definition.c0[0] == 0)) dict.Put(atoms::C0, NumberArray(doc, definition.c0));
          if (!(one && definition.c1[0] == 1)) dict.Put(atoms::C1, NumberArray(doc, definition.c1));
          dict.Put(atoms::N, CosValue::Real(definition.exponent));
          return dict;
        } else if constexpr (std::is_same_v<T, vexel::StitchingDefinition>) {
          const CosArray parts = CosArray::New(doc, CosKind::kIndirect);
          for (const auto& part : definition.functions) parts.Append(WriteFunction(doc, *part));
          dict.Put(atoms::Functions, parts);
          // Stitching requires Encode and Bounds, so both are written even when empty, as Bounds
          // is for a single part.
          dict.Put(atoms::Encode, IntervalArray(doc, definition.encode));
          dict.Put(atoms::Bounds, NumberArray(doc, definition.bounds));
          return dict;
        } else {
          // The text needs a named variable: the bytes passed on are a view into it.
          const String text = CalculatorProgramText(gro::FromVexelProgram(definition));
          return FlateStream(doc, AsBytes(std::string_view(text)), dict);
        }
      },
      function.definition());
}

}  // namespace zolf::color_conversion
