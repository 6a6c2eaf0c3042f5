// Colour settings and their presets, as the colour interface hands them out.

#include "color_conversion/handles.h"
#include "color_conversion/table_only_entries.h"
#include "values/encoding/unicode.h"

using namespace zolf;
using namespace zolf::color_interface;

namespace {

// Must stay in lower case: KCPresetFileToName lowers only the file name's side of the comparison.
constexpr std::string_view kPresetExtension = ".colorsettings";

SettingsObject* SettingsOf(KCESettings settings) { return Object<SettingsObject>(settings); }

// A wrong handle and an index past the end both give null, which the callers report as
// kKCErrParameter. The pointer leads into the list object, so it must not be kept beyond the
// list's life.
const kce::Preset* PresetAt(KCEPresetList list, uint32_t index) {
  const auto* object = Object<const PresetList>(list);
  if (!object || index >= object->presets.size()) return nullptr;
  return &object->presets[index];
}

// Both loaders end here: KCLoadSettings passes its bytes unconverted, KCLoadSettingsU passes
// UTF-8. A wrong handle is kKCErrParameter, while a file that does not load is kKCErrFile.
KCResult Load(KCESettings settings, std::string_view file) {
  SettingsObject* object = SettingsOf(settings);
  if (!object) return kKCErrParameter;
  return object->settings.Load(file) ? KCResult{kKCNoError} : KCResult{kKCErrFile};
}

}  // namespace

KCResult KCMakePresetList(KCEPresetList* list, uint32_t reserved) {
  return Run([&]() -> KCResult {
    if (!list || reserved != 0) return kKCErrParameter;
    auto made = MakeRef<PresetList>();
    // The presets are gathered once, here. The count and item functions read this stored list, so
    // an index keeps its meaning for the life of the handle.
    made->presets = kce::ListPresets();
    *list = GiveOut<KCEPresetList>(std::move(made));
    return kKCNoError;
  });
}

KCResult KCPresetListCount(KCEPresetList list, uint32_t* count) {
  const auto* object = Object<const PresetList>(list);
  if (!object || !count) return kKCErrParameter;
  *count = static_cast<uint32_t>(object->presets.size());
  return kKCNoError;
}

KCResult KCPresetListItemFile(KCEPresetList list, uint32_t index, KCEString* file) {
  return Run([&]() -> KCResult {
    const kce::Preset* preset = PresetAt(list, index);
    if (!preset || !file) return kKCErrParameter;
    *file = NewString(preset->file);
    return kKCNoError;
  });
}

KCResult color_interface::KCPresetListItemFileAndNameU(KCEPresetList list, uint32_t index,
                                                       KCEString* file, KCEString* name) {
  return Run([&]() -> KCResult {
    const kce::Preset* preset = PresetAt(list, index);
    if (!preset) return kKCErrParameter;
    // Either output may be null here, whereas KCPresetListItemFile insists on its one output.
    if (file) *file = NewString(preset->file);
    if (name) *name = NewString(preset->name);
    return kKCNoError;
  });
}

KCResult KCPresetFileToName(KCEString file, KCEString* name) {
  return Run([&]() -> KCResult {
    if (!Object<const EngineString>(file) || !name) return kKCErrParameter;
    const String path = Utf8Of(file);
    // Only a view into `path`, which therefore has to live until NewString has converted the text.
    // A path "/sets/Web.ColorSettings" shrinks to "Web.ColorSettings" and then to "Web".
    std::string_view base(path);
    base.remove_prefix(base.find_last_of('/') + 1);  // npos + 1 is 0
    // Strictly longer, so a file called just ".colorsettings" keeps its name instead of ending up
    // empty.
    if (base.size() > kPresetExtension.size()) {
      const auto ending = base.substr(base.size() - kPresetExtension.size());
      // Setting bit 0x20 turns ASCII capitals into small letters, 'C' (0x43) into 'c' (0x63), and
      // leaves the dot (0x2E) alone because it has that bit already.
      const bool matches = std::equal(ending.begin(), ending.end(), kPresetExtension.begin(),
                                      [](char a, char b) { return (a | 0x20) == b; });
      if (matches) base.remove_suffix(kPresetExtension.size());
    }
    *name = NewString(base);
    return kKCNoError;
  });
}

KCResult KCUnReferencePresetList(KCEPresetList list) {
  return Run([&] { return UnReference<PresetList>(list); });
}

KCResult KCMakeSettings(KCESettings* settings, uint32_t reserved) {
  return Run([&]() -> KCResult {
    if (!settings || reserved != 0) return kKCErrParameter;
    *settings = GiveOut<KCESettings>(MakeRef<SettingsObject>());
    return kKCNoError;
  });
}

KCResult KCLoadSettings(KCESettings settings, const char* file) {
  return Run([&]() -> KCResult { return file ? Load(settings, file) : KCResult{kKCErrParameter}; });
}

KCResult color_interface::KCLoadSettingsU(KCESettings settings, const uint16_t* file) {
  return Run([&]() -> KCResult {
    if (!file) return kKCErrParameter;
    U16String units;
    // Reads up to the ending 0, which the caller must supply. The units go over one by one because
    // uint16_t and char16_t are distinct types.
    for (const uint16_t* unit = file; *unit; ++unit) units += char16_t{*unit};
    return Load(settings, Utf16ToUtf8(units));
  });
}

KCResult KCGetSettingsProfile(KCESettings settings, uint32_t key, KCEProfile* profile) {
  return Run([&]() -> KCResult {
    const SettingsObject* object = SettingsOf(settings);
    if (!object || !profile) return kKCErrParameter;
    Ref<const kce::Profile> value = object->settings.GetProfile(kce::SettingKey{key});
    // A separate code tells a setting without a profile from a wrong argument; `*profile` stays
    // unwritten in both cases.
    if (!value) return kKCErrNoValue;
    *profile = GiveOut<KCEProfile>(std::move(value));
    return kKCNoError;
  });
}

KCResult KCGetSettingsString(KCESettings settings, uint32_t key, KCEString* value) {
  return Run([&]() -> KCResult {
    const SettingsObject* object = SettingsOf(settings);
    if (!object || !value) return kKCErrParameter;
    const auto text = object->settings.GetString(kce::SettingKey{key});
    // Tests whether there is a value, not its length, so a setting that holds empty text still
    // succeeds with an empty string.
    if (!text) return kKCErrNoValue;
    *value = NewString(*text);
    return kKCNoError;
  });
}

// Hands back a plain number, so there is nothing to release, unlike the handles from the profile
// and string getters.
KCResult KCGetSettingsUnsigned32(KCESettings settings, uint32_t key, uint32_t* value) {
  const SettingsObject* object = SettingsOf(settings);
  if (!object || !value) return kKCErrParameter;
  const auto number = object->settings.GetUnsigned(kce::SettingKey{key});
  if (!number) return kKCErrNoValue;
  *value = *number;
  return kKCNoError;
}

KCResult KCUnReferenceSettings(KCESettings settings) {
  return Run([&] { return UnReference<SettingsObject>(settings); });
}
