// Colour profiles of the colour engine: ICC data, calibration records and the built-in ones.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "runtime/containers.h"
#include "runtime/memory.h"

namespace zolf::kce {

// The number that ICC data and the engine's codes make of four characters.
constexpr uint32_t FourCharCode(const char (&text)[5]) {
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i) code = code << 8 | static_cast<uint8_t>(text[i]);
  return code;
}

enum class ProfileSpace : uint32_t {
  kGray = FourCharCode("GRAY"),
  kRgb = FourCharCode("RGB "),
  kCmyk = FourCharCode("CMYK"),
  kLab = FourCharCode("Lab "),
};

// The entries of a CalGray, CalRGB or Lab dictionary (ISO 32000-1, 8.6.5).
struct Calibration {
  std::array<float, 3> white_point{0.9505f, 1, 1.089f};
  std::array<float, 3> black_point{};
  std::array<float, 3> gamma{1, 1, 1};                     // gray uses the first
  std::array<float, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};  // RGB only
  std::array<float, 4> range{-100, 100, -100, 100};        // Lab only: a and b

  bool operator==(const Calibration&) const = default;
};

// An immutable profile that any thread may use. Making one is cheap: ICC data that has to be
// computed is computed when it is first asked for.
class Profile final : public RefCounted {
 public:
  // Null when the data is no usable gray, RGB, CMYK or Lab profile.
  static Ref<const Profile> FromData(ByteSpan icc);
  // `space` is gray, RGB or Lab. Null when the record describes no colour space.
  static Ref<const Profile> FromCalibration(ProfileSpace space, const Calibration& calibration);

  // The built-in profiles. sRGB is also the display profile.
  static Ref<const Profile> Srgb();
  static Ref<const Profile> SrgbGray();
  // sRGB with the extended range of e-sRGB: only the values from 0.375 to about 0.873 are
  // within the colours of sRGB, which the profile keeps.
  static Ref<const Profile> ExtendedSrgb();
  static Ref<const Profile> Press();
  // A profile of `device` that shows what `press` would print, as a proof does; with
  // `paper_white` the press's paper too. Null when either is no destination.
  static Ref<const Profile> Proofing(const Ref<const Profile>& press,
                                     const Ref<const Profile>& device, bool paper_white,
                                     bool black_point_compensation);

  ProfileSpace space() const { return space_; }
  int channels() const;
  const String& description() const { return description_; }
  // The record that the profile was made from, if any.
  const std::optional<Calibration>& calibration() const { return calibration_; }
  // Whether colours can be converted into this profile, as a blending space requires.
  bool can_be_destination() const { return can_be_destination_; }
  // Whether the profile is sRGB, or the gray of sRGB, as nearly as eight bits can tell.
  bool looks_like_srgb() const { return looks_like_srgb_; }
  bool is_press() const { return origin_ == Origin::kPress; }

  // The ICC data; it lives as long as the profile.
  ByteSpan Data() const;
  // Whether the two describe the same colours.
  bool Matches(const Profile& other) const;

 private:
  enum class Origin : uint8_t { kData, kCalibration, kSrgb, kExtendedSrgb, kPress };

  Profile(Origin origin, ProfileSpace space, const char* description);

  const Origin origin_;
  const ProfileSpace space_;
  String description_;
  std::optional<Calibration> calibration_;
  bool can_be_destination_ = true;
  bool looks_like_srgb_;
  mutable std::mutex data_mutex_;
  mutable Bytes data_;
};

}  // namespace zolf::kce
