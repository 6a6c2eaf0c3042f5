// Profiles and profile lists of the colour interface, and the engine's own facts.

#include <algorithm>
#include <cstring>

#include "color/catalog.h"
#include "color/engine_options.h"
#include "color_conversion/handles.h"
#include "color_conversion/table_only_entries.h"

using namespace zolf;
using namespace zolf::color_interface;

namespace {

// The codes whose profiles profile lists can name.
constexpr uint32_t kBuiltInCodes[] = {kce::kCodeSrgb, kce::kCodeSrgbGray, kce::kCodePress,
                                      kce::kCodeLab};

// MakeCalibrated copies field by field between the two structures. If one of them grows alone, the
// build stops here instead of the new field being silently left out.
static_assert(sizeof(KCCalibrationRec) == sizeof(kce::Calibration));

const kce::Profile* ProfileOf(KCEProfile profile) { return Object<const kce::Profile>(profile); }

// Writes `*out` only when there is a profile; otherwise the caller's own code comes back,
// kKCErrNotFound for lookups and kKCErrBadProfile for data that makes no profile. `out` itself
// must have been checked before.
KCResult GiveProfile(KCEProfile* out, Ref<const kce::Profile> profile, KCResult if_none) {
  if (!profile) return if_none;
  *out = GiveOut<KCEProfile>(std::move(profile));
  return kKCNoError;
}

KCResult MakeCalibrated(kce::ProfileSpace space, KCEProfile* profile,
                        const KCCalibrationRec* record, uint32_t size, const void* reserved) {
  return Run([&]() -> KCResult {
    // A size above the known record is refused because the memcpy below would run past `given`. A
    // size of 0 passes and leaves every default in place.
    if (!profile || !record || reserved || size > sizeof(KCCalibrationRec)) return kKCErrParameter;
    // What an older, shorter record lacks keeps the defaults.
    kce::Calibration calibration;
    KCCalibrationRec given;
    // The defaults must be in `given` before the memcpy, because `size` can end anywhere in the
    // record and the bytes after it are then read back as they stand.
    std::copy_n(calibration.white_point.begin(), 3, given.whitePoint);
    std::copy_n(calibration.black_point.begin(), 3, given.blackPoint);
    std::copy_n(calibration.gamma.begin(), 3, given.gamma);
    std::copy_n(calibration.matrix.begin(), 9, given.matrix);
    std::copy_n(calibration.range.begin(), 4, given.range);
    std::memcpy(&given, record, size);
    std::copy_n(given.whitePoint, 3, calibration.white_point.begin());
    std::copy_n(given.blackPoint, 3, calibration.black_point.begin());
    std::copy_n(given.gamma, 3, calibration.gamma.begin());
    std::copy_n(given.matrix, 9, calibration.matrix.begin());
    std::copy_n(given.range, 4, calibration.range.begin());
    // Gray reads only the first gamma and Lab none: what a record leaves there is not its own.
    if (space == kce::ProfileSpace::kGray) {
      // Records that differ only in the unused entries thus give equal calibrations: gamma (1.8,
      // 7, 9) becomes (1.8, 1.8, 1.8).
      calibration.gamma[1] = calibration.gamma[2] = calibration.gamma[0];
    } else if (space == kce::ProfileSpace::kLab) {
      // Back to the default gamma, whatever the record held, for the same reason.
      calibration.gamma = kce::Calibration{}.gamma;
    }
    return GiveProfile(profile, kce::Profile::FromCalibration(space, calibration),
                       kKCErrBadProfile);
  });
}

}  // namespace

// With a count of one, 0 is the only index that KCEngineInfo accepts.
KCResult KCEngineCount(uint32_t* count) {
  if (!count) return kKCErrParameter;
  *count = 1;
  return kKCNoError;
}

KCResult KCEngineInfo(uint32_t index, KCEString* name, KCEString* version, uint32_t* code) {
  return Run([&]() -> KCResult {
    if (index != 0) return kKCErrParameter;
    // Each of the three outputs may be null when it is not wanted. The strings are new handles
    // that the caller gives back with KCUnReferenceString.
    if (name) *name = NewString("KCE");
    if (version) *version = NewString(kce::EngineVersion());
    if (code) *code = kKCEngineCode;
    return kKCNoError;
  });
}

// Selects nothing, as there is one engine: it only confirms that both numbers are either 0 or this
// engine's code, and refuses other values.
KCResult KCSetEngine(uint32_t code, uint32_t module) {
  const auto is_ours = [](uint32_t value) { return value == 0 || value == kKCEngineCode; };
  return is_ours(code) && is_ours(module) ? KCResult{kKCNoError} : KCResult{kKCErrParameter};
}

KCResult KCMakeProfileList(KCEProfileList* list, uint32_t space) {
  return Run([&]() -> KCResult {
    if (!list) return kKCErrParameter;
    std::optional<kce::ProfileSpace> family;
    // kKCSpaceAny leaves the family empty, which asks ListProfiles for no particular space; other
    // numbers are cast straight to the enum.
    if (space != kKCSpaceAny) family = static_cast<kce::ProfileSpace>(space);
    auto made = MakeRef<ProfileList>();
    made->descriptions = kce::ListProfiles(family);
    for (const String& description : made->descriptions) {
      // The list holds descriptions only, so a built-in profile is recognised by comparing its
      // description with those of the known codes.
      const auto* code =
          std::find_if(std::begin(kBuiltInCodes), std::end(kBuiltInCodes), [&](uint32_t built_in) {
            // The result is used without a null test, so a code added to kBuiltInCodes must be one
            // that ProfileFromCode can resolve.
            return kce::ProfileFromCode(built_in)->description() == description;
          });
      // One push for each description, 0 standing for no built-in code, keeps the two vectors in
      // step so that one index serves both.
      made->codes.push_back(code == std::end(kBuiltInCodes) ? 0 : *code);
    }
    *list = GiveOut<KCEProfileList>(std::move(made));
    return kKCNoError;
  });
}

KCResult KCProfileListCount(KCEProfileList list, uint32_t* count) {
  const auto* object = Object<const ProfileList>(list);
  if (!object || !count) return kKCErrParameter;
  *count = static_cast<uint32_t>(object->descriptions.size());
  return kKCNoError;
}

KCResult KCProfileListItemDescription(KCEProfileList list, uint32_t index, KCEString* description) {
  return Run([&]() -> KCResult {
    const auto* object = Object<const ProfileList>(list);
    if (!object || !description || index >= object->descriptions.size()) return kKCErrParameter;
    *description = NewString(object->descriptions[index]);
    return kKCNoError;
  });
}

// A code of 0 with kKCNoError is a normal answer: the profile is listed but has no built-in code,
// and is reached through its description and KCProfileFromDescription.
KCResult KCProfileListItemCode(KCEProfileList list, uint32_t index, uint32_t* code) {
  const auto* object = Object<const ProfileList>(list);
  if (!object || !code || index >= object->codes.size()) return kKCErrParameter;
  *code = object->codes[index];
  return kKCNoError;
}

KCResult KCUnReferenceProfileList(KCEProfileList list) {
  return Run([&] { return UnReference<ProfileList>(list); });
}

KCResult KCProfileDescription(KCEProfile profile, KCEString* description) {
  return Run([&]() -> KCResult {
    const kce::Profile* object = ProfileOf(profile);
    if (!object || !description) return kKCErrParameter;
    *description = NewString(object->description());
    return kKCNoError;
  });
}

KCResult KCProfileFromDescription(KCEProfile* profile, KCEString description) {
  return Run([&]() -> KCResult {
    // The handle is tested here because Utf8Of gives empty text for a foreign one, which would
    // then look like a failed search instead of a wrong argument.
    if (!profile || !Object<const EngineString>(description)) return kKCErrParameter;
    return GiveProfile(profile, kce::ProfileFromDescription(Utf8Of(description)), kKCErrNotFound);
  });
}

KCResult KCProfileFromCode(KCEProfile* profile, uint32_t code) {
  return Run([&]() -> KCResult {
    if (!profile) return kKCErrParameter;
    return GiveProfile(profile, kce::ProfileFromCode(code), kKCErrNotFound);
  });
}

// The second argument is unused, so the answer depends on DisplayProfile alone.
KCResult KCMonitorProfile(KCEProfile* profile, const void*) {
  return Run([&]() -> KCResult {
    if (!profile) return kKCErrParameter;
    return GiveProfile(profile, kce::DisplayProfile(), kKCErrNotFound);
  });
}

// Drops its second argument as well, so both entries give the same profile.
KCResult color_interface::KCMonitorProfileN(KCEProfile* profile, const uint16_t*) {
  return KCMonitorProfile(profile, nullptr);
}

KCResult KCMakeBufferProfile(KCEProfile* profile, const void* data, uint32_t size) {
  return Run([&]() -> KCResult {
    // Null data is accepted with size 0 only. Such an empty buffer goes on to FromData, and if
    // that makes no profile the result is kKCErrBadProfile, not kKCErrParameter.
    if (!profile || (!data && size != 0)) return kKCErrParameter;
    return GiveProfile(profile, kce::Profile::FromData({static_cast<const uint8_t*>(data), size}),
                       kKCErrBadProfile);
  });
}

// This and the next two makers differ only in the space they pass, which decides in MakeCalibrated
// how much of the record's gamma counts.
KCResult KCMakeCalRGB(KCEProfile* profile, const KCCalibrationRec* record, uint32_t size,
                      const void* reserved) {
  return MakeCalibrated(kce::ProfileSpace::kRgb, profile, record, size, reserved);
}

KCResult KCMakeCalGray(KCEProfile* profile, const KCCalibrationRec* record, uint32_t size,
                       const void* reserved) {
  return MakeCalibrated(kce::ProfileSpace::kGray, profile, record, size, reserved);
}

KCResult KCMakeCalLab(KCEProfile* profile, const KCCalibrationRec* record, uint32_t size,
                      const void* reserved) {
  return MakeCalibrated(kce::ProfileSpace::kLab, profile, record, size, reserved);
}

// The number is that of kce::ProfileSpace, the same numbering that KCMakeProfileList takes as its
// filter.
KCResult KCProfileColorSpace(KCEProfile profile, uint32_t* space) {
  const kce::Profile* object = ProfileOf(profile);
  if (!object || !space) return kKCErrParameter;
  *space = static_cast<uint32_t>(object->space());
  return kKCNoError;
}

// Gives the byte count that the buffer for KCProfileData needs, so it is called first.
KCResult KCProfileSize(KCEProfile profile, uint32_t* size) {
  return Run([&]() -> KCResult {
    const kce::Profile* object = ProfileOf(profile);
    if (!object || !size) return kKCErrParameter;
    *size = static_cast<uint32_t>(object->Data().size());
    return kKCNoError;
  });
}

KCResult KCProfileData(KCEProfile profile, void* data) {
  return Run([&]() -> KCResult {
    const kce::Profile* object = ProfileOf(profile);
    if (!object || !data) return kKCErrParameter;
    const ByteSpan icc = object->Data();
    // Copies the whole profile with no size to check against: the caller must provide at least as
    // many bytes as KCProfileSize reports.
    std::copy(icc.begin(), icc.end(), static_cast<uint8_t*>(data));
    return kKCNoError;
  });
}

KCResult KCUnReferenceProfile(KCEProfile profile) {
  return Run([&] { return UnReference<kce::Profile>(profile); });
}

// Matches is asked first; the ICC bytes are fetched and compared only when it says no and the two
// spaces are equal.
KCResult KCProfilesMatch(KCEProfile a, KCEProfile b, KSBool* match) {
  uint32_t value = 0;
  const KCResult result = Run([&]() -> KCResult {
    const kce::Profile* first = ProfileOf(a);
    const kce::Profile* second = ProfileOf(b);
    if (!first || !second) return kKCErrParameter;
    // A profile made from the ICC data of another describes the same colours.
    const bool same =
        first->Matches(*second) ||
        (first->space() == second->space() && std::ranges::equal(first->Data(), second->Data()));
    value = same ? 1 : 0;
    return kKCNoError;
  });
  // Runs after a failure too, when `value` is still 0, so a bad handle leaves `*match` false
  // beside the error code. A null `match` is simply skipped.
  if (match) *match = value == 1;
  return result;
}
