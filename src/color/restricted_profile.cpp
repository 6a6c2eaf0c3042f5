/*
 * Builds a plain curve-and-matrix profile by measuring another one instead of copying its tags. A
 * transform from the source to XYZ is fed one channel at a time: the Y of its 256 levels becomes
 * that channel's curve, and the XYZ at full level becomes its colorant. Gray needs the curve
 * alone. Little CMS then writes the result to memory, and a failure at any step gives empty bytes.
 */
#include "color/restricted_profile.h"

#include <algorithm>
#include <array>

#include "color/little_cms.h"

namespace zolf::kce {
namespace {

constexpr int kCurvePoints = 256;
constexpr double kProfileVersion = 2.4;

// The other channels stay at 0, so the answer is the XYZ of this channel alone; a gray transform
// reads just the first byte.
cmsCIEXYZ Measure(cmsHTRANSFORM transform, size_t channel, int point) {
  std::array<uint8_t, 3> color = {};
  color[channel] = static_cast<uint8_t>(point);
  cmsCIEXYZ xyz;
  LittleCms().DoTransform(transform, color.data(), &xyz, 1);
  return xyz;
}

Lcms<cmsToneCurve> MeasureCurve(cmsHTRANSFORM transform, size_t channel) {
  const double full = Measure(transform, channel, kCurvePoints - 1).Y;
  // Written as a negation so that NaN is refused along with 0, before the division by it.
  if (!(full > 0)) return nullptr;
  std::array<cmsUInt16Number, kCurvePoints> table;
  for (int point = 0; point < kCurvePoints; ++point) {
    const double share = std::clamp(Measure(transform, channel, point).Y / full, 0.0, 1.0);
    // Half of the full luminance gives 0.5 * 65535 + 0.5 = 32768. The clamp keeps a level that
    // measures brighter than the last one within 16 bits.
    table[point] = static_cast<cmsUInt16Number>(share * UINT16_MAX + 0.5);
  }
  return Lcms<cmsToneCurve>(
      LittleCms().BuildTabulatedToneCurve16(nullptr, kCurvePoints, table.data()));
}

bool WriteChannels(cmsHPROFILE profile, cmsHTRANSFORM transform, bool is_gray) {
  constexpr cmsTagSignature kCurves[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  constexpr cmsTagSignature kPrimaries[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                            cmsSigBlueColorantTag};
  for (size_t channel = 0; channel < std::size(kCurves); ++channel) {
    const Lcms<cmsToneCurve> curve = MeasureCurve(transform, channel);
    if (!curve) return false;
    // Gray has one curve and no colorants, so the first pass ends the loop.
    if (is_gray) return LittleCms().WriteTag(profile, cmsSigGrayTRCTag, curve.get());
    const cmsCIEXYZ primary = Measure(transform, channel, kCurvePoints - 1);
    if (!LittleCms().WriteTag(profile, kCurves[channel], curve.get())) return false;
    if (!LittleCms().WriteTag(profile, kPrimaries[channel], &primary)) return false;
  }
  return true;
}

}  // namespace

Bytes DeriveRestrictedProfile(ByteSpan icc) {
  const LcmsProfile source = OpenLcmsProfile(icc);
  const LcmsProfile xyz(LittleCms().CreateXYZProfile());
  const LcmsProfile derived(LittleCms().CreateProfilePlaceholder(nullptr));
  if (!source || !xyz || !derived) return {};
  const cmsColorSpaceSignature space = LittleCms().GetColorSpace(source.get());
  const bool is_gray = space == cmsSigGrayData;
  if (!is_gray && space != cmsSigRgbData) return {};
  const LcmsTransform transform(
      LittleCms().CreateTransform(source.get(), is_gray ? TYPE_GRAY_8 : TYPE_RGB_8, xyz.get(),
                                  TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0));
  LittleCms().SetProfileVersion(derived.get(), kProfileVersion);
  LittleCms().SetDeviceClass(derived.get(), cmsSigInputClass);
  LittleCms().SetColorSpace(derived.get(), space);
  LittleCms().SetPCS(derived.get(), cmsSigXYZData);
  cmsUInt32Number size = 0;
  // The transform is tested first because WriteChannels uses it at once. Saving without a buffer
  // only asks for the size.
  if (!transform || !WriteChannels(derived.get(), transform.get(), is_gray) ||
      !LittleCms().WriteTag(derived.get(), cmsSigMediaWhitePointTag, LittleCms().D50_XYZ()) ||
      !LittleCms().SaveProfileToMem(derived.get(), nullptr, &size)) {
    return {};
  }
  Bytes data(size);
  return LittleCms().SaveProfileToMem(derived.get(), data.data(), &size) ? data : Bytes();
}

}  // namespace zolf::kce
