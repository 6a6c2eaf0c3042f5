// Finding profiles by description or code, among the host's files and the built-in ones. The
// host's are the *.icc and *.icm files in the thread's profile folders, read on first need.
#pragma once

#include <optional>
#include <string_view>

#include "color/profile.h"

namespace zolf::kce {

// Codes of the built-in profiles.
inline constexpr uint32_t kCodeDisplay = FourCharCode("mRGB");
inline constexpr uint32_t kCodeSrgb = FourCharCode("sRGB");
inline constexpr uint32_t kCodeSrgbGray = FourCharCode("sGry");
inline constexpr uint32_t kCodePress = FourCharCode("CMYK");
inline constexpr uint32_t kCodeLab = FourCharCode("Lab ");

// The press condition that CMYK colours are taken to mean when nothing says otherwise.
inline constexpr std::string_view kDefaultPressCondition = "U.S. Web Coated (SWOP) v2";

// Null for an unknown code.
Ref<const Profile> ProfileFromCode(uint32_t code);
// The host's profiles come first. The built-in press profile stands in for
// kDefaultPressCondition when the host has none. Null when nothing has the description.
Ref<const Profile> ProfileFromDescription(std::string_view description);
Ref<const Profile> DisplayProfile();
Ref<const Profile> DefaultCmykProfile();

// The descriptions of all known profiles, or of those of one space.
Vector<String> ListProfiles(std::optional<ProfileSpace> space = std::nullopt);

}  // namespace zolf::kce
