// The "PDSRead" table.

#include "startup/tables/built_in_table.h"
#include "structure/attributes.h"
#include "structure/model_tree.h"
#include "structure/user_properties.h"
#include "zolf/structure.h"

namespace zolf::startup {

// Numbers run from 1 to 53 without a gap, and each is written out beside its function. Moving a
// line is therefore harmless, but changing a number gives the function a different slot. The
// associated-file functions under 51 to 53 are defined in attributes.cpp inside namespace zolf and
// call no Guard themselves, while the attribute and class getters there are global, call Guard and
// are listed with Direct.
TableEntries StructureReadEntries() {
  // Numbers 37, 38 and 39 all name ReturnArgument, so one function may stand under several numbers
  // and a search by function would not give a unique entry. Built on the first call and then kept.
  static const TableEntry entries[] = {
      Direct(1, PDDocGetStructTreeRoot),
      Direct(2, PDSTreeRootGetNumKids),
      Direct(3, PDSTreeRootGetKid),
      Direct(4, PDSTreeRootGetRoleMap),
      Direct(5, PDSTreeRootGetClassMap),
      Direct(6, PDSTreeRootGetElementFromID),
      Direct(7, PDSElementGetType),
      Direct(8, PDSElementGetParent),
      Direct(9, PDSElementGetTitle),
      Direct(10, PDSElementGetRevision),
      Direct(11, PDSElementGetNumAttrObjs),
      Direct(12, PDSElementGetAttrObj),
      Direct(13, PDSElementGetNumClasses),
      Direct(14, PDSElementGetClass),
      Direct(15, PDSElementGetAlt),
      Direct(16, PDSElementGetNumKids),
      Direct(17, PDSElementGetKid),
      Direct(18, PDSElementGetFirstPage),
      Direct(19, PDSElementGetID),
      Direct(20, PDSElementGetStructTreeRoot),
      Direct(21, PDSAttrObjGetOwner),
      Direct(22, PDSMCGetParent),
      Direct(23, PDSOBJGetParent),
      Direct(24, PDSRoleMapGetDirectMap),
      Direct(25, PDSRoleMapDoesMap),
      Direct(26, PDSClassMapGetNumAttrObjs),
      Direct(27, PDSClassMapGetAttrObj),
      Direct(28, PDSElementGetKidEx),
      Direct(29, PDSElementGetActualText),
      Direct(30, PDSElementGetLanguage),
      Direct(31, PDSElementHasAlt),
      Direct(32, PDSElementHasActualText),
      Direct(33, PDSElementHasLanguage),
      Direct(34, PDSElementGetKidWithMCInfo),
      Direct(35, PDSMCGetInfo),
      Direct(36, PDSMCIDGetParent),
      Direct(37, ReturnArgument),
      Direct(38, ReturnArgument),
      Direct(39, ReturnArgument),
      Internal<PDDocHasUserProperties>(40),
      Internal<PDDocEnumElementsWithUserProperties>(41),
      Internal<PDSElementHasUserProperties>(42),
      Internal<PDSElementEnumUserPropertiesKSText>(43),
      Internal<PDSElementEnumUserProperties>(44),
      Internal<PDSElementLookupUserPropsMap>(45),
      Internal<PDSElementEnumElementsWithUserProperties>(46),
      Direct(47, PDSElementGetTitleKSText),
      Direct(48, PDSElementGetActualTextKSText),
      Direct(49, PDSElementGetAltKSText),
      Internal<PDSElementExportUserPropertiesXML>(50),
      Internal<PDSElementGetNumAssociatedFiles>(51),
      Internal<PDSElementGetAssociatedFile>(52),
      Internal<PDSElementHasAssociatedFile>(53),
  };
  // Every call hands out the same array, which is const and so cannot be changed through the
  // result.
  return entries;
}

}  // namespace zolf::startup
