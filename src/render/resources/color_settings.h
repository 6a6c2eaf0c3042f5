// The colour spaces that the thread's preferences and a document's output intent come to.
#pragma once

#include <string_view>

#include "color/profile.h"
#include "cos/objects/views.h"
#include "graphics/model/color_space.h"
#include "zolf/document.h"

namespace zolf {

// `family` is gray, RGB or CMYK. It is the same object until the preferences change.
const Ref<const vexel::ColorSpace>& WorkingSpace(vexel::ColorFamily family);
// The device space of the family, which is always the same object.
const Ref<const vexel::ColorSpace>& PlainDeviceSpace(vexel::ColorFamily family);
// The display's calibration, or else the colour engine's display profile.
Ref<const vexel::ColorSpace> CalColorNewProfileColorSpace();

// The slot of the per-user cache that keeps the ICC data of the display profile that thumbnails
// last met.
inline constexpr size_t kDisplayProfileSlot = 1;
// Puts the profile's ICC data into kDisplayProfileSlot and saves the cache, unless the slot holds
// that data already. Nothing happens for a null profile.
void CalColorStoreDisplayProfile(Ref<const kce::Profile> profile);
// Thumbnail set-up: the display profile that the colour engine gives is stored as above, unless
// the preferences' calibration stands for it.
void StoreEngineDisplayProfile();

// Names the display's profile in the description of a working space.
inline constexpr std::string_view kMonitorPrefix = "Monitor RGB - ";

// Applies the colour-settings preset of that name, a *.colorsettings file of the colour profile
// folders: the working spaces, black-point compensation and use of output intents that it sets. A
// working space whose profile cannot be had, or is of another family, returns to its default.
// False, and nothing changes, when no preset has the name or its file cannot be read.
bool LoadColorSettingsPreset(std::string_view name);
// The file of the preset that the thread applied last; empty when none.
const String& LastColorSettingsPreset();
// Chooses the working space of gray, RGB or CMYK by a profile's description. One that begins with
// kMonitorPrefix names the display's profile; one that no profile of the family has, the default.
// Nothing changes when it is the description that the family has.
void SetWorkingSpaceByName(vexel::ColorFamily family, std::string_view name);
// The description of the working space's profile; the display's has kMonitorPrefix when asked.
String WorkingSpaceDescription(vexel::ColorFamily family, bool with_monitor_prefix);

// The space of an ICC profile stream; null when the colour engine cannot use the data.
Ref<const vexel::ColorSpace> AcquireProfileSpace(PDDoc doc, CosStream profile);
// Of the document's first output intent (ISO 32000-1, 14.11.5); null when it has none that is
// usable, or the preferences ignore it and no claim of conformance demands it.
Ref<const vexel::ColorSpace> OutputIntentSpace(PDDoc doc);

}  // namespace zolf
