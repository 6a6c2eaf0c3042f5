// Colour settings: working spaces and switches under four-character keys, and their presets.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "color/profile.h"

namespace zolf::kce {

enum class SettingKey : uint32_t {
  kEngine = FourCharCode("eCMS"),
  kModule = FourCharCode("eCMM"),
  kBlackPointCompensation = FourCharCode("kpc "),
  kUseOutputIntents = FourCharCode("uoi "),
  kWorkingGray = FourCharCode("wGry"),
  kWorkingRgb = FourCharCode("wRGB"),
  kWorkingCmyk = FourCharCode("wCMY"),
};

// A key holds one value: a number (a switch or a profile code), a text (a profile description)
// or a profile. A getter of another kind, or of a key that was never set, answers nothing.
class Settings {
 public:
  void SetUnsigned(SettingKey key, uint32_t value);
  void SetString(SettingKey key, std::string_view value);
  void SetProfile(SettingKey key, Ref<const Profile> value);

  std::optional<uint32_t> GetUnsigned(SettingKey key) const;
  std::optional<String> GetString(SettingKey key) const;
  Ref<const Profile> GetProfile(SettingKey key) const;

  // Sets the keys that a preset file names; false, and no change, when it cannot be read. Each
  // line is four characters of a key, "=", and a decimal number or a text.
  bool Load(std::string_view file);

 private:
  using Value = std::variant<uint32_t, String, Ref<const Profile>>;

  void Set(SettingKey key, Value value);
  template <typename T>
  const T* Find(SettingKey key) const;

  Vector<std::pair<SettingKey, Value>> values_;
};

struct Preset {
  String name;  // the file's name without its extension
  String file;
};

// The *.colorsettings files of the profile folders.
Vector<Preset> ListPresets();

}  // namespace zolf::kce
