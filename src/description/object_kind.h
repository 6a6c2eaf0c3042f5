// The kind of an object: what a describer takes it for (a catalog, a page, a font of a subtype, an
// annotation, a sort of field ...), from its type, whether it is indirect, the key it was reached
// under and a few of its entries. The numbers are part of the interface.
#pragma once

#include <cstdint>
#include <string_view>

#include "description/cos_wrappers.h"

namespace zolf::description {

enum ObjectKind : int32_t {
  kKindUnknown = -1,
  kKindBoolean = 0,
  kKindInteger = 1,
  kKindFixed = 2,
  kKindName = 3,
  kKindNull = 4,  // also what a classifier answers for what it does not recognise
  kKindString = 5,
  kKindArray = 6,
  kKindDict = 7,
  kKindStream = 8,
  kKindIndirect = 9,  // added to the kinds above for an indirect object
  kKindStreamData = 18,
  kKindCatalog = 19,
  kKindDocInfo = 20,
  kKindEncrypt = 21,
  kKindPages = 22,
  kKindPage = 23,
  kKindFont = 24,
  kKindColorSpace = 25,
  kKindGraphicState = 26,
  kKindPattern = 27,
  kKindShading = 28,
  kKindImage = 29,
  kKindFormXObject = 30,
  kKindContents = 31,
  kKindResources = 32,
  kKindOutlines = 33,
  kKindOCProperties = 34,
  kKindMetadata = 35,
  kKindCollection = 36,
  kKindForm = 37,
  kKindCheckBox = 38,
  kKindPushButton = 39,
  kKindRadioButton = 40,
  kKindRadiosInUnison = 41,
  kKindTextField = 42,
  kKindComboBox = 43,
  kKindListBox = 44,
  kKindSignature = 45,
  kKindAnnots = 47,
  kKindFirstAnnot = 48,  // "Text"; the subtypes follow in the order of kAnnotSubtypes
  kKindWidget = 67,
  kKindLastAnnot = 75,
  kKindType0 = 76,
  kKindType1 = 77,
  kKindMMType1 = 78,
  kKindType1C = 79,
  kKindType3 = 80,
  kKindTrueType = 81,
  kKindCIDFontType0 = 82,
  kKindCIDFontType0C = 83,
  kKindCIDFontType2 = 84,
  kKindOpenType = 85,
  kKindThumbnail = 86,
  kKindLinearization = 87,
  kKindAction = 88,
  kKindStructureRoot = 89,
  kKindStructureElement = 90,
};

// The kind of `obj` reached under `key` (empty for none). Raises kErrTooComplex for a ring of
// Parent links met on the way, and kErrExpectedName for a FontFile3 without a name Subtype.
int32_t CosObjKind(CosObj obj, std::string_view key = {});
// The short English name of a kind, or "" for one without.
const char* KindName(int32_t kind);
int32_t CosAnnotKindOfName(CosObj name);
int32_t CosAnnotKind(CosObj dict);
int32_t CosFieldKind(CosObj obj);
int32_t CosFontKind(CosObj obj);
// The key's value in the dictionary or the nearest one up its Parent chain; raises kErrTooComplex
// when the chain comes back to a dictionary.
CCosObj CosDictGetInherited(const CCosDict& dict, const CKSAtom& key);

}  // namespace zolf::description
