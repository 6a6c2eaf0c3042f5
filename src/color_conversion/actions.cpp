/*
 * Copies an older action record field by field into the current layout, and derives the attribute
 * word of a colour space from its family and from whether it has a profile.
 */
#include "color_conversion/actions.h"

#include "runtime/error.h"

namespace zolf::color_conversion {

CCActionRec ActionFromV1(const CCActionRecV1& old) {
  // The braces zero the fields that the older record cannot fill, such as mapGrayToK and
  // preservePrimaries, so they read as off.
  CCActionRec action{};
  action.objAttrsAll = old.objAttrsAll;
  action.objAttrsAny = old.objAttrsAny;
  action.csAttrsAll = old.csAttrsAll;
  action.csAttrsAny = old.csAttrsAny;
  action.matchIntent = old.matchIntent;
  action.minTextSize = 0.0;
  action.maxTextSize = 1000000.0;
  action.action = old.action;
  action.convertIntent = old.convertIntent;
  action.destProfile = old.destProfile;
  action.embedProfile = old.embedProfile;
  action.preserveBlack = old.preserveBlack;
  action.useBlackPointCompensation = old.useBlackPointCompensation;
  action.inkName = old.inkName;
  action.inkAlias = old.inkAlias;
  action.isProcessInk = old.isProcessInk;
  action.runReserved = old.runReserved;
  return action;
}

uint32_t ColorSpaceAttributes(const vexel::ColorSpace* space) {
  Require(space != nullptr, kErrBadColorSpace);
  // Goes into the word for gray, RGB, CMYK and Lab only; Separation and DeviceN get neither bit.
  const uint32_t calibration = space->profile() ? uint32_t{kCCCsCalibrated} : uint32_t{kCCCsDevice};
  switch (space->family()) {
    case vexel::ColorFamily::kGray:
      return kCCCsGray | calibration;
    case vexel::ColorFamily::kRgb:
      return kCCCsRGB | calibration;
    case vexel::ColorFamily::kCmyk:
      return kCCCsCMYK | calibration;
    case vexel::ColorFamily::kLab:
      return kCCCsLab | calibration;
    case vexel::ColorFamily::kSeparation:
      return kCCCsSeparation;
    case vexel::ColorFamily::kDeviceN:
      return kCCCsDeviceN | (space->attributes().is_n_channel ? uint32_t{kCCCsNChannel} : 0u);
    case vexel::ColorFamily::kIndexed:
      // Indexed over RGB with a profile has the Indexed, RGB and calibrated bits together. A
      // missing base raises in the inner call.
      return kCCCsIndexed | ColorSpaceAttributes(space->base().get());
  }
  Raise(kErrBadColorSpace);
}

}  // namespace zolf::color_conversion
