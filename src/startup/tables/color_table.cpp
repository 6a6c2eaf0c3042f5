// The "KestColorHFT" and "KestColorPrivateHFT" tables.

#include "color_conversion/conversion_entries.h"
#include "color_conversion/kc_swatch_books.h"
#include "color_conversion/output_intent.h"
#include "color_conversion/table_only_entries.h"
#include "color_conversion/working_spaces.h"
#include "startup/tables/built_in_table.h"
#include "zolf/color.h"

namespace zolf::startup {
namespace {

// The private table's own functions answer codes but let the layers below raise, as exports do.
KCResult SetWorkingSpaceByName(int32_t family, const char* name) {
  return Guard([&] { return color_interface::SetWorkingSpaceByName(family, name); });
}

KCResult LoadColorSettingsFile(const char* name) {
  return Guard([&] { return color_interface::LoadColorSettingsFile(name); });
}

}  // namespace

TableEntries ColorEntries() {
  static const TableEntry entries[] = {
      Direct(1, KCEngineCount),
      Direct(2, KCEngineInfo),
      Direct(3, KCSetEngine),
      Direct(4, KCMakeProfileList),
      Direct(5, KCProfileListCount),
      Direct(6, KCProfileListItemDescription),
      Direct(7, KCProfileListItemCode),
      Direct(8, KCUnReferenceProfileList),
      Direct(9, KCMakePresetList),
      Direct(10, KCPresetListCount),
      Direct(11, KCPresetListItemFile),
      // KCPresetFileToName is exported alone: its place is left unfilled.
      Direct(13, KCUnReferencePresetList),
      Direct(14, KCGetSettingsProfile),
      Direct(15, KCMakeSettings),
      Direct(16, KCLoadSettings),
      Direct(17, KCGetSettingsString),
      Direct(18, KCGetSettingsUnsigned32),
      Direct(19, KCUnReferenceSettings),
      Direct(20, KCProfileDescription),
      Direct(21, KCProfileFromDescription),
      Direct(22, KCProfileFromCode),
      Direct(23, KCMonitorProfile),
      Direct(24, KCMakeBufferProfile),
      Direct(25, KCMakeCalRGB),
      Direct(26, KCMakeCalGray),
      Direct(27, KCMakeCalLab),
      Direct(28, KCProfileColorSpace),
      Direct(29, KCProfileSize),
      Direct(30, KCProfileData),
      Direct(31, KCUnReferenceProfile),
      Direct(32, KCMakeColorTransform),
      Direct(33, KCApplyTransform),
      Direct(34, KCUnReferenceTransform),
      Direct(35, KCMakeString),
      Direct(36, KCStringASCII),
      Direct(37, KCStringLocalized),
      Direct(38, KCStringUnicode),
      Direct(39, KCUnReferenceString),
      Direct(40, KCGetWorkingSpaceProfile),
      Direct(41, KCProfilesMatch),
      Internal<color_conversion::ConvertPageV1>(42),
      Internal<color_conversion::ConvertPage>(43),
      Internal<color_conversion::EmbedOutputIntent>(44),
      Internal<color_conversion::ConvertWithProfile>(45),
      Internal<color_interface::MakeSwatchBookDB>(46),
      Internal<color_interface::SwatchBookDBCount>(47),
      Internal<color_interface::SwatchBookDBItemTitle>(48),
      Internal<color_interface::SwatchBookDBItemDescription>(49),
      Internal<color_interface::DisposeSwatchBookDB>(50),
      Internal<color_interface::SwatchBookDBOpenItem>(51),
      Internal<color_interface::OpenSwatchBook>(52),
      Internal<color_interface::DisposeSwatchBook>(53),
      Internal<color_interface::SwatchBookCount>(54),
      Internal<color_interface::SwatchBookColorSpace>(55),
      Internal<color_interface::SwatchBookIsProcess>(56),
      Internal<color_interface::SwatchBookItemName>(57),
      Internal<color_interface::SwatchBookItemColor>(58),
      Direct(59, color_interface::KCPresetListItemFileAndNameU),
      Direct(60, color_interface::KCLoadSettingsU),
      Direct(61, color_interface::KCMonitorProfileN),
      Internal<color_conversion::ConvertWithParams>(62),
      Direct(63, color_interface::KCGetBlackPointCompensationOption),
      Direct(64, color_interface::KCSetBlackPointCompensationOption),
  };
  return entries;
}

TableEntries ColorPrivateEntries() {
  static const TableEntry entries[] = {
      Direct(1, SetWorkingSpaceByName), Direct(2, LoadColorSettingsFile),
      Direct(3, KCMakeBufferProfile),   Direct(4, KCProfileColorSpace),
      Direct(5, KCUnReferenceProfile),  Direct(6, KCProfileFromCode),
      Direct(7, KCProfilesMatch),       Direct(8, KCProfileSize),
      Direct(9, KCProfileData),
  };
  return entries;
}

}  // namespace zolf::startup
