// The "PDAlternatesPrivate" table.

#include "cos/objects/handle.h"
#include "document/preferences.h"
#include "dynamic_view/html/image_files.h"
#include "fonts/web_font.h"
#include "startup/tables/built_in_table.h"
#include "zolf/alternates.h"

namespace zolf::startup {
namespace {

CosObj ReturnNullObject() { return kCosNullObj; }

}  // namespace

TableEntries AlternatesPrivateEntries() {
  static const TableEntry entries[] = {
      Direct(1, PDDocHasAlternates),
      Direct(2, PDDocGetNumAlternates),
      Direct(3, PDDocGetAlternate),
      Direct(4, PDDocFindAlternateByName),
      Direct(5, PDDocCreateHTMLAlternateFromFile),
      Direct(6, PDDocCreateHTMLAlternateFromFolder),
      Direct(7, PDDocCreateAlternate),
      Direct(8, PDDocNewHTMLAlternateFromFile),
      Direct(9, PDDocNewHTMLAlternateFromFolder),
      Direct(10, PDAltOpenResource),
      Direct(11, PDDocFindAlternateForMedia),
      Internal<ReturnNullObject>(12),
      Direct(13, PDMediaFeatureNewInteger),
      Direct(14, PDMediaFeatureNewReal),
      Direct(15, PDMediaFeatureNewBoolean),
      Direct(16, PDMediaFeatureNewName),
      Direct(17, PDMediaFeatureAtomFromString),
      Direct(18, PDMediaFeatureAtomGetString),
      Direct(19, PDAltGetSubtype),
      Direct(20, PDAltHasName),
      Direct(21, PDAltGetMainFile),
      Direct(22, PDAltSetMainFile),
      Direct(23, PDAltAddResource),
      Direct(24, PDAltAddResourceFromFile),
      Direct(25, PDAltRemoveResource),
      Direct(26, PDAltAddMediaQuery),
      Direct(27, PDAltGetNumMediaQueries),
      Direct(28, PDAltGetMediaQuery),
      Direct(29, PDAltRemoveMediaQuery),
      Direct(30, PDMediaQueryAddFeatureSet),
      Direct(31, PDMediaQueryGetFeatureSet),
      Direct(32, PDMediaQueryRemoveFeatureSet),
      Direct(33, PDMediaQueryGetNumFeatureSets),
      Direct(34, PDMediaQuerySetFeature),
      Direct(35, PDMediaQueryEnumFeatures),
      Direct(36, PDAltFromCosObj),
      Direct(37, PDAltGetCosObj),
      Direct(38, PDAltHasSections),
      Direct(39, PDAltGetNumSections),
      Direct(40, PDAltGetSection),
      Direct(41, PDAltFindSectionByName),
      Direct(42, PDAlternateSectionGetName),
      Direct(43, PDAlternateSectionGetResourceName),
      Direct(44, PDAlternateSectionGetStart),
      Direct(45, PDAlternateSectionGetEnd),
      Direct(46, PDDocAddAlternate),
      Internal<ReturnZero>(47),
      Internal<SetPreference<&Preferences::private_flag>>(48),
      Internal<GetPreference<&Preferences::private_flag>>(49),
      Internal<ReturnNullObject>(50),
      Internal<DoNothing>(51),
      Internal<PDFontAcquireOpenTypeStream>(52),
      Internal<dynamic_view::PDAlternatesContentToImageFile>(53),
      Internal<ReturnZero>(54),
      Internal<dynamic_view::PDAlternatesContentToImageFileEx>(55),
  };
  return entries;
}

}  // namespace zolf::startup
