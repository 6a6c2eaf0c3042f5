/*
 * Supplies the colour spaces that stand for gray, RGB and CMYK, and those made from profiles in a
 * document. Presets and profile names change the colour preferences and raise their generation.
 * WorkingSpace compares that number with the one it last saw on its thread, and builds its spaces
 * anew, on demand, when they differ. Spaces for embedded profiles and output intents are kept in
 * the resource cache instead.
 */
#include "render/resources/color_settings.h"

#include <algorithm>

#include "color/catalog.h"
#include "color/settings.h"
#include "document/claims.h"
#include "document/color_preferences.h"
#include "document/document.h"
#include "document/output_intent.h"
#include "document/pages/page_errors.h"
#include "fonts/server/server.h"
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
  // Null entries have not been built yet. The generation below is that of the preferences they
  // were built from, so the two must change together.
  DeviceSpaceTable working;
  uint32_t generation = 0;
};

// A calibration in the preferences takes precedence over the engine's display profile.
Ref<const kce::Profile> DisplayProfile() {
  return ColorPrefs().calibration ? ColorPrefs().calibration : kce::DisplayProfile();
}

Ref<const kce::Profile> DefaultWorkingProfile(Family family) {
  constexpr float kGrayGamma = 2.2f;
  if (family == Family::kRgb) return DisplayProfile();
  if (family == Family::kCmyk) return kce::DefaultCmykProfile();
  // Gray reads only the first gamma, but a calibration is usable only when all three are set.
  return kce::Profile::FromCalibration(kce::ProfileSpace::kGray,
                                       {.gamma = {kGrayGamma, kGrayGamma, kGrayGamma}});
}

struct ThreadPreset {
  static constexpr Layer kLayer = Layer::kRender;

  String file;
};

// Indexed by family, so the order must be gray, RGB, CMYK, as in the device table and in
// kChannels.
constexpr kce::SettingKey kWorkingSpaceKeys[] = {
    kce::SettingKey::kWorkingGray, kce::SettingKey::kWorkingRgb, kce::SettingKey::kWorkingCmyk};

bool IsOfFamily(const Ref<const kce::Profile>& profile, Family family) {
  constexpr int kChannels[] = {1, 3, 4};
  // Lab is ruled out by name because it has three channels too and would otherwise pass for RGB.
  return profile && profile->space() != kce::ProfileSpace::kLab &&
         profile->channels() == kChannels[static_cast<size_t>(family)];
}

// Null stands for the family's default, which for RGB is the display's profile.
void ChooseWorkingProfile(Family family, Ref<const kce::Profile> profile) {
  // A profile of the wrong family is dropped in favour of the default and not reported. Raising
  // the generation is what makes WorkingSpace let go of the spaces it has built.
  ColorPreferences& prefs = ColorPrefs();
  const auto index = static_cast<size_t>(family);
  prefs.choices.working_spaces[index] = IsOfFamily(profile, family) ? std::move(profile) : nullptr;
  prefs.no_working_space[index] = false;
  ++prefs.generation;
}

// A preset names a profile by its description or by a code of the colour engine.
void ApplyWorkingSpace(const kce::Settings& settings, Family family) {
  // The setting is tried as a code, then as a description, then as a profile. If it is none of
  // these, the family keeps its present choice.
  const kce::SettingKey key = kWorkingSpaceKeys[static_cast<size_t>(family)];
  if (const std::optional<uint32_t> code = settings.GetUnsigned(key)) {
    ChooseWorkingProfile(family,
                         *code == kce::kCodeDisplay ? nullptr : kce::ProfileFromCode(*code));
  } else if (const std::optional<String> description = settings.GetString(key)) {
    ChooseWorkingProfile(family, kce::ProfileFromDescription(*description));
  } else if (Ref<const kce::Profile> profile = settings.GetProfile(key)) {
    ChooseWorkingProfile(family, std::move(profile));
  }
}

// A setting that the preset lacks leaves the field alone, and a number other than 0 turns it on.
void ApplySwitch(const kce::Settings& settings, kce::SettingKey key, auto& field) {
  if (const std::optional<uint32_t> value = settings.GetUnsigned(key)) {
    field = *value != 0;
    ++ColorPrefs().generation;
  }
}

}  // namespace

bool LoadColorSettingsPreset(std::string_view name) {
  for (const kce::Preset& preset : kce::ListPresets()) {
    if (preset.name != name) continue;
    kce::Settings settings;
    // Loading comes before the first change, so a preset that cannot be read leaves the
    // preferences as they were. The file is remembered further down, after the preset has been
    // applied.
    if (!settings.Load(preset.file)) return false;
    for (const Family family : {Family::kGray, Family::kRgb, Family::kCmyk})
      ApplyWorkingSpace(settings, family);
    ColorPreferences& prefs = ColorPrefs();
    ApplySwitch(settings, kce::SettingKey::kBlackPointCompensation, prefs.black_point_compensation);
    ApplySwitch(settings, kce::SettingKey::kUseOutputIntents, prefs.choices.use_output_intents);
    ThreadSlot<ThreadPreset>().file = preset.file;
    return true;
  }
  return false;
}

const String& LastColorSettingsPreset() { return ThreadSlot<ThreadPreset>().file; }

void SetWorkingSpaceByName(Family family, std::string_view name) {
  // The range check must come first, as the family serves as an index later. Naming the profile
  // already in use changes nothing, which spares the built spaces from being thrown away.
  if (static_cast<size_t>(family) >= std::size(kWorkingSpaceKeys) ||
      name == WorkingSpaceDescription(family, false)) {
    return;
  }
  ChooseWorkingProfile(
      family, name.starts_with(kMonitorPrefix) ? nullptr : kce::ProfileFromDescription(name));
}

String WorkingSpaceDescription(Family family, bool with_monitor_prefix) {
  constexpr std::string_view kUnknown = "Unknown Profile";
  const auto index = static_cast<size_t>(family);
  if (index >= std::size(kWorkingSpaceKeys)) return String(kUnknown);
  // Without a chosen profile, RGB follows the display, and that is the case the prefix marks.
  const bool is_display = family == Family::kRgb && !ColorPrefs().choices.working_spaces[index];
  const Ref<const kce::Profile>& profile = WorkingSpace(family)->profile();
  String description(is_display && with_monitor_prefix ? kMonitorPrefix : "");
  description += profile && !profile->description().empty()
                     ? std::string_view(profile->description())
                     : kUnknown;
  return description;
}

// The reference points into the thread's table, and a later call after a change of preferences can
// empty that entry, so a caller that keeps the space should copy the Ref.
const Ref<const ColorSpace>& WorkingSpace(Family family) {
  const ColorPreferences& prefs = ColorPrefs();
  ThreadSpaces& spaces = ThreadSlot<ThreadSpaces>();
  // Stores the new generation and compares the old one in a single step. A difference drops the
  // spaces of all three families, even if one choice changed.
  if (std::exchange(spaces.generation, prefs.generation) != prefs.generation) spaces.working = {};
  const auto index = static_cast<size_t>(family);
  Ref<const ColorSpace>& space = spaces.working[index];
  if (!space) {
    const Ref<const kce::Profile>& chosen = prefs.choices.working_spaces[index];
    space = ColorSpace::Calibrated(chosen ? chosen : DefaultWorkingProfile(family));
  }
  // If no calibrated space could be made, the plain device space stands in. The entry stays null,
  // so the next call tries again.
  return space ? space : spaces.device[index];
}

const Ref<const ColorSpace>& PlainDeviceSpace(Family family) {
  return ThreadSlot<ThreadSpaces>().device[static_cast<size_t>(family)];
}

Ref<const ColorSpace> CalColorNewProfileColorSpace() {
  return ColorSpace::Calibrated(DisplayProfile());
}

void CalColorStoreDisplayProfile(Ref<const kce::Profile> profile) {
  if (!profile) return;
  const ByteSpan data = profile->Data();
  // Skips the write when the cache already holds the same bytes.
  if (std::ranges::equal(GXFntSvrGetUserCache().GetBlob(kDisplayProfileSlot), data)) return;
  PDUserCacheSetBlob(kDisplayProfileSlot, data);
}

void StoreEngineDisplayProfile() {
  if (!ColorPrefs().calibration) CalColorStoreDisplayProfile(kce::DisplayProfile());
}

Ref<const ColorSpace> AcquireProfileSpace(PDDoc doc, CosStream profile) {
  return ResCache::Acquire<ColorSpace>(doc, ResourceKind::kProfile, profile, [&] {
    // A negative length is the stream's fault; data that cannot be read count as a profile the
    // engine refused.
    CheckDataLength(profile);
    Bytes data;
    const KSErrorCode error = Try([&] { data = ReadResourceData(profile); });
    // Data that have not arrived yet must raise here. Otherwise the stream would count as a bad
    // profile although it may be readable later.
    Require(error != kErrBytesNotReady, error);
    return ColorSpace::Calibrated(kce::Profile::FromData(data));
  });
}

// Looks at the first output intent, and uses it if the preferences ask for it or the document
// claims PDF/X, PDF/A or PDF/E. An embedded profile is tried first, then the one that
// DrawingOutputProfile finds, cached under the intent itself. The result is null if there is no
// usable intent or its space is not a process space, so callers must check it.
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
      return ColorSpace::Calibrated(DrawingOutputProfile(doc));
    });
  });
  return space && space->IsProcess() ? space : nullptr;
}

}  // namespace zolf
