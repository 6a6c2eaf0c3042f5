/*
 * Keeps settings as a short list of key and value pairs and fills it from preset files. The typed
 * setters go through Set and the getters through Find, which also checks the type held. Load cuts
 * a file into lines for ReadPresetLine, which calls the same setters, so a preset overrides the
 * keys it names and leaves the others alone.
 */
#include "color/settings.h"

#include <charconv>

#include "color/host_files.h"
#include "io/plain_files.h"
#include "runtime/limits.h"

namespace zolf::kce {
namespace {

constexpr std::string_view kPresetExtension = ".colorsettings";
constexpr size_t kKeyLength = 4;

void ReadPresetLine(std::string_view line, Settings& settings) {
  // The first "=" must be the fifth character. Empty and malformed lines are skipped here, before
  // the four characters are read.
  if (line.find('=') != kKeyLength) return;
  const auto key = static_cast<SettingKey>(FourCharCode({line[0], line[1], line[2], line[3], 0}));
  const std::string_view text = line.substr(kKeyLength + 1);
  uint32_t number;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The number has to fill the whole text: "12" is stored as a number, but "12a", "-1" and a value
  // beyond 32 bits as text.
  if (error == std::errc() && end == text.data() + text.size()) {
    settings.SetUnsigned(key, number);
  } else {
    settings.SetString(key, text);
  }
}

}  // namespace

void Settings::Set(SettingKey key, Value value) {
  std::erase_if(values_, [key](const auto& entry) { return entry.first == key; });
  values_.emplace_back(key, std::move(value));
}

template <typename T>
const T* Settings::Find(SettingKey key) const {
  for (const auto& entry : values_) {
    // Set leaves one entry per key, so the first hit decides.
    if (entry.first == key) return std::get_if<T>(&entry.second);
  }
  return nullptr;
}

void Settings::SetUnsigned(SettingKey key, uint32_t value) { Set(key, value); }

void Settings::SetString(SettingKey key, std::string_view value) { Set(key, String(value)); }

void Settings::SetProfile(SettingKey key, Ref<const Profile> value) { Set(key, std::move(value)); }

std::optional<uint32_t> Settings::GetUnsigned(SettingKey key) const {
  const auto* value = Find<uint32_t>(key);
  return value ? std::optional(*value) : std::nullopt;
}

std::optional<String> Settings::GetString(SettingKey key) const {
  const auto* value = Find<String>(key);
  return value ? std::optional(*value) : std::nullopt;
}

Ref<const Profile> Settings::GetProfile(SettingKey key) const {
  const auto* value = Find<Ref<const Profile>>(key);
  return value ? *value : nullptr;
}

bool Settings::Load(std::string_view file) {
  const std::optional<Bytes> data = ReadPlainFile(String(file), limits::kColorFileBytes);
  if (!data) return false;
  for (std::string_view rest = AsChars(*data); !rest.empty();) {
    const std::string_view line = rest.substr(0, rest.find_first_of("\r\n"));
    ReadPresetLine(line, *this);
    // The last line may have no end character, hence the minimum. "\r\n" yields an extra empty
    // line, which is skipped.
    rest.remove_prefix(std::min(line.size() + 1, rest.size()));
  }
  return true;
}

Vector<Preset> ListPresets() {
  Vector<Preset> presets;
  for (const String& file : ListHostFiles({kPresetExtension})) {
    // Without a slash rfind gives npos, and adding 1 wraps it to 0.
    const size_t start = file.rfind('/') + 1;
    presets.push_back({file.substr(start, file.size() - start - kPresetExtension.size()), file});
  }
  return presets;
}

}  // namespace zolf::kce
