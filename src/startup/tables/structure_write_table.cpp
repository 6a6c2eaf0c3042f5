// The "PDSWrite" table.

#include "startup/tables/built_in_table.h"
#include "structure/attributes.h"
#include "zolf/structure.h"

namespace zolf::startup {

// Holds the editing counterparts of the read table, with numbers of its own: 10 is
// PDSElementCreate here but PDSElementGetRevision there, so a number means something only together
// with its table. Numbers run from 1 to 54 without a gap.
TableEntries StructureWriteEntries() {
  // The last three entries go through Internal because their functions live in namespace zolf and,
  // unlike the attribute and class setters listed with Direct, do not wrap their work in Guard.
  // Keep that difference in mind when moving a function from one form to the other.
  static const TableEntry entries[] = {
      Direct(1, PDDocCreateStructTreeRoot),
      Direct(2, PDDocRemoveStructTreeRoot),
      Direct(3, PDSTreeRootInsertKid),
      Direct(4, PDSTreeRootRemoveKid),
      Direct(5, PDSTreeRootReplaceKid),
      Direct(6, PDSTreeRootCreateRoleMap),
      Direct(7, PDSTreeRootRemoveRoleMap),
      Direct(8, PDSTreeRootCreateClassMap),
      Direct(9, PDSTreeRootRemoveClassMap),
      Direct(10, PDSElementCreate),
      Direct(11, PDSElementSetType),
      Direct(12, PDSElementSetTitle),
      Direct(13, PDSElementIncrementRevision),
      Direct(14, PDSElementAddAttrObj),
      Direct(15, PDSElementRemoveAttrObj),
      Direct(16, PDSElementRemoveAllAttrObjs),
      Direct(17, PDSElementAddClass),
      Direct(18, PDSElementRemoveClass),
      Direct(19, PDSElementRemoveAllClasses),
      Direct(20, PDSElementSetAlt),
      Direct(21, PDSElementInsertKid),
      Direct(22, PDSElementInsertMCAsKid),
      Direct(23, PDSElementInsertOBJAsKid),
      Direct(24, PDSElementRemoveKid),
      Direct(25, PDSElementRemoveKidMC),
      Direct(26, PDSElementReplaceKid),
      Direct(27, PDSElementReplaceKidMC),
      Direct(28, PDSElementReplaceKidOBJ),
      Direct(29, PDSElementSetID),
      Direct(30, PDSElementClearID),
      Direct(31, PDSAttrObjCreate),
      Direct(32, PDSAttrObjCreateFromStream),
      Direct(33, PDSRoleMapMap),
      Direct(34, PDSRoleMapUnMapSrc),
      Direct(35, PDSRoleMapUnMapDst),
      Direct(36, PDSRoleMapCopy),
      Direct(37, PDSClassMapAddAttrObj),
      Direct(38, PDSClassMapRemoveClass),
      Direct(39, PDSClassMapRemoveAttrObj),
      Direct(40, PDSElementSetActualText),
      Direct(41, PDSElementSetLanguage),
      Direct(42, PDSElementRemoveKidOBJ),
      Direct(43, PDSElementInsertMCAsKidEx),
      Direct(44, PDSElementInsertStmMCAsKid),
      Direct(45, PDSTreeRootReplaceStreamRef),
      Direct(46, PDSMCRefCreate),
      Direct(47, PDSMCRefDestroy),
      Direct(48, PDSElementInsertMCRefAsKid),
      Direct(49, PDSElementSetTitleKSText),
      Direct(50, PDSElementSetActualTextKSText),
      Direct(51, PDSElementSetAltKSText),
      Internal<PDSElementAddAssociatedFile>(52),
      Internal<PDSElementRemoveAssociatedFile>(53),
      Internal<PDSElementRemoveAllAssociatedFiles>(54),
  };
  // The array has static storage, so the entries remain in place after the return and later calls
  // build nothing again.
  return entries;
}

}  // namespace zolf::startup
