#include "render/resources/color_settings.h"

#include "color/catalog.h"
#include "document/claims.h"
#include "document/color_preferences.h"
#include "document/document.h"
#include "document/pages/page_errors.h"
#include "render/resources/resource_cache.h"

namespace zolf {
namespace {

using vexel::ColorSpace;
using Family = vexel::ColorFamily;

// The registered printing conditions, and the descriptions of the profiles that stand for them.
constexpr std::pair<std::string_view, std::string_view> kOutputConditions[] = {
    {"CGATS TR 001", kce::kDefaultPressCondition},
    {"CGATS TR 003", "SWOP2006_Coated3v2"},
    {"CGATS TR 005", "Web Coated SWOP 2006 Grade 5 Paper"},
    {"FOGRA1", "Euroscale Coated v2"},
    {"FOGRA4", "Euroscale Uncoated v2"},
    {"FOGRA27", "Europe ISO Coated FOGRA27"},
    {"FOGRA28", "Web Coated FOGRA28 (ISO 12647-2:2004)"},
    {"FOGRA29", "ISO Uncoated"},
    {"FOGRA39", "Coated FOGRA39 (ISO 12647-2:2004)"},
    {"IFRA26", "U.S. Web Uncoated v2"},
    {"Ifra_NP_40lcm_neg+CTP_05.00", "U.S. Web Uncoated v2"},
    {"Ifra_NP_40lcm_neg+CTP", "U.S. Web Uncoated v2"},
    {"JC200103", "Japan Color 2001 Coated"},
    {"JC200104", "Japan Color 2001 Uncoated"},
    {"JCN2002", "Japan Color 2002 Newspaper"},
    {"JCW2003", "Japan Web Coated (Ad)"},
    {"OF COM PO P1 F60", "Euroscale Coated v2"},
    {"OF COM PO P2 F60", "Euroscale Coated v2"},
    {"OF COM PO P3 F60", "Euroscale Coated v2"},
    {"OF COM PO-P3 F60", "Euroscale Coated v2"},
    {"OF COM PO P4 F60", "Euroscale Uncoated v2"},
    {"OF COM NE P1 F60", "U.S. Sheetfed Coated v2"},
    {"OF COM NE P2 F60", "U.S. Sheetfed Coated v2"},
    {"OF COM NE P3 F60", kce::kDefaultPressCondition},
    {"OF COM NE P4 F60", "U.S. Web Uncoated v2"},
};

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

Ref<const ColorSpace> OutputConditionSpace(PDDoc doc, CosValue identifier) {
  for (const auto& [condition, description] : kOutputConditions) {
    if (identifier.AsString() != condition) continue;
    return ResCache::Acquire<ColorSpace>(
        doc, ResourceKind::kProfile, identifier,
        [text = description] { return ColorSpace::Calibrated(kce::ProfileFromDescription(text)); });
  }
  return nullptr;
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
    const KSErrorCode error = Try([&] { data = profile.ReadAll(); });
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
    const CosStream profile =
        intent.Find(atoms::DestOutputProfile).value_or(intent.Get("DestOutputProfileRef"));
    if (profile) space = AcquireProfileSpace(doc, profile);
    if (!space) space = OutputConditionSpace(doc, intent.Get("OutputConditionIdentifier"));
  });
  return space && space->IsProcess() ? space : nullptr;
}

}  // namespace zolf
