// The options that travel with a colour conversion, under the keys that callers name them by:
// what each key does is said here, once.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "graphics/model/color_converter.h"

namespace zolf::vexel {

enum class ConversionKey : uint8_t {
  // The space that device colours of gray, RGB, CMYK and Lab are taken to be in: a gray, RGB,
  // CMYK or Lab space with a profile. Without one DeviceRGB is sRGB and DeviceCMYK the default
  // press.
  kDefaultGrayProfile,
  kDefaultRgbProfile,
  kDefaultCmykProfile,
  kDefaultLabProfile,
  // Switch: a faster, rougher transform will do (drawing on screen).
  kFastColorTransform,
  // Switch: DeviceGray is printed as the Black separation.
  kPromoteDeviceGrayToSeparationBlack,
  // Switch: blend as older output did, in the blending space without conversion first.
  kUseClassicBlending,
  // Word, four bits a family (family f in bits 4f to 4f + 3): how the family's profile is chosen.
  kProfilePolicy,
  // Word of the same form, for device-independent colours.
  kDicProfilePolicy,
  // The ink colour spaces (Separation spaces) of the job.
  kInkList,
  // Switches: pure black stays pure black; primaries stay in K alone; CMYK primaries stay pure.
  kPreserveBlack,
  kPreservePrimariesK,
  kPreservePrimariesCmyk,
  // Number: 1 maps gray to black ink alone, 2 does not.
  kMapGrayToK,
  // Switch: process colourants that a DeviceN space names but leaves undefined are taken as
  // the process inks.
  kPromoteDeviceNUndefinedProcess,
  // Ours. Number 0 to 3: the rendering intent of the conversion.
  kIntent,
  // Ours. Switch: black-point compensation of the conversion, per call.
  kBlackPointCompensation,
};
inline constexpr int kConversionKeys = static_cast<int>(ConversionKey::kBlackPointCompensation) + 1;

// The name by which the key is known: "VexelCCO" and the rest.
std::string_view ConversionKeyName(ConversionKey key);
std::optional<ConversionKey> ConversionKeyFromName(std::string_view name);

class ConversionOptionsDict {
 public:
  using Value = std::variant<std::monostate, bool, uint32_t, Ref<const ColorSpace>,
                             Vector<Ref<const ColorSpace>>>;

  // A value of the wrong kind for the key raises kErrBadParameter.
  void Set(ConversionKey key, Value value);
  void Remove(ConversionKey key) { values_[Index(key)] = {}; }
  bool Has(ConversionKey key) const { return values_[Index(key)].index() != 0; }

  // Nothing when the key is not set.
  std::optional<bool> GetBool(ConversionKey key) const;
  std::optional<uint32_t> GetNumber(ConversionKey key) const;
  Ref<const ColorSpace> GetSpace(ConversionKey key) const;
  const Vector<Ref<const ColorSpace>>* GetSpaces(ConversionKey key) const;

  // Intent and black-point compensation, by default relative colorimetric with compensation.
  ConversionOptions ToConversionOptions() const;
  // The space that a colour of `space` is converted from into `destination`: a device space of a
  // family that has a default profile becomes that profile's space. A calibrated gray says only
  // how light DeviceGray is, so into CMYK DeviceGray stays itself, and so in black ink alone.
  Ref<const ColorSpace> SourceFor(const Ref<const ColorSpace>& space,
                                  const Ref<const ColorSpace>& destination) const;

 private:
  static size_t Index(ConversionKey key) { return static_cast<size_t>(key); }

  std::array<Value, kConversionKeys> values_{};
};

// Converts one colour as the options say, for this call only.
void ConvertOneColor(const Ref<const ColorSpace>& source, const float* color,
                     const Ref<const ColorSpace>& destination, float* result,
                     const ConversionOptionsDict& options);
// Converts interleaved pixels of a byte a component, as ColorConverter::ConvertRow does.
void ConvertColors(const Ref<const ColorSpace>& source, const Ref<const ColorSpace>& destination,
                   size_t count, const uint8_t* pixels, uint8_t* converted,
                   const ConversionOptionsDict& options);

}  // namespace zolf::vexel
