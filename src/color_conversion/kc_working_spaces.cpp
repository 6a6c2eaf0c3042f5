// The colour interface's functions on the calling thread's working spaces and colour settings.
// Unlike the rest of the interface, they raise what the layers below them raise.

#include "color_conversion/working_spaces.h"

#include "color/settings.h"
#include "document/color_preferences.h"
#include "render/resources/color_settings.h"
#include "runtime/error.h"
#include "zolf/color.h"

using namespace zolf;

namespace zolf::color_interface {
namespace {

constexpr int32_t kFamilies = 3;

// A settings file may be named by its preset's name or by its path.
void LoadPresetOrFile(std::string_view name) {
  if (LoadColorSettingsPreset(name)) return;
  for (const kce::Preset& preset : kce::ListPresets()) {
    if (preset.file == name) {
      LoadColorSettingsPreset(preset.name);
      return;
    }
  }
}

}  // namespace

KCResult SetWorkingSpaceByName(int32_t family, const char* name) {
  if (family >= kFamilies) return kKCErrGeneral;
  // No name chooses nothing, as a negative family does.
  if (family >= 0 && name)
    zolf::SetWorkingSpaceByName(static_cast<vexel::ColorFamily>(family), name);
  ++ColorPrefs().generation;  // what drawing derived from the settings is made anew
  return kKCNoError;
}

KCResult LoadColorSettingsFile(const char* name) {
  if (!name || !*name) return kKCErrGeneral;
  LoadPresetOrFile(name);
  // A file that cannot be loaded changes no working space, but these two are still set.
  PDPrefSetBlackPointCompensation(true);
  PDPrefSetUseOutputIntents(true);
  return kKCNoError;
}

}  // namespace zolf::color_interface

KCResult KCGetWorkingSpaceProfile(int32_t family, KCEProfile* profile) {
  return Guard([&]() -> KCResult {
    if (family < 0 || family >= color_interface::kFamilies) return kKCErrGeneral;
    if (!profile) return kKCErrParameter;
    const Ref<const kce::Profile>& found =
        WorkingSpace(static_cast<vexel::ColorFamily>(family))->profile();
    if (!found) return kKCErrNoProfile;
    *profile = reinterpret_cast<KCEProfile>(static_cast<const RefCounted*>(found.get()));
    return kKCNoError;
  });
}
