// The "RavloCreationPrivate" table: what producers use to tag documents for the reflowed view,
// and the picture files reflow makes of structure elements.

#include "dynamic_view/html/image_files.h"
#include "startup/tables/built_in_table.h"
#include "zolf/dynamic_view.h"

namespace zolf::startup {

// Pairs each function with an explicit number, so the order of the lines carries no meaning:
// DVSetStructElementType sits after number 26 yet is entry 5. When adding a line, pick a number
// that is not yet used here, whatever its place in the list.
TableEntries CreationPrivateEntries() {
  // The array is static, so it is built once, on the first call, and lives until the program ends.
  // RavloStructElemToImageFile is the one entry listed through Internal.
  static const TableEntry entries[] = {
      Direct(1, DVSetDynamicViewCompatible),
      Direct(2, RavloHintsCreate),
      Direct(3, RavloHintsCommit),
      Direct(4, DVCreateStructElement),
      Direct(6, RavloHintsNewStylingObj),
      Direct(7, RavloHintsCopyStylingObj),
      Direct(8, RavloHintsDiscardStylingObj),
      Direct(9, RavloHintsSetDocHint),
      Direct(10, RavloHintsSetAttrObj),
      Direct(11, RavloHintsSetAttrName),
      Direct(12, RavloHintsSetAttrNumber),
      Direct(13, RavloHintsGetAttr),
      Direct(14, RavloHintsGetStylingObj),
      Direct(15, RavloHintsRemoveStylingObj),
      Direct(16, RavloHintsAttachStylingObj),
      Direct(17, RavloHintsAttachCopy),
      Direct(18, RavloHintsSetFontObject),
      Direct(19, RavloHintsSetTextAttr),
      Direct(20, RavloHintsGetTextAttr),
      Direct(21, RavloHintsSetTableAttr),
      Direct(22, RavloHintsSetListAttr),
      Direct(23, RavloHintsAddNoteRef),
      Direct(24, RavloHintsMatchNote),
      Direct(25, DVEmbedContainerAsSVG),
      Internal<dynamic_view::RavloStructElemToImageFile>(26),
      Direct(5, DVSetStructElementType),
      Direct(27, DVSetElementHintBool),
      Direct(28, DVSetElementHintFloat),
      Direct(29, DVSetElementHintString),
      Direct(30, DVRemoveElementHint),
  };
  // The static array outlives this call, so a result that refers to it stays valid.
  return entries;
}

}  // namespace zolf::startup
