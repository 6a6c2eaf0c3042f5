// The working spaces given as profiles of the colour engine, beside those given as ICC data.

#include "document/color_preferences.h"
#include "runtime/error.h"

using namespace zolf;

namespace zolf {
namespace {

void SetWorkingSpaceFromProfile(ColorFamily family, KCEProfile profile) {
  SetWorkingSpace(family, Ref(reinterpret_cast<const kce::Profile*>(profile)));
}

}  // namespace
}  // namespace zolf

void PDPrefSetWorkingGray_KCE(KCEProfile profile) {
  Guard([&] { SetWorkingSpaceFromProfile(kGrayFamily, profile); });
}

void PDPrefSetWorkingRGB_KCE(KCEProfile profile) {
  Guard([&] { SetWorkingSpaceFromProfile(kRgbFamily, profile); });
}

void PDPrefSetWorkingCMYK_KCE(KCEProfile profile) {
  Guard([&] { SetWorkingSpaceFromProfile(kCmykFamily, profile); });
}
