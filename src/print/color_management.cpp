/*
 * Turns a print job's colour choices into conversion options, a destination space and two
 * PostScript settings. SetUpColorManagement picks one of four cases, gets the destination from
 * MakeOutputSpace, and then lets SetDefaultSpace say which profiles stand for device colours.
 * SetUpColorManagementByName first reduces the printer and source names to flags. The policy words
 * are read, changed in one field and stored again, so settings for different families add up in
 * the same dictionary.
 */
#include "print/color_management.h"

#include "color/catalog.h"
#include "document/output_intent.h"
#include "graphics/print/print_color.h"
#include "graphics/print/print_values.h"
#include "print/print_interface.h"
#include "render/resources/color_settings.h"

namespace zolf::print {

using namespace vexel;

namespace {

constexpr uint32_t kPolicyMark = 0x10000000;

void SetProcessPolicies(ConversionOptionsDict& options, uint32_t policy) {
  for (const ColorFamily family : {ColorFamily::kGray, ColorFamily::kRgb, ColorFamily::kCmyk}) {
    SetFamilyConversionPolicy(options, family, policy);
  }
}

Ref<const ColorSpace> SpaceOfProfile(std::string_view description) {
  return ColorSpace::Calibrated(kce::ProfileFromDescription(description));
}

}  // namespace

void SetDefaultSpace(ConversionOptionsDict& options, const Ref<const ColorSpace>& space) {
  // Only a space with a profile can stand for a family's device colours.
  if (!space || !space->profile()) return;
  switch (space->family()) {
    case ColorFamily::kGray:
      return options.Set(ConversionKey::kDefaultGrayProfile, space);
    case ColorFamily::kRgb:
      return options.Set(ConversionKey::kDefaultRgbProfile, space);
    case ColorFamily::kCmyk:
      return options.Set(ConversionKey::kDefaultCmykProfile, space);
    case ColorFamily::kLab:
      return options.Set(ConversionKey::kDefaultLabProfile, space);
    default:
      return;
  }
}

Ref<const ColorSpace> MakeOutputSpace(std::optional<std::string_view> profile,
                                      std::string_view name) {
  // A profile that is given decides alone: if its description finds nothing, the name is not
  // tried.
  if (profile) return SpaceOfProfile(*profile);
  if (Ref<const ColorSpace> named = SpaceOfProfile(name)) return named;
  // The printer's and the source's management print for the press of the working space; a name
  // that no profile has chooses nothing.
  if (name != kPDPrintPrinterColorManagement && name != kPDPrintSameAsSource) return nullptr;
  const Ref<const ColorSpace>& cmyk = WorkingSpace(ColorFamily::kCmyk);
  return cmyk && cmyk->profile() ? cmyk : nullptr;
}

void SetFamilyProfilePolicy(ConversionOptionsDict& options, ColorFamily family, bool set) {
  const auto index = static_cast<uint32_t>(family);
  // Each family has a four-bit field at four times its index, and only indexes 0 to 3 have one.
  if (index >= 4) return;
  uint32_t word = options.GetNumber(ConversionKey::kProfilePolicy).value_or(0);
  // A word whose top four bits are zero is started afresh: 0 becomes 0x10000000 with no family
  // set, and any other value becomes 0x10002222 with all four set.
  if ((word >> 28) == 0) word = word == 0 ? kPolicyMark : kPolicyMark + 0x2222;
  word &= ~(0xFu << (4 * index));
  // With index 2, 0x10000000 becomes 0x10000200 when set, and 0x10002222 becomes 0x10002022 when
  // not.
  if (set) word |= 2u << (4 * index);
  options.Set(ConversionKey::kProfilePolicy, word);
}

void SetFamilyConversionPolicy(ConversionOptionsDict& options, ColorFamily family,
                               uint32_t policy) {
  const auto index = static_cast<uint32_t>(family);
  if (index >= 4) return;
  uint32_t word = options.GetNumber(ConversionKey::kDicProfilePolicy).value_or(0);
  // Only this family's field changes: 0x0111 with index 1 and policy 2 becomes 0x0121.
  word = (word & ~(0xFu << (4 * index))) | ((policy & 0xF) << (4 * index));
  options.Set(ConversionKey::kDicProfilePolicy, word);
}

void SetInkColorSpaces(ConversionOptionsDict& options, Vector<Ref<const ColorSpace>> spaces) {
  options.Set(ConversionKey::kInkList, std::move(spaces));
}

void SetUpColorManagement(PrintInterface& iface, std::string_view name,
                          std::optional<std::string_view> profile, bool option_a, bool option_b,
                          bool separations, bool printer, bool same_as_source,
                          std::string_view level, PDDoc doc) {
  // The two switches of a custom profile choose among its renderings, which the colour engine's
  // profiles do not distinguish.
  (void)option_a;
  (void)option_b;
  ConversionOptionsDict& options = iface.color_options->dict;
  // A profile that is empty or starts with a null character counts as not given. It is reset so
  // that MakeOutputSpace goes by the name instead.
  const bool given = profile && !profile->empty() && profile->front() != '\0';
  if (!given) profile.reset();
  options.Set(ConversionKey::kFastColorTransform, false);

  // Four cases: the printer's management, the source's own colours, either of them with
  // separations, and a profile named for the job.
  Ref<const ColorSpace> destination;
  bool use_dic = false;
  // The printer's case is tested first, so it wins when both flags are set.
  if (!separations && printer) {
    SetProcessPolicies(options, static_cast<uint32_t>(DeviceColorPolicy::kTag));
    if (given) {
      destination = MakeOutputSpace(profile, name);
    } else {
      // The press that the document was made for, when it names a CMYK one.
      Ref<const ColorSpace> intent;
      // An output profile of the document that is not CMYK is passed over, and the name chooses
      // the destination.
      if (PDDocHasDestOutputProfile(doc)) {
        intent = ColorSpace::Calibrated(DocumentOutputProfile(doc));
      }
      destination = intent && intent->family() == ColorFamily::kCmyk
                        ? std::move(intent)
                        : MakeOutputSpace(std::nullopt, name);
    }
    use_dic = true;
    options.Set(ConversionKey::kPromoteDeviceGrayToSeparationBlack, given);
  } else if (!separations && same_as_source) {
    SetProcessPolicies(options, static_cast<uint32_t>(DeviceColorPolicy::kKeep));
    destination = MakeOutputSpace(profile, name);
    use_dic = true;
    options.Set(ConversionKey::kPromoteDeviceGrayToSeparationBlack, given);
  } else if (separations && (printer || same_as_source)) {
    // With separations the destination comes from the name even if a profile is given; that
    // profile only serves as a default space further down.
    destination = MakeOutputSpace(std::nullopt, name);
    if (same_as_source && destination && destination->profile() &&
        destination->family() == ColorFamily::kCmyk) {
      options.Set(ConversionKey::kDefaultCmykProfile, destination);
      SetFamilyProfilePolicy(options, ColorFamily::kCmyk, true);
    }
  } else {
    // Reached when neither flag is set, with or without separations.
    destination = MakeOutputSpace(profile, name);
    options.Set(ConversionKey::kPromoteDeviceGrayToSeparationBlack, true);
  }
  iface.destination = destination;

  // The working spaces stand for device colours, except in the destination's own family.
  const bool open = !destination || given;
  for (const ColorFamily family : {ColorFamily::kRgb, ColorFamily::kCmyk}) {
    if (open || destination->family() != family) SetDefaultSpace(options, WorkingSpace(family));
  }
  if (!given) {
    // Fills the gap that the loop left: with a CMYK destination only the RGB working space was set
    // there, and the destination itself becomes the CMYK default.
    SetDefaultSpace(options, destination);
  } else {
    // Takes the place of the tagging policy that the printer's case without separations set above.
    if (printer) SetProcessPolicies(options, static_cast<uint32_t>(DeviceColorPolicy::kConvert));
    // Comes after the working spaces, so that the given profile has the last word for its own
    // family.
    SetDefaultSpace(options, SpaceOfProfile(*profile));
  }

  ValueDict& postscript = *PrintGetDict(iface.job(), "PostScript");
  PrintPutNumber(postscript, "UseDIC", use_dic ? 1 : 0);
  // Only "Level2" together with UseDIC is renamed; other levels pass through as they are.
  PrintPutString(postscript, "PSLevel", use_dic && level == "Level2" ? "Level2WithDEFG" : level);
}

void SetUpColorManagementByName(PrintInterface& iface, std::string_view name,
                                std::optional<std::string_view> profile, bool option_a,
                                bool option_b, bool separations, std::string_view printer_name,
                                std::string_view same_as_source_name, std::string_view level,
                                PDDoc doc) {
  SetUpColorManagement(iface, name, profile, option_a, option_b, separations, name == printer_name,
                       name == same_as_source_name, level, doc);
}

}  // namespace zolf::print
