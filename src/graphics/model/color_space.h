// Colour spaces (ISO 32000-1, 8.6). Pattern is no colour space here: patterns are paints.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "color/profile.h"
#include "color/transform.h"
#include "graphics/model/function.h"

namespace zolf::vexel {

using Intent = kce::Intent;

inline constexpr int kMaxComponents = Function::kMaxValues;
using Components = std::array<float, kMaxComponents>;

enum class ColorFamily : uint8_t {
  kGray = 0,
  kRgb = 1,
  kCmyk = 2,
  kLab = 3,
  kSeparation = 4,
  kDeviceN = 5,
  kIndexed = 6,
};

// The inks of the CMYK components, and the two special colorants.
inline constexpr std::string_view kProcessInks[] = {"Cyan", "Magenta", "Yellow", "Black"};
inline constexpr std::string_view kAllColorants = "All";
inline constexpr std::string_view kNoColorant = "None";

class ColorSpace;

// The attributes of a DeviceN space. They are kept for output; drawing does not need them.
struct DeviceNAttributes {
  bool is_n_channel = false;
  Vector<Ref<const ColorSpace>> colorants;  // Separation spaces
  Ref<const ColorSpace> process_space;
  Vector<String> process_components;
};

// Every maker answers null when its arguments do not fit together.
class ColorSpace final : public RefCounted {
 public:
  // `family` is gray, RGB or CMYK.
  static Ref<const ColorSpace> Device(ColorFamily family);
  static Ref<const ColorSpace> DeviceGray() { return Device(ColorFamily::kGray); }
  static Ref<const ColorSpace> DeviceRgb() { return Device(ColorFamily::kRgb); }
  static Ref<const ColorSpace> DeviceCmyk() { return Device(ColorFamily::kCmyk); }
  // CalGray, CalRGB, Lab and ICCBased; the family is the profile's. Null for a null profile.
  static Ref<const ColorSpace> Calibrated(Ref<const kce::Profile> profile);
  // `table` holds whole entries of the base's components, 1 to 256 of them.
  static Ref<const ColorSpace> Indexed(Ref<const ColorSpace> base, ByteSpan table);
  static Ref<const ColorSpace> Separation(std::string_view colorant,
                                          Ref<const ColorSpace> alternate,
                                          Ref<const Function> tint_transform);
  // The Separation space of one process ink of a CMYK space: that ink's name, the space as its
  // alternate, and a tint that goes into that component alone. Null for another space or a
  // component outside 0 to 3.
  static Ref<const ColorSpace> ProcessSeparation(Ref<const ColorSpace> process, int component);
  // NChannel spaces too.
  static Ref<const ColorSpace> DeviceN(Vector<String> colorants, Ref<const ColorSpace> alternate,
                                       Ref<const Function> tint_transform,
                                       DeviceNAttributes attributes = {});

  ColorFamily family() const { return family_; }
  int components() const { return components_; }
  // Gray, RGB or CMYK, with or without a profile: what pixels can be blended in.
  bool IsProcess() const { return family_ <= ColorFamily::kCmyk; }
  // 0 to 1, but for Lab and for Indexed (0 to the highest index).
  Interval Range(int component) const;
  // Null for device and special spaces.
  const Ref<const kce::Profile>& profile() const { return profile_; }
  // The base of an Indexed space or the alternate of a Separation or DeviceN space; else null.
  const Ref<const ColorSpace>& base() const { return base_; }
  const Ref<const Function>& tint_transform() const { return tint_transform_; }
  const Vector<String>& colorants() const { return colorants_; }
  const DeviceNAttributes& attributes() const { return attributes_; }
  ByteSpan table() const { return table_; }
  int table_entries() const;

  // For a space that has a base: the colour in that base.
  void ToBase(const float* color, float* base_color) const;
  // A Separation space for one colorant of a Separation or DeviceN space: the one that the
  // attributes give, else one that follows the tint transform.
  Ref<const ColorSpace> ColorantSpace(int index) const;
  // Functions are equal only when they are the same object.
  bool Equals(const ColorSpace& other) const;

 private:
  ColorSpace(ColorFamily family, int components) : family_(family), components_(components) {}

  ColorFamily family_;
  int components_;
  Ref<const kce::Profile> profile_;
  Ref<const ColorSpace> base_;
  Ref<const Function> tint_transform_;
  Vector<String> colorants_;
  DeviceNAttributes attributes_;
  Bytes table_;
};

}  // namespace zolf::vexel
