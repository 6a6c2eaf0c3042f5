/*
 * Looks up colour profiles by code or description, and lists them, from the host's files and the
 * built-in set. HostProfiles reads the host's files once to index them, then loads a profile again
 * when Find first needs it. Host entries are searched and listed ahead of the built-in ones, so a
 * host file can take the place of a built-in profile with the same description.
 */
#include "color/catalog.h"

#include <algorithm>

#include "color/host_files.h"
#include "io/plain_files.h"
#include "runtime/limits.h"
#include "runtime/slots.h"

namespace zolf::kce {
namespace {

// kCodeDisplay is left out because it gives the same profile as kCodeSrgb. Each code here needs a
// case in ProfileFromCode, since the loops below use the result without a null check.
constexpr uint32_t kListedCodes[] = {kCodeSrgb, kCodeSrgbGray, kCodePress, kCodeLab};

Ref<const Profile> ReadProfile(const String& file) {
  const std::optional<Bytes> data = ReadPlainFile(file, limits::kColorFileBytes);
  return data ? Profile::FromData(*data) : nullptr;
}

// The index of the host's profiles. Only those that were asked for stay in memory.
class HostProfiles {
 public:
  static constexpr Layer kLayer = Layer::kColor;

  struct Entry {
    String description;
    ProfileSpace space;
    String file;
    // Null until Find first loads it; read and written under mutex_.
    Ref<const Profile> profile;
  };

  HostProfiles() {
    for (const String& file : ListHostFiles({".icc", ".icm"})) {
      if (const auto profile = ReadProfile(file)) {
        entries_.push_back({profile->description(), profile->space(), file, nullptr});
      }
    }
  }

  Ref<const Profile> Find(std::string_view description) {
    const std::lock_guard lock(mutex_);
    for (Entry& entry : entries_) {
      if (entry.description != description) continue;
      if (!entry.profile) entry.profile = ReadProfile(entry.file);
      // The file may have become unreadable since it was indexed; the search then goes on to
      // another entry with the same description.
      if (entry.profile) return entry.profile;
    }
    return nullptr;
  }

  // Needs no lock as long as callers keep to the description, space and file, which do not change
  // after construction.
  const Vector<Entry>& entries() const { return entries_; }

 private:
  std::mutex mutex_;  // a rendering thread shares the slot with the thread that started it
  Vector<Entry> entries_;
};

}  // namespace

Ref<const Profile> ProfileFromCode(uint32_t code) {
  switch (code) {
    case kCodeDisplay:
    case kCodeSrgb:
      return Profile::Srgb();
    case kCodeSrgbGray:
      return Profile::SrgbGray();
    case kCodePress:
      return Profile::Press();
    case kCodeLab:
      return Profile::FromCalibration(ProfileSpace::kLab, {.range{-128, 127, -128, 127}});
    default:
      return nullptr;
  }
}

Ref<const Profile> ProfileFromDescription(std::string_view description) {
  if (auto profile = ThreadSlot<HostProfiles>().Find(description)) return profile;
  if (description == kDefaultPressCondition) return Profile::Press();
  for (const uint32_t code : kListedCodes) {
    if (auto profile = ProfileFromCode(code); profile->description() == description) return profile;
  }
  return nullptr;
}

Ref<const Profile> DisplayProfile() { return Profile::Srgb(); }

Ref<const Profile> DefaultCmykProfile() {
  auto profile = ProfileFromDescription(kDefaultPressCondition);
  // A host file can bear this description and yet be of another space, so the space is checked
  // before it is used for CMYK.
  return profile->space() == ProfileSpace::kCmyk ? profile : Profile::Press();
}

Vector<String> ListProfiles(std::optional<ProfileSpace> space) {
  Vector<String> descriptions;
  const auto add = [&](const String& description, ProfileSpace its_space) {
    if (space && space != its_space) return;
    // Each description appears once, since a lookup by description could not tell two profiles
    // apart.
    if (std::count(descriptions.begin(), descriptions.end(), description) == 0) {
      descriptions.push_back(description);
    }
  };
  for (const auto& entry : ThreadSlot<HostProfiles>().entries())
    add(entry.description, entry.space);
  for (const uint32_t code : kListedCodes) {
    const auto profile = ProfileFromCode(code);
    add(profile->description(), profile->space());
  }
  return descriptions;
}

}  // namespace zolf::kce
