// The "PDDynamicViewPrivate" table: the dynamic views and their resources. The other slots
// belong to the qualifier, the structure selectors and the creation hints.

#include "startup/tables/built_in_table.h"
#include "zolf/dynamic_view.h"

namespace zolf::startup {
namespace {

CosObj ReturnNullObject() { return CosNewNull(); }

}  // namespace

TableEntries DynamicViewPrivateEntries() {
  static const TableEntry entries[] = {
      Direct(1, DVIsDynamicViewCompatible),
      Direct(2, DVGetCompatibilityVersion),
      Direct(3, DVQualifyDocument),
      Direct(4, DVCreateView),
      Direct(5, DVFindView),
      Direct(6, DVOpenStream),
      Direct(7, DVOpenStreamThreaded),
      Direct(8, DVDestroyView),
      Internal<AssertFalse>(9),
      Internal<AssertFalse>(10),
      Direct(11, DVLoadResourceManifest),
      Direct(12, DVObjFromResourceName),
      Direct(13, DVResourceNameFromObj),
      Direct(14, DVResolveStructType),
      Direct(15, DVGetTaggingHistory),
      Direct(16, DVGetBaseFontSize),
      Direct(17, DVScaleFontSize),
      Direct(18, DVIsScannedDocument),
      Internal<ReturnNullObject>(19),
      Internal<ReturnNullObject>(20),
      Direct(21, DVAnnotStructSelector),
      Direct(22, DVAnnotHasStructInfo),
      Direct(23, DVAnnotGetStructInfo),
      Direct(24, DVStructInfoAnnotCount),
      Direct(25, DVStructInfoGetAnnot),
      Direct(26, DVStructInfoSelectorKind),
      Direct(27, DVStructInfoGetElement),
      Direct(28, DVStructInfoGetTextRange),
      Direct(29, DVStructInfoGetPoint),
      Direct(30, DVStructInfoReadSelector),
      Direct(31, DVAnnotGroupStructSelector),
      Direct(32, DVResourceCount),
      Direct(33, DVResourceName),
  };
  return entries;
}

}  // namespace zolf::startup
