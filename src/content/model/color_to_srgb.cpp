// The sRGB value of a colour of page content, through the colour engine.
//
// Every path that gives up leaves black. Device CMYK and CalGray follow ISO 32000-1, 10.3 where
// the engine has no transform for them.

#include <algorithm>
#include <cmath>

#include "color/catalog.h"
#include "color/transform.h"
#include "content/model/color_space.h"
#include "document/document.h"
#include "render/resources/functions.h"
#include "runtime/atoms.h"
#include "runtime/limits.h"
#include "values/geometry/fixed.h"
#include "zolf/content_color_spaces.h"

using namespace zolf;

namespace {

constexpr std::string_view kSrgbDescription = "sRGB IEC61966-2.1";

using ProfileRef = Ref<const kce::Profile>;

// Holds the caller's three output pointers, so a converter may write any number of times and the
// last write stands. A converter that gives up simply returns, which leaves the black that
// PDEColorSpecTosRGBValues wrote first.
struct Rgb {
  KSFixed* red;
  KSFixed* green;
  KSFixed* blue;

  void Set(KSFixed r, KSFixed g, KSFixed b) const {
    *red = r;
    *green = g;
    *blue = b;
  }
  void SetFloats(const float* rgb) const {
    Set(FloatToKSFixed(rgb[0]), FloatToKSFixed(rgb[1]), FloatToKSFixed(rgb[2]));
  }
};

// The whole part of value x 255: a fixed value cuts down to its byte, as a float does.
uint8_t FixedToByte(KSFixed value) {
  // The product is widened to 64 bits and clamped, so a component below 0 gives 0 and one above 1
  // gives 255. For 0x8000 (0.5) the product is 127.5, and the shift cuts it to 127.
  const int64_t scaled = KSFixedMul(value, KSFixedFromInt(255)) >> 16;
  return static_cast<uint8_t>(std::clamp<int64_t>(scaled, 0, 255));
}

uint8_t FloatToByte(float value) {
  // Written as a negated comparison so that NaN also gives 0; the cast below would be undefined
  // for it. Values over 1 stop at 255.
  if (!(value > 0)) return 0;
  return static_cast<uint8_t>(std::min(255.0f, value * 255));
}

KSFixed ByteToFixed(uint8_t byte) {
  // Adding 127 before dividing by 255 rounds to nearest: 255 gives exactly 65536 (1.0), and 128
  // gives 32897, where the bare quotient would be 32896.
  return static_cast<KSFixed>((static_cast<int64_t>(byte) * 65536 + 127) / 255);
}

// The shift rounds toward minus infinity, not toward zero: 2.9 gives 2, but -0.5 gives -1.
int16_t IntegerPart(KSFixed value) { return static_cast<int16_t>(value >> 16); }

// A space that is no array, or an array too short, gives a null value rather than an error, so
// lookups can be chained and tested once at the end. `index` must not be negative.
CosValue Element(CosValue space, int32_t index) {
  const CosArray array = space.AsArray();
  return array && index < array.size() ? array.Get(index) : CosValue();
}

// Takes both forms of a space, a bare name or an array that starts with one. KSAtomNull, for
// anything else, matches none of the families compared by the callers.
KSAtom FamilyOf(CosValue space) {
  if (const std::optional<KSAtom> name = space.AsName()) return PDEColorSpaceFullFamily(*name);
  if (const std::optional<KSAtom> name = Element(space, 0).AsName()) {
    return PDEColorSpaceFullFamily(*name);
  }
  return KSAtomNull;
}

// The engine's sRGB value of one pixel of 8-bit samples; false where it cannot convert.
bool ConvertBytes(const ProfileRef& source, const uint8_t* pixel, const Rgb& out) {
  const ProfileRef srgb = kce::ProfileFromDescription(kSrgbDescription);
  // A null `source` is accepted, so callers can pass the result of a profile lookup directly. On
  // false `out` has not been touched, and the caller chooses its own fallback.
  if (!source || !srgb) return false;
  const Ref<const kce::Transform> transform = kce::Transform::Get(source, srgb);
  if (!transform) return false;
  uint8_t rgb[3];
  transform->ApplyRow(pixel, rgb, 1);
  out.Set(ByteToFixed(rgb[0]), ByteToFixed(rgb[1]), ByteToFixed(rgb[2]));
  return true;
}

ProfileRef PressProfile() { return kce::ProfileFromDescription(kce::kDefaultPressCondition); }

// ISO 32000-1, 10.3.5: R = 1 - min(1, C + K), and so on.
void CmykByFormula(const float* cmyk, const Rgb& out) {
  float rgb[3];
  // The sum is limited at both ends to keep the result within 0 to 1. With C = 0.2 and K = 0.1 red
  // is 0.7; with C = 0.7 and K = 0.5 the sum is cut to 1 and red is 0.
  for (int i = 0; i < 3; ++i) rgb[i] = 1 - std::min(1.0f, std::max(0.0f, cmyk[i] + cmyk[3]));
  out.SetFloats(rgb);
}

// Both CMYK entry points below reduce their values to bytes and end here, so equal bytes give
// equal colours whether they came from fixed or float values. The formula runs only when the
// engine has no press profile or no transform, and it works from the same bytes.
void ConvertCmykBytes(const uint8_t* cmyk, const Rgb& out) {
  if (ConvertBytes(PressProfile(), cmyk, out)) return;
  float values[4];
  for (int i = 0; i < 4; ++i) values[i] = cmyk[i] / 255.0f;
  CmykByFormula(values, out);
}

void ConvertCmykFixed(const KSFixed* values, const Rgb& out) {
  const uint8_t pixel[4] = {FixedToByte(values[0]), FixedToByte(values[1]), FixedToByte(values[2]),
                            FixedToByte(values[3])};
  ConvertCmykBytes(pixel, out);
}

void ConvertCmykFloats(const float* values, const Rgb& out) {
  const uint8_t pixel[4] = {FloatToByte(values[0]), FloatToByte(values[1]), FloatToByte(values[2]),
                            FloatToByte(values[3])};
  ConvertCmykBytes(pixel, out);
}

// Overwrites defaults that the caller has already put in `point`. An array shorter than `count`
// changes nothing, elements past `count` are ignored, and an element that is not a number keeps
// the default at its position.
void ReadPoint(CosDict dict, KSAtom key, float* point, int count) {
  const CosArray array = dict.Get(key).AsArray();
  if (!array || array.size() < count) return;
  for (int i = 0; i < count; ++i) {
    if (const std::optional<double> value = array.Get(i).AsNumber()) {
      // The trip through fixed point limits each parameter to the precision of KSFixed before the
      // engine sees it.
      point[i] = KSFixedToFloat(FloatToKSFixed(static_cast<float>(*value)));
    }
  }
}

// The parameters are normally the second element of the array; a space that is itself a dictionary
// serves as its own parameters. The result may be null, in which case the callers keep their
// defaults.
CosDict ParameterDict(CosValue space) {
  const CosDict dict = Element(space, 1).AsDict();
  return dict ? dict : space.AsDict();
}

void ConvertCalGray(KSFixed gray, CosValue space, const Rgb& out) {
  kce::Calibration record;
  // This default stands when the space has no dictionary or no numeric Gamma. Gray has a single
  // gamma, so only the first of the three is replaced below.
  record.gamma = {2.22f, 2.22f, 2.22f};
  if (const CosDict dict = ParameterDict(space)) {
    if (const std::optional<double> gamma = dict.Get(atoms::Gamma).AsNumber()) {
      record.gamma[0] = KSFixedToFloat(FloatToKSFixed(static_cast<float>(*gamma)));
    }
    ReadPoint(dict, atoms::WhitePoint, record.white_point.data(), 3);
    ReadPoint(dict, atoms::BlackPoint, record.black_point.data(), 3);
  }
  const uint8_t pixel = FixedToByte(gray);
  if (ConvertBytes(kce::Profile::FromCalibration(kce::ProfileSpace::kGray, record), &pixel, out)) {
    return;
  }
  // Without a profile, the gray level stands for all three (ISO 32000-1, 10.3.2).
  out.Set(gray, gray, gray);
}

void ConvertCalRgb(const KSFixed* values, CosValue space, const Rgb& out) {
  // Without a Cos object there is no calibration to apply, so the components are taken as sRGB
  // unchanged.
  if (space.IsNull()) {
    out.Set(values[0], values[1], values[2]);
    return;
  }
  kce::Calibration record;
  record.gamma = {1.8f, 1.8f, 1.8f};
  record.matrix = {0.4497f, 0.2446f, 0.0252f, 0.3163f, 0.672f, 0.1412f, 0.1845f, 0.0833f, 0.9227f};
  if (const CosDict dict = ParameterDict(space)) {
    const CosArray gamma = dict.Get(atoms::Gamma).AsArray();
    // ReadPoint accepts longer arrays, so the exact length is tested here: a Gamma of other than 3
    // elements, or a Matrix of other than 9, is ignored as a whole and the default stays.
    if (gamma && gamma.size() == 3) ReadPoint(dict, atoms::Gamma, record.gamma.data(), 3);
    ReadPoint(dict, atoms::WhitePoint, record.white_point.data(), 3);
    ReadPoint(dict, atoms::BlackPoint, record.black_point.data(), 3);
    const CosArray matrix = dict.Get(atoms::Matrix).AsArray();
    if (matrix && matrix.size() == 9) ReadPoint(dict, atoms::Matrix, record.matrix.data(), 9);
  }
  const ProfileRef profile = kce::Profile::FromCalibration(kce::ProfileSpace::kRgb, record);
  if (!profile) return;
  const uint8_t pixel[3] = {FixedToByte(values[0]), FixedToByte(values[1]), FixedToByte(values[2])};
  if (!ConvertBytes(profile, pixel, out)) out.Set(values[0], values[1], values[2]);
}

// The table of an Indexed space: (hival + 1) entries of `entry` bytes.
Bytes ReadTable(PDEColorSpace indexed, size_t entry) {
  // Entries are numbered from 0 to hival, hence the + 1: hival 255 with 3-byte entries needs 768
  // bytes. PDEColorSpaceGetCTable is given only a pointer, so `entry` has to be the true size of
  // an entry in the base space.
  Bytes table(static_cast<size_t>(PDEColorSpaceGetHiVal(indexed) + 1) * entry);
  PDEColorSpaceGetCTable(indexed, table.data());
  return table;
}

// The entry for value 0 as an index, clamped to the table.
const uint8_t* TableEntry(const Bytes& table, size_t entry, KSFixed index) {
  const size_t entries = table.size() / entry;
  // The fraction of the index is dropped first: with 3-byte entries 2.9 selects entry 2, at offset
  // 6. In a table of 256 entries 300 selects entry 255, and a negative index selects entry 0. The
  // table must hold at least one entry.
  const size_t at = static_cast<size_t>(
      std::clamp<int64_t>(IntegerPart(index), 0, static_cast<int64_t>(entries) - 1));
  return table.data() + at * entry;
}

void ConvertLab(const KSFixed* values, CosValue space, PDEColorSpace indexed, const Rgb& out) {
  // With `indexed` set, `space` is the whole Indexed array and the Lab space is its base, so
  // callers must not unwrap it themselves.
  const CosValue lab = indexed ? Element(space, 1) : space;
  kce::Calibration record;
  if (const CosDict dict = ParameterDict(lab)) {
    ReadPoint(dict, atoms::WhitePoint, record.white_point.data(), 3);
    ReadPoint(dict, atoms::BlackPoint, record.black_point.data(), 3);
    ReadPoint(dict, atoms::Range, record.range.data(), 4);
  }
  // The components are cut to whole numbers below, and the bounds are made whole to match: -100.5
  // becomes -100. This must come before both the scaling to bytes and the scaling back, which have
  // to use the same bounds.
  for (float& bound : record.range) bound = std::trunc(bound);
  const ProfileRef profile = kce::Profile::FromCalibration(kce::ProfileSpace::kLab, record);
  const ProfileRef srgb = kce::ProfileFromDescription(kSrgbDescription);
  if (!profile || !srgb) return;
  const Ref<const kce::Transform> transform = kce::Transform::Get(profile, srgb);
  if (!transform) return;
  uint8_t pixel[3];
  // Table bytes already spread 0 to 255 over the range of each component, so they skip the scaling
  // that direct values need.
  if (indexed) {
    const Bytes table = ReadTable(indexed, 3);
    std::copy_n(TableEntry(table, 3, values[0]), 3, pixel);
  } else {
    auto scale = [](int32_t value, float low, float high) -> uint8_t {
      // The two tests leave the division only values strictly between the bounds, so equal or
      // reversed bounds cannot divide by zero. For L* 50 in 0 to 100 the result is 127.5, cut to
      // 127.
      if (value <= low) return 0;
      if (value >= high) return 255;
      return static_cast<uint8_t>((value - low) * 255 / (high - low));
    };
    pixel[0] = scale(IntegerPart(values[0]), 0, 100);
    pixel[1] = scale(IntegerPart(values[1]), record.range[0], record.range[1]);
    pixel[2] = scale(IntegerPart(values[2]), record.range[2], record.range[3]);
  }
  // Turns the bytes back into Lab units for the engine, so direct and indexed colours share the
  // same 8-bit steps. Byte 127 gives L* 49.8, and over a range of -100 to 100 it gives -0.39.
  const float source[3] = {pixel[0] * 100.0f / 255,
                           record.range[0] + pixel[1] * (record.range[1] - record.range[0]) / 255,
                           record.range[2] + pixel[2] * (record.range[3] - record.range[2]) / 255};
  float rgb[3];
  transform->Apply(source, rgb);
  out.Set(ByteToFixed(FloatToByte(rgb[0])), ByteToFixed(FloatToByte(rgb[1])),
          ByteToFixed(FloatToByte(rgb[2])));
}

// The component count that a profile stream declares; 0 without one, which converts nothing.
int32_t DeclaredComponents(CosStream stream) { return stream.FindInt(atoms::N).value_or(0); }

void ConvertIcc(const KSFixed* values, CosStream stream, int32_t n, const uint8_t* entry,
                const Rgb& out) {
  // `entry`, when not null, holds `n` bytes from an Indexed table and replaces `values`. Other
  // counts than 1, 3 and 4 are refused here, which also keeps the loop over `pixel` within its
  // four bytes.
  if (!stream || (n != 1 && n != 3 && n != 4)) return;
  uint8_t header[144] = {};
  if (stream.ReadStart(header) < 4) return;
  // An ICC profile starts with its own size as a big-endian 32-bit number: the bytes 00 00 0C 48
  // mean 3144.
  const size_t size = size_t{header[0]} << 24 | size_t{header[1]} << 16 | size_t{header[2]} << 8 |
                      size_t{header[3]};
  // The size comes from the document, so it is held to the limit before memory is allocated for
  // it.
  if (size > limits::kContentColorProfileBytes) return;
  Bytes data(size);
  // A stream that ends before the declared size leaves a shorter buffer, without a tail of zeros;
  // bytes beyond the declared size are not read.
  data.resize(stream.ReadStart(data));
  const ProfileRef profile = kce::Profile::FromData(data);
  // The count in the stream dictionary and the one in the profile must agree, since the transform
  // reads as many samples as the profile has channels.
  if (!profile || profile->channels() != n) return;
  uint8_t pixel[4] = {};
  for (int32_t i = 0; i < n; ++i) pixel[i] = entry ? entry[i] : FixedToByte(values[i]);
  if (profile->space() == kce::ProfileSpace::kLab) {
    // The engine's 8-bit Lab is L* x 2.55, a* + 128, b* + 128.
    const float source[3] = {pixel[0] * 100.0f / 255, pixel[1] - 128.0f, pixel[2] - 128.0f};
    const ProfileRef srgb = kce::ProfileFromDescription(kSrgbDescription);
    const Ref<const kce::Transform> transform = srgb ? kce::Transform::Get(profile, srgb) : nullptr;
    if (!transform) return;
    float rgb[3];
    transform->Apply(source, rgb);
    out.SetFloats(rgb);
    return;
  }
  ConvertBytes(profile, pixel, out);
}

// Declared ahead because an Indexed space may have a Separation or DeviceN base. ConvertSpecial
// does not call ConvertIndexed in turn, so the nesting of conversions is bounded.
void ConvertSpecial(PDEColorSpec& spec, CosValue space, bool device_n, const Rgb& out);

// Indexed over any base: the entry at the index, converted through the base.
void ConvertIndexed(const KSFixed* values, CosValue space, PDEColorSpace indexed, const Rgb& out) {
  const CosValue base = Element(space, 1);
  const KSAtom family = FamilyOf(base);
  // Passes the Indexed space itself, not `base`, because ConvertLab takes the base out on its own.
  if (family == atoms::Lab) return ConvertLab(values, space, indexed, out);
  const int32_t n = family == atoms::ICCBased ? DeclaredComponents(Element(base, 1).AsStream())
                                              : PDECosColorSpaceNumComps(base, true);
  if (n < 1 || n > 4) return;  // entries of more components than the conversions take
  const Bytes table = ReadTable(indexed, static_cast<size_t>(n));
  const uint8_t* entry = TableEntry(table, static_cast<size_t>(n), values[0]);
  // Table bytes go to the profile as they are, with no detour through fixed point.
  if (family == atoms::ICCBased) {
    return ConvertIcc(values, Element(base, 1).AsStream(), n, entry, out);
  }
  KSFixed looked_up[4];
  for (int32_t i = 0; i < n; ++i) looked_up[i] = ByteToFixed(entry[i]);
  if (family == atoms::DeviceGray) return out.Set(looked_up[0], looked_up[0], looked_up[0]);
  if (family == atoms::CalGray) return ConvertCalGray(looked_up[0], base, out);
  if (family == atoms::DeviceRGB) return out.Set(looked_up[0], looked_up[1], looked_up[2]);
  if (family == atoms::CalRGB) return ConvertCalRgb(looked_up, base, out);
  if (family == atoms::DeviceCMYK) return ConvertCmykFixed(looked_up, out);
  if (family == atoms::Separation || family == atoms::DeviceN) {
    // The cleared record has no color_obj, so ConvertSpecial reads the components from the `color`
    // array, also for DeviceN.
    PDEColorSpec spec = {};
    std::copy_n(looked_up, n, spec.value.color);
    return ConvertSpecial(spec, base, family == atoms::DeviceN, out);
  }
}

// Runs the tint function and converts its results through the alternate space. `spec` is
// overwritten with those results for some alternates, so the caller must pass a copy of its own.
void ConvertSpecial(PDEColorSpec& spec, CosValue space, bool device_n, const Rgb& out) {
  const CosValue alternate = Element(space, 2);
  const CosValue tint = Element(space, 3);
  const PDDoc doc = PDDocFromCosDoc(tint.Doc());
  const Ref<const vexel::Function> function = AcquireFunction(doc, tint);
  const int inputs = function->inputs(), outputs = function->outputs();
  // Guards the two fixed arrays below, which the function reads and fills by these counts.
  Require(inputs >= 1 && inputs <= vexel::Function::kMaxValues && outputs >= 1 &&
              outputs <= vexel::Function::kMaxValues,
          kErrBadFunction);
  float in[vexel::Function::kMaxValues] = {}, result[vexel::Function::kMaxValues] = {};
  if (device_n) {
    // Colorant values come from the separate object when there is one, and otherwise from the
    // array in the record, which gives at most seven. Inputs without a value stay 0, and surplus
    // values are ignored.
    if (spec.value.color_obj) {
      const int32_t count =
          static_cast<int32_t>(CheckedAs<_t_PDEDeviceNColors>(spec.value.color_obj).values.size());
      Require(count > 0, kErrBadParameter);
      for (int32_t i = 0; i < std::min(count, inputs); ++i) {
        in[i] = KSFixedToFloat(PDEDeviceNColorsGetColorValue(
            reinterpret_cast<PDEDeviceNColors>(spec.value.color_obj), i));
      }
    } else {
      for (int i = 0; i < std::min(inputs, 7); ++i) in[i] = KSFixedToFloat(spec.value.color[i]);
    }
  } else {
    in[0] = KSFixedToFloat(spec.value.color[0]);
  }
  PDApplyFunctionWithCounts(tint, in, static_cast<uint32_t>(inputs), result,
                            static_cast<uint32_t>(outputs));
  const KSAtom family = FamilyOf(alternate);
  const int32_t needed =
      family == atoms::ICCBased     ? Element(alternate, 1).AsStream().FindInt(atoms::N).value_or(0)
      : family == atoms::DeviceCMYK ? 4
      : family == atoms::DeviceRGB || family == atoms::CalRGB || family == atoms::Lab ? 3
                                                                                      : 1;
  // An alternate that needs more components than the function yields is given up: three outputs
  // cannot fill DeviceCMYK, which needs four, so the colour stays black.
  if (needed < 1 || needed > outputs) return;
  auto store = [&](int32_t count) {
    for (int32_t i = 0; i < count && i < 7; ++i) spec.value.color[i] = FloatToKSFixed(result[i]);
  };
  if (family == atoms::DeviceGray) {
    const KSFixed gray = FloatToKSFixed(result[0]);
    return out.Set(gray, gray, gray);
  }
  if (family == atoms::DeviceRGB) return out.SetFloats(result);
  if (family == atoms::DeviceCMYK) return ConvertCmykFloats(result, out);
  if (family == atoms::ICCBased) {
    if (needed == 1 || needed == 3 || needed == 4) store(needed);
    return ConvertIcc(spec.value.color, Element(alternate, 1).AsStream(), needed, nullptr, out);
  }
  // For DeviceN, only the device and ICCBased alternates above are converted; the calibrated ones
  // below serve Separation.
  if (device_n) return;
  if (family == atoms::CalGray) {
    store(1);
    return ConvertCalGray(spec.value.color[0], alternate, out);
  }
  if (family == atoms::CalRGB) {
    store(3);
    return ConvertCalRgb(spec.value.color, alternate, out);
  }
  if (family == atoms::Lab) {
    store(3);
    return ConvertLab(spec.value.color, alternate, nullptr, out);
  }
}

}  // namespace

// --- Exports ---

void PDEColorSpecTosRGBValues(const PDEColorSpec* spec, KSFixed* red, KSFixed* green,
                              KSFixed* blue) {
  Guard([&] {
    if (!red || !green || !blue) return;
    const Rgb out{red, green, blue};
    // Black is written before anything that can raise, so a null `spec` or a failing conversion
    // still leaves defined outputs.
    out.Set(0, 0, 0);
    Require(spec != nullptr);
    // ConvertSpecial writes into the record it is given, and the copy keeps the caller's colour
    // unchanged. `values` below points into this copy.
    PDEColorSpec copy = *spec;
    _t_PDEColorSpace& space = CheckedAs<_t_PDEColorSpace>(copy.space);
    const CosValue cos = space.cos_obj();
    const KSFixed* values = copy.value.color;
    // The object keeps the family as its array names it, so "I" has to be expanded before the
    // comparisons.
    const KSAtom family = PDEColorSpaceFullFamily(space.family);
    if (family == atoms::DeviceGray) return out.Set(values[0], values[0], values[0]);
    if (family == atoms::DeviceRGB) return out.Set(values[0], values[1], values[2]);
    if (family == atoms::DeviceCMYK) return ConvertCmykFixed(values, out);
    if (family == atoms::CalGray) return ConvertCalGray(values[0], cos, out);
    if (family == atoms::CalRGB) return ConvertCalRgb(values, cos, out);
    if (family == atoms::Lab) return ConvertLab(values, cos, nullptr, out);
    if (family == atoms::ICCBased) {
      const CosStream profile = Element(cos, 1).AsStream();
      return ConvertIcc(values, profile, DeclaredComponents(profile), nullptr, out);
    }
    if (family == atoms::Indexed) return ConvertIndexed(values, cos, copy.space, out);
    // A pattern has no single colour, so a middle gray of 0.5 in each component stands for it.
    if (family == atoms::Pattern) return out.Set(0x8000, 0x8000, 0x8000);
    if (family == atoms::Separation) return ConvertSpecial(copy, cos, false, out);
    if (family == atoms::DeviceN) return ConvertSpecial(copy, cos, true, out);
  });
}
