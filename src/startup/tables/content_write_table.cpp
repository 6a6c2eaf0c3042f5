// The "ZEZOvodWrite" table.

#include "content/fonts/font_library_entries.h"
#include "content/model/form.h"
#include "content/model/graphic_element.h"
#include "content/model/image.h"
#include "content/model/path.h"
#include "content/model/shading_element.h"
#include "content/model/text_exports.h"
#include "content/model/utilities.h"
#include "startup/tables/built_in_table.h"
#include "zolf/content_color_spaces.h"
#include "zolf/content_elements.h"
#include "zolf/content_ext_gstate.h"
#include "zolf/content_fonts.h"
#include "zolf/content_forms.h"
#include "zolf/content_images.h"
#include "zolf/content_layers.h"
#include "zolf/content_objects.h"
#include "zolf/content_shadings.h"
#include "zolf/content_text.h"
#include "zolf/content_transparency.h"
#include "zolf/content_writer.h"
#include "zolf/inert.h"
#include "zolf/sys_encoding.h"
#include "zolf/sys_font.h"

namespace zolf::startup {
namespace {

// A client makes a container of a dictionary only where the document lets it export.
PDEContainer ContainerCreateChecked(KSAtom tag, const CosObj* dict, KSBool is_inline) {
  if (dict) PERequireDocPermission(*dict, kPDPermObjDoc, kPDPermOpExport);
  return PDEContainerCreate(tag, dict, is_inline);
}

}  // namespace

TableEntries ContentWriteEntries() {
  static const TableEntry entries[] = {
      Direct(1, PDEContentCreate),
      Direct(2, PDEContentToCosObj),
      Direct(3, PDEContentRemoveElem),
      Direct(4, PDEContentAddElem),
      Direct(5, PDEElementSetGState),
      Direct(6, PDEElementSetMatrix),
      Direct(7, PDEElementSetClip),
      Direct(8, PDEElementCopy),
      Direct(9, PDETextRunSetGState),
      Direct(10, PDETextRunSetTextState),
      Direct(11, PDETextRunSetFont),
      Direct(12, PDETextRunSetTextMatrix),
      Direct(13, PDETextRunSetStrokeMatrix),
      Direct(14, PDETextAdd),
      Direct(15, PDETextRemove),
      Direct(16, PDETextCreate),
      Direct(17, PDEPathSetData),
      Direct(18, PDEPathSetPaintOp),
      Direct(19, PDEPathCreate),
      Direct(20, PDEImageSetData),
      Direct(21, PDEImageSetDataStm),
      Direct(22, PDEImageCreate),
      Direct(23, PDEImageCreateFromCosObj),
      Direct(24, PDEClipAddElem),
      Direct(25, PDEClipRemoveElems),
      Direct(26, PDEClipCreate),
      Direct(27, PDEXObjectCreate),
      Direct(28, PDEFormCreateFromCosObj),
      Direct(29, PDEFormGetContent),
      Direct(30, PDEPSSetData),
      Direct(31, PDEPSSetDataStm),
      Direct(32, PDEPSCreate),
      Direct(33, PDEPSCreateFromCosObj),
      Direct(34, PDEFontCreate),
      Direct(35, PDEFontCreateFromCosObj),
      Direct(36, PDEFontCreateFromSysFont),
      Direct(37, PDEColorSpaceCreateFromName),
      Direct(38, PDEColorSpaceCreateFromCosObj),
      Direct(39, PDEAddTag),
      Direct(40, PDEGetTag),
      Direct(41, PDERemoveTag),
      Direct(42, PDEMergeResourcesDict),
      Direct(43, PDEExtGStateCreate),
      Direct(44, PDEPlaceCreate),
      Direct(45, PDEPlaceSetMCTag),
      Direct(46, PDEPlaceSetDict),
      Direct(47, PDEContainerCreate),
      Direct(48, PDEContainerSetMCTag),
      Direct(49, PDEContainerSetDict),
      Direct(50, PDEContainerSetContent),
      Direct(51, PDETextSplitRunAt),
      Direct(52, PDEPatternCreate),
      Direct(53, PDETextReplaceChars),
      Direct(54, PDEPurgeCache),
      Direct(55, PDEFontSubsetNow),
      Direct(56, PDEPathAddSegment),
      Direct(57, PDEFontCreateWithParams),
      Direct(58, PDEColorSpaceCreate),
      Direct(59, PDEDeviceNColorsCreate),
      Direct(60, PDEShadingCreateFromCosObj),
      Direct(61, PDEGroupCreate),
      Direct(62, PDEGroupSetContent),
      Direct(63, PDEFontCreateFromSysFontEx),
      Direct(64, PDEClipCopy),
      Direct(65, PDEImageSetDecodeArray),
      Direct(66, PDEContentAddPage),
      Direct(67, PDEFontEmbedNowDontSubset),
      Direct(68, PDEFontGetWidthsNow),
      Direct(69, PDEBeginContainerCreate),
      Direct(70, PDEBeginContainerSetMCTag),
      Direct(71, PDEBeginContainerSetDict),
      Direct(72, PDESoftMaskCreateFromCosObj),
      Direct(73, PDESoftMaskCreate),
      Direct(74, PDESoftMaskSetXGroup),
      Direct(75, PDESoftMaskSetBackdropColor),
      Direct(76, PDESoftMaskSetTransferFunction),
      Direct(77, PDEXGroupCreateFromCosObj),
      Direct(78, PDEXGroupCreate),
      Direct(79, PDEXGroupSetKnockout),
      Direct(80, PDEXGroupSetIsolated),
      Direct(81, PDEXGroupSetColorSpace),
      Direct(82, PDEFormSetXGroup),
      Direct(83, PDEExtGStateCreateNew),
      Direct(84, PDEExtGStateSetOPM),
      Direct(85, PDEExtGStateSetOPFill),
      Direct(86, PDEExtGStateSetOPStroke),
      Direct(87, PDEExtGStateSetOpacityFill),
      Direct(88, PDEExtGStateSetOpacityStroke),
      Direct(89, PDEExtGStateSetBlendMode),
      Direct(90, PDEExtGStateSetAIS),
      Direct(91, PDEExtGStateSetSoftMask),
      Direct(92, PDEImageSetSMask),
      Direct(93, PDEImageSetMatteArray),
      Direct(94, PDEEndContainerCreate),
      Direct(95, PDEBeginGroupCreate),
      Direct(96, PDEEndGroupCreate),
      Direct(97, PDEFontCreateFromSysFontWithParams),
      Direct(98, PDEFontTranslateGlyphIdsToUnicode),
      Direct(99, PDEExtGStateSetTK),
      Direct(100, PDETextRunSetState),
      Direct(101, PDSysEncodingCreateFromBaseName),
      Direct(102, PDSysEncodingCreateFromCMapName),
      Direct(103, PDSysFontGetCreateFlags),
      Direct(104, PDSysFontVerifyEncoding),
      Direct(105, PDEFontCreateFromSysFontAndEncoding),
      Direct(106, PDEFontGetCreateNeedFlags),
      Direct(107, PDEFontEmbedNow),
      Direct(108, PDEFontCreateWidthsNow),
      Direct(109, PDEFontCreateToUnicodeNow),
      Direct(110, PDEImageSetColorSpace),
      Direct(111, PDEExtGStateSetSA),
      Direct(112, PDESoftMaskCreateFromName),
      Direct(113, PDETextRunSetMatrix),
      Direct(114, PDEElementSetOCMD),
      Direct(115, PDEElementRemoveOCMD),
      Direct(116, PDEContentFlattenOC),
      Direct(117, PDSysEncodingCreateFromCodePage),
      Direct(118, PDEFontSetSysFont),
      Direct(119, PDEFontSetSysEncoding),
      Direct(120, PDETextItemCreate),
      Direct(121, PDETextItemSetFont),
      Direct(122, PDETextItemSetTextMatrix),
      Direct(123, PDETextItemSetTextState),
      Direct(124, PDETextItemSetGState),
      Direct(125, PDETextItemReplaceText),
      Direct(126, PDETextItemReplaceChars),
      Direct(127, PDETextItemRemoveChars),
      Direct(128, PDETextAddItem),
      Direct(129, PDETextRemoveItems),
      Direct(130, PDEFormSetContent),
      Direct(131, PDEFormCreateClone),
      Direct(132, PDETextAddGlyphs),
      Direct(133, PDEFontAddGlyphs),
      Direct(134, PDEReleaseSpan),
      Direct(135, PDEContentSetPage),
      Direct(136, PDEContentSetContainingStream),
      Direct(137, PDEContentSetStreamOwner),
      Direct(138, PDEFormGetMatrix),
      Direct(139, PDEFormGetBBox),
      Direct(140, PDEImageCreateInCosDoc),
      Direct(141, PDEFontCreateInCosDoc),
      Direct(142, PDEFontCreateFromSysFontInCosDoc),
      Direct(143, PDEFontCreateFromSysFontExInCosDoc),
      Direct(144, PDEFontCreateWithParamsInCosDoc),
      Direct(145, PDEFontCreateFromSysFontAndEncodingInCosDoc),
      Direct(146, PDEColorSpaceCreateInCosDoc),
      Direct(147, PDEScratchDocCleanup),
      Direct(148, PDEContentSetDefaultColorSpace),
      Direct(149, zolf::PDEImageGetDataLen64),
      Direct(150, PDEImageCreateInCosDocEx),
      Direct(151, PDSysEncodingCreateFromCMapStream),
      Direct(152, zolf::PDEFormSetFlags),
      Direct(153, zolf::PDEFormGetMatrixDouble),
      Direct(154, zolf::PDEContentAddPageDouble),
      Direct(155, zolf::PDEShadingCreateFromCosObjDouble),
      Direct(156, zolf::PDEImageCreateInCosDocDouble),
      Direct(157, zolf::PDEImageCreateDouble),
      Direct(158, zolf::PDETextRunSetTextMatrixDouble),
      Direct(159, DoNothing),
      Direct(160, zolf::PDEImageCreateFromCosObjDouble),
      Direct(161, zolf::PDETextItemCreateDouble),
      Direct(162, zolf::PDETextItemSetTextMatrixDouble),
      Direct(163, zolf::PDETextAddGlyphsDouble),
      Direct(164, zolf::PDETextAddDouble),
      Direct(165, zolf::PDEElementSetMatrixDouble),
      Direct(166, zolf::PDEFormCreateFromCosObjDouble),
      Direct(167, zolf::PDETextRunSetMatrixDouble),
      Direct(168, zolf::PDEPathSetDataFloat),
  };
  return entries;
}

TableEntries CheckedContentWriteEntries() {
  static const TableEntry entries[] = {
      Internal<ContainerCreateChecked>(47),
  };
  return entries;
}

// The "ZEZOvodPrivate" table, which both forms share.
TableEntries ContentPrivateEntries() {
  static const TableEntry entries[] = {
      Direct(2, PDEColorSpaceGetVexelColorSpace),
      Direct(3, PDEColorSpaceCreateFromVexelColorSpace),
      Direct(6, VexelFunctionGetCosObj),
      Direct(7, PDEShadingCreateFromVexelShade),
      Direct(18, PDEColorSpecTosRGBValues),
      Direct(36, PDEColorSpaceCreateFromVexelColorSpaceInCosDoc),
      Direct(14, DoNothing),
      Direct(15, DoNothing),
      Direct(16, ReturnZero),
      Direct(17, PDECosCopyRecursive),
      Direct(21, ReturnZero),
      Direct(22, ReturnZero),
      Direct(23, ReturnZero),
      Direct(24, ReturnZero),
      Direct(25, DoNothing),
      Direct(26, ReturnZero),
      Direct(27, ReturnZero),
      Direct(28, ReturnZero),
      Direct(29, DoNothing),
      Direct(30, DoNothing),
      Direct(31, DoNothing),
      Direct(32, PDEPrefGet),
      Direct(33, PDEPrefSet),
      Direct(34, PDEContentSetDefaultColorSpace),
      Direct(1, PDEFontCreateFromGXFont),
      Direct(8, PDSysFontGetFontContext),
      Direct(9, PDSysFontSetFontContext),
      Direct(10, PDEFontGetGXEncodingObj),
      Direct(11, ::PDSysFontGetGXFont),
      Direct(12, PDEFontAcquireGXEncoding),
      Direct(13, PDEFontReleaseGXEncoding),
      Direct(19, PDSysFontCreateFromGXFont),
      Direct(20, PDSysFontFromGXFont),
      Direct(35, PDEFontCreateFromGXFontInCosDoc),
  };
  return entries;
}

}  // namespace zolf::startup
