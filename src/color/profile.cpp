/*
 * Makes colour profiles from ICC bytes, calibration numbers or built-in definitions, and settles
 * what each can be used for. Factories that take input return null when it cannot be used.
 * Profiles from bytes are examined once, as they are made; the others get their ICC data from the
 * writer when Data() is first called, and keep it. Matches() compares what is known of two
 * profiles without writing that data.
 */
#include "color/profile.h"

#include <algorithm>
#include <cmath>

#include "color/icc_writer.h"
#include "color/little_cms.h"

namespace zolf::kce {
namespace {

constexpr int kMaxDescription = 512;

std::optional<ProfileSpace> SpaceOf(cmsHPROFILE profile) {
  // The cast can yield a value that ProfileSpace does not name, such as the signature of XYZ. It
  // then passes the switch and gives nullopt.
  const auto space = static_cast<ProfileSpace>(LittleCms().GetColorSpace(profile));
  switch (space) {
    case ProfileSpace::kGray:
    case ProfileSpace::kRgb:
    case ProfileSpace::kCmyk:
    case ProfileSpace::kLab:
      return space;
  }
  return std::nullopt;
}

// Device links and named colour profiles hold no general conversion between a colour space and the
// connection space.
bool DescribesColors(cmsHPROFILE profile) {
  const cmsProfileClassSignature device_class = LittleCms().GetDeviceClass(profile);
  return device_class != cmsSigLinkClass && device_class != cmsSigNamedColorClass;
}

// One of the two intents is enough, so a profile with only a colorimetric table is accepted.
bool Supports(cmsHPROFILE profile, cmsUInt32Number direction) {
  return LittleCms().IsIntentSupported(profile, INTENT_PERCEPTUAL, direction) ||
         LittleCms().IsIntentSupported(profile, INTENT_RELATIVE_COLORIMETRIC, direction);
}

bool IsSrgbCurve(cmsHPROFILE profile, cmsTagSignature tag) {
  const auto* curve = static_cast<const cmsToneCurve*>(LittleCms().ReadTag(profile, tag));
  if (!curve) return false;
  constexpr int kSteps = 32;
  constexpr double kLevel = 1.0 / 255;
  // Tests 33 points, allowing one 8-bit level of error on the input side: at 0.5 the curve may
  // give about 0.210 to 0.218. The negated test also refuses a NaN.
  for (int i = 0; i <= kSteps; ++i) {
    const double value = 1.0 * i / kSteps;
    const double light = LittleCms().EvalToneCurveFloat(curve, static_cast<float>(value));
    if (!(light >= SrgbToLinear(value - kLevel) && light <= SrgbToLinear(value + kLevel))) {
      return false;
    }
  }
  return true;
}

bool IsSrgbPrimary(cmsHPROFILE profile, cmsTagSignature tag, int index) {
  const auto* primary = static_cast<const cmsCIEXYZ*>(LittleCms().ReadTag(profile, tag));
  const auto& wanted = kSrgbPrimaries[index];
  constexpr double kTolerance = 0.002;
  return primary && std::abs(primary->X - wanted[0]) < kTolerance &&
         std::abs(primary->Y - wanted[1]) < kTolerance &&
         std::abs(primary->Z - wanted[2]) < kTolerance;
}

// Most embedded profiles are some maker's sRGB, and then need no transform at all.
bool LooksLikeSrgb(cmsHPROFILE profile, ProfileSpace space) {
  // Little CMS prefers a lookup table to curves and primaries, so with an AToB0 tag those would
  // not tell what the profile does.
  if (LittleCms().IsTag(profile, cmsSigAToB0Tag) || LittleCms().GetPCS(profile) != cmsSigXYZData)
    return false;
  if (space == ProfileSpace::kGray) return IsSrgbCurve(profile, cmsSigGrayTRCTag);
  return space == ProfileSpace::kRgb && IsSrgbPrimary(profile, cmsSigRedColorantTag, 0) &&
         IsSrgbPrimary(profile, cmsSigGreenColorantTag, 1) &&
         IsSrgbPrimary(profile, cmsSigBlueColorantTag, 2) &&
         IsSrgbCurve(profile, cmsSigRedTRCTag) && IsSrgbCurve(profile, cmsSigGreenTRCTag) &&
         IsSrgbCurve(profile, cmsSigBlueTRCTag);
}

template <size_t kCount>
bool AllWithin(const std::array<float, kCount>& values, float least, float most) {
  return std::all_of(values.begin(), values.end(),
                     [&](float value) { return value >= least && value <= most; });
}

bool IsUsable(const Calibration& calibration) {
  // ICC data holds fixed-point numbers.
  constexpr float kMaxValue = 255;
  // The lower bound keeps the white point and gammas above zero. A NaN in these or in the matrix
  // fails the comparisons in AllWithin and is refused.
  constexpr float kMinPositive = 1.f / 256;
  const auto& range = calibration.range;
  return AllWithin(calibration.white_point, kMinPositive, kMaxValue) &&
         AllWithin(calibration.gamma, kMinPositive, kMaxValue) &&
         AllWithin(calibration.matrix, -kMaxValue, kMaxValue) && range[0] <= range[1] &&
         range[2] <= range[3];
}

const char* CalibratedDescription(ProfileSpace space) {
  if (space == ProfileSpace::kLab) return "Lab";
  return space == ProfileSpace::kGray ? "Calibrated gray" : "Calibrated RGB";
}

}  // namespace

// Extended sRGB does not count as looking like sRGB, because its codes place 0 and 1 elsewhere.
// FromData replaces the value set here with the result of its own test.
Profile::Profile(Origin origin, ProfileSpace space, const char* description)
    : origin_(origin),
      space_(space),
      description_(description),
      looks_like_srgb_(origin == Origin::kSrgb) {}

Ref<const Profile> Profile::FromData(ByteSpan icc) {
  const LcmsProfile opened = OpenLcmsProfile(icc);
  if (!opened) return nullptr;
  const std::optional<ProfileSpace> space = SpaceOf(opened.get());
  if (!space || !DescribesColors(opened.get()) || !Supports(opened.get(), LCMS_USED_AS_INPUT)) {
    return nullptr;
  }
  // The buffer starts as zeros and its last byte is withheld from the call, so the text is
  // terminated even when it is cut short or missing.
  char description[kMaxDescription] = {};
  LittleCms().GetProfileInfoASCII(opened.get(), cmsInfoDescription, "en", "US", description,
                                  sizeof description - 1);
  auto profile = Ref(new Profile(Origin::kData, *space, description));
  // The profile keeps its own copy, so the caller's bytes need not outlive this call. The bytes
  // cannot be empty here, as OpenLcmsProfile refuses that, so Data() returns them as they are.
  profile->data_.assign(icc.begin(), icc.end());
  profile->can_be_destination_ = Supports(opened.get(), LCMS_USED_AS_OUTPUT);
  profile->looks_like_srgb_ = LooksLikeSrgb(opened.get(), *space);
  return profile;
}

Ref<const Profile> Profile::FromCalibration(ProfileSpace space, const Calibration& calibration) {
  // The whole calibration is checked whatever the space: a gray or Lab profile is refused for a
  // bad matrix too.
  if (space == ProfileSpace::kCmyk || !IsUsable(calibration)) return nullptr;
  auto profile = Ref(new Profile(Origin::kCalibration, space, CalibratedDescription(space)));
  profile->calibration_ = calibration;
  return profile;
}

Ref<const Profile> Profile::Srgb() {
  return Ref(new Profile(Origin::kSrgb, ProfileSpace::kRgb, "sRGB IEC61966-2.1"));
}

Ref<const Profile> Profile::SrgbGray() {
  return Ref(new Profile(Origin::kSrgb, ProfileSpace::kGray, "sRGB gray"));
}

Ref<const Profile> Profile::ExtendedSrgb() {
  return Ref(new Profile(Origin::kExtendedSrgb, ProfileSpace::kRgb, "e-sRGB"));
}

Ref<const Profile> Profile::Press() {
  return Ref(new Profile(Origin::kPress, ProfileSpace::kCmyk, "Zolf coated press"));
}

Ref<const Profile> Profile::Proofing(const Ref<const Profile>& press,
                                     const Ref<const Profile>& device, bool paper_white,
                                     bool black_point_compensation) {
  // Both profiles must be able to receive colours, since a proof converts into the press first and
  // then into the device.
  if (!press || !device || !press->can_be_destination() || !device->can_be_destination() ||
      device->space() == ProfileSpace::kLab) {
    return nullptr;
  }
  const String description = "Proof of " + press->description() + " on " + device->description();
  const Bytes data = WriteProofingProfile(*press, *device, paper_white, black_point_compensation,
                                          description.c_str());
  // The written bytes go through the same checks as any other ICC data. The proof is then a
  // profile of origin kData, which Matches() compares by its bytes.
  return data.empty() ? nullptr : FromData(data);
}

int Profile::channels() const {
  if (space_ == ProfileSpace::kGray) return 1;
  return space_ == ProfileSpace::kCmyk ? 4 : 3;
}

ByteSpan Profile::Data() const {
  // The lock lets several threads ask for the data at once, with one of them writing it. Once
  // filled, `data_` is not assigned again here, so the span returned stays valid as long as the
  // profile lives.
  const std::lock_guard lock(data_mutex_);
  if (!data_.empty()) return data_;
  if (origin_ == Origin::kCalibration) {
    data_ = WriteCalibratedProfile(space_, *calibration_, description_.c_str());
  } else if (origin_ == Origin::kSrgb) {
    data_ = WriteSrgbProfile(space_, description_.c_str());
  } else if (origin_ == Origin::kExtendedSrgb) {
    data_ = WriteExtendedSrgbProfile(description_.c_str());
  } else {
    // Only the press is left, because a profile of origin kData has its bytes from the start.
    data_ = WritePressProfile(description_.c_str());
  }
  return data_;
}

bool Profile::Matches(const Profile& other) const {
  if (this == &other) return true;
  if (space_ != other.space_) return false;
  // This comes before the origins are compared, so that an embedded sRGB profile matches the
  // built-in one.
  if (looks_like_srgb_ && other.looks_like_srgb_) return true;
  if (origin_ != other.origin_) return false;
  // `data_` is read without the lock, but only for origin kData, where it is set before FromData
  // hands out the profile. Two built-in profiles of one origin and space match because neither has
  // a calibration set.
  return origin_ == Origin::kData ? data_ == other.data_ : calibration_ == other.calibration_;
}

}  // namespace zolf::kce
