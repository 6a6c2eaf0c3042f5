#include "render/resources/color_settings.h"

#include "color/catalog.h"
#include "document/claims.h"
#include "document/color_preferences.h"
#include "document/document.h"
#include "document/output_intent.h"
#include "document/pages/page_errors.h"
#include "render/resources/entries.h"
#include "render/resources/resource_cache.h"

namespace zolf {
namespace {

using vexel::ColorSpace;
using Family = vexel::ColorFamily;

struct ThreadSpaces {
  static constexpr Layer kLayer = Layer::kRender;

  const DeviceSpaceTable device = {ColorSpace::DeviceGray(), ColorSpace::DeviceRgb(),
                                   ColorSpace::DeviceCmyk()};
  DeviceSpaceTable working;
  uint32_t generation = 0;
};

Ref<const kce::Profile> DisplayProfile() {
  return ColorPrefs().calibration ? ColorPrefs().calibration : kce::DisplayProfile();
}

Ref<const kce::Profile> DefaultWorkingProfile(Family family) {
  constexpr float kGrayGamma = 2.2f;
  if (family == Family::kRgb) return DisplayProfile();
  if (family == Family::kCmyk) return kce::DefaultCmykProfile();
  return kce::Profile::FromCalibration(kce::ProfileSpace::kGray, {.gamma = {kGrayGamma}});
}

}  // namespace

const Ref<const ColorSpace>& WorkingSpace(Family family) {
  const ColorPreferences& prefs = ColorPrefs();
  ThreadSpaces& spaces = ThreadSlot<ThreadSpaces>();
  if (std::exchange(spaces.generation, prefs.generation) != prefs.generation) spaces.working = {};
  const auto index = static_cast<size_t>(family);
  Ref<const ColorSpace>& space = spaces.working[index];
  if (!space) {
    const Ref<const kce::Profile>& chosen = prefs.choices.working_spaces[index];
    space = ColorSpace::Calibrated(chosen ? chosen : DefaultWorkingProfile(family));
  }
  return space ? space : spaces.device[index];
}

const Ref<const ColorSpace>& PlainDeviceSpace(Family family) {
  return ThreadSlot<ThreadSpaces>().device[static_cast<size_t>(family)];
}

Ref<const ColorSpace> CalColorNewProfileColorSpace() {
  return ColorSpace::Calibrated(DisplayProfile());
}

Ref<const ColorSpace> AcquireProfileSpace(PDDoc doc, CosStream profile) {
  return ResCache::Acquire<ColorSpace>(doc, ResourceKind::kProfile, profile, [&] {
    Bytes data;
    const KSErrorCode error = Try([&] { data = ReadResourceData(profile); });
    Require(error != kErrBytesNotReady, error);
    return ColorSpace::Calibrated(kce::Profile::FromData(data));
  });
}

Ref<const ColorSpace> OutputIntentSpace(PDDoc doc) {
  Ref<const ColorSpace> space;
  TryPageRead([&] {
    const CosDict intent = doc->catalog.FindArray(atoms::OutputIntents)[0];
    if (!intent || !(ColorPrefs().choices.use_output_intents || PDDocClaimsPDFX(doc) ||
                     PDDocClaimsPDFA(doc) || PDDocClaimsPDFE(doc))) {
      return;
    }
    // Content often names the same stream, and then needs no conversion.
    if (const CosStream embedded = intent.FindStream(atoms::DestOutputProfile)) {
      space = AcquireProfileSpace(doc, embedded);
    }
    if (space) return;
    space = ResCache::Acquire<ColorSpace>(doc, ResourceKind::kProfile, intent, [doc] {
      return ColorSpace::Calibrated(DocumentOutputProfile(doc));
    });
  });
  return space && space->IsProcess() ? space : nullptr;
}

}  // namespace zolf
