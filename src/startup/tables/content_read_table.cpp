// The "ZEZOvodRead" table.

#include "content/model/color_space.h"
#include "content/model/containers.h"
#include "content/model/element.h"
#include "content/model/form.h"
#include "content/model/image.h"
#include "content/model/path.h"
#include "content/model/resource_names.h"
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
#include "zolf/inert.h"
#include "zolf/sys_encoding.h"

namespace zolf::startup {
namespace {

// A client reads a container's content only where the document lets it export.
PDEContent ContainerGetContentChecked(PDEContainer container) {
  PERequireDocPermission(CheckedAs<_t_PDEContainer>(container).GetCosObjValue(), kPDPermObjDoc,
                         kPDPermOpExport);
  return PDEContainerGetContent(container);
}

// Contents are read for a client only where their document lets it export.
PDEContent ContentCreateFromCosObjChecked(const CosObj* contents, const CosObj* resources) {
  Require(contents != nullptr);
  const CosType type = CosValue(*contents).Type();
  Require(type == kCosNull || type == kCosDict || type == kCosArray || type == kCosStream);
  PERequireDocPermission(*contents, kPDPermObjDoc, kPDPermOpExport);
  return PDEContentCreateFromCosObj(contents, resources);
}

}  // namespace

TableEntries ContentReadEntries() {
  static const TableEntry entries[] = {
      Direct(1, PDEContentCreateFromCosObj),
      Direct(2, PDEContentGetAttrs),
      Direct(3, PDEContentGetResources),
      Direct(4, PDEContentGetNumElems),
      Direct(5, PDEContentGetElem),
      Direct(6, PDEElementGetBBox),
      Direct(7, PDEElementGetGState),
      Direct(8, PDEElementGetMatrix),
      Direct(9, PDEElementGetClip),
      Direct(10, PDETextGetNumChars),
      Direct(11, PDETextGetNumRuns),
      Direct(12, PDETextRunGetCharOffset),
      Direct(13, PDETextGetRunForChar),
      Direct(14, PDETextRunGetNumChars),
      Direct(15, PDETextGetBBox),
      Direct(16, PDETextGetGState),
      Direct(17, PDETextGetTextState),
      Direct(18, PDETextGetFont),
      Direct(19, PDETextGetTextMatrix),
      Direct(20, PDETextGetStrokeMatrix),
      Direct(21, PDETextGetAdvanceWidth),
      Direct(22, PDETextGetText),
      Direct(23, PDEPathGetData),
      Direct(24, PDEPathGetPaintOp),
      Direct(25, PDEImageGetAttrs),
      Direct(26, PDEImageGetColorSpace),
      Direct(27, PDEImageIsCosObj),
      Direct(28, PDEImageDataIsEncoded),
      Direct(29, PDEImageGetData),
      Direct(30, PDEImageGetDataStm),
      Direct(31, PDEImageGetDataLen),
      Direct(32, PDEImageGetFilterArray),
      Direct(33, PDEImageGetCosObj),
      Direct(34, PDEClipGetNumElems),
      Direct(35, PDEClipGetElem),
      Direct(36, PDEExtGStateGetCosObj),
      Direct(37, PDEFormGetCosObj),
      Direct(38, PDEPSGetAttrs),
      Direct(39, PDEPSGetData),
      Direct(40, PDEPSGetDataStm),
      Direct(41, PDEFontGetAttrs),
      Direct(42, PDEFontGetWidths),
      Direct(43, PDEFontGetCosObj),
      Direct(44, PDEColorSpaceGetName),
      Direct(45, PDEColorSpaceGetCosObj),
      Direct(46, PDEColorSpaceGetNumComps),
      Direct(47, PDEColorSpaceGetBase),
      Direct(48, PDEColorSpaceGetHiVal),
      Direct(49, PDEColorSpaceGetCTable),
      Direct(50, PDEObjectGetType),
      Direct(51, PDEAcquire),
      Direct(52, PDERelease),
      Direct(53, PDEObjectDump),
      Direct(54, PDELogDump),
      Direct(55, PDEAttrEnumTable),
      Direct(56, PDEExtGStateGetCosObj),
      Direct(57, PDETextGetQuad),
      Direct(58, PDEPlaceGetMCTag),
      Direct(59, PDEPlaceGetDict),
      Direct(60, PDEContainerGetMCTag),
      Direct(61, PDEContainerGetDict),
      Direct(62, PDEContainerGetContent),
      Direct(63, PDEColorSpaceGetBaseNumComps),
      Direct(64, PDEDefaultGState),
      Direct(65, PDEExtGStateGetCosObj),
      Direct(66, PDEEnumElements),
      Direct(67, PDEFontSumWidths),
      Direct(68, PDEFontGetNumCodeBytes),
      Direct(69, PDEDeviceNColorsGetColorValue),
      Direct(70, PDEFontIsMultiByte),
      Direct(71, PDETextGetNumBytes),
      Direct(72, PDEGroupGetContent),
      Direct(73, PDEClipFlattenedEnumElems),
      Direct(74, PDEElementIsAtPoint),
      Direct(75, PDEElementIsAtRect),
      Direct(76, PDETextIsAtPoint),
      Direct(77, PDETextIsAtRect),
      Direct(78, PDEFontGetOneByteEncoding),
      Direct(79, PDEShadingGetCosObj),
      Direct(80, PDEUnknownGetOpName),
      Direct(81, PDEContentGetDefaultColorSpace),
      Direct(82, PDEImageGetDecodeArray),
      Direct(83, PDEBeginContainerGetMCTag),
      Direct(84, PDEBeginContainerGetDict),
      Direct(85, PDEExtGStateGetCosObj),
      Direct(86, PDESoftMaskAcquireForm),
      Direct(87, PDESoftMaskGetBackdropColor),
      Direct(88, PDESoftMaskGetTransferFunction),
      Direct(89, PDEExtGStateGetCosObj),
      Direct(90, PDEXGroupGetKnockout),
      Direct(91, PDEXGroupGetIsolated),
      Direct(92, PDEXGroupAcquireColorSpace),
      Direct(93, PDEFormAcquireXGroup),
      Direct(94, PDEFormHasXGroup),
      Direct(95, PDEElementHasGState),
      Direct(96, PDEExtGStateGetOPM),
      Direct(97, PDEExtGStateGetOPFill),
      Direct(98, PDEExtGStateGetOPStroke),
      Direct(99, PDEExtGStateGetOpacityFill),
      Direct(100, PDEExtGStateGetOpacityStroke),
      Direct(101, PDEExtGStateGetBlendMode),
      Direct(102, PDEExtGStateGetAIS),
      Direct(103, PDEExtGStateHasSoftMask),
      Direct(104, PDEExtGStateAcquireSoftMask),
      Direct(105, PDEImageHasSMask),
      Direct(106, PDEImageGetSMask),
      Direct(107, PDEImageGetMatteArray),
      Direct(108, PDETextGetState),
      Direct(109, PDEExtGStateGetTK),
      Direct(110, PDSysEncodingGetWMode),
      Direct(111, PDSysEncodingIsIdentity),
      Direct(112, PDSysEncodingIsMultiByte),
      Direct(113, PDEExtGStateGetSA),
      Direct(114, PDESoftMaskGetName),
      Direct(115, PDETextGetMatrix),
      Direct(116, PDEElementGetOCMD),
      Direct(117, PDEElementIsCurrentlyVisible),
      Direct(118, PDEElementGetAllVisibilities),
      Direct(119, PDEElementMakeVisible),
      Direct(120, PDEFontIsEmbedded),
      Direct(121, PDEFontGetSysFont),
      Direct(122, PDEFontGetSysEncoding),
      Direct(123, PDETextGetAdvance),
      Direct(124, PDETextItemGetFont),
      Direct(125, PDETextItemGetTextMatrix),
      Direct(126, PDETextItemGetTextState),
      Direct(127, PDETextItemGetTextLen),
      Direct(128, PDETextItemCopyText),
      Direct(129, PDETextItemGetGState),
      Direct(130, PDETextGetItem),
      Direct(131, PDEImageGetType),
      Direct(132, PDEImageAcquireImageFlate),
      Direct(133, PDEImageAcquireImageJPX),
      Direct(134, PDEImageJPXGetCosObj),
      Direct(135, PDEExtGStateGetCosObj),
      Direct(136, PDEImageFlateGetAttrs),
      Direct(137, PDEImageFlateAcquireColorSpace),
      Direct(138, PDEImageFlateGetDataStm),
      Direct(139, PDEImageJPXGetAttrs),
      Direct(140, PDEImageJPXAcquireColorSpace),
      Direct(141, PDEImageJPXGetDataStm),
      Direct(142, PDEImageJPXGetNumColorSpaces),
      Direct(143, PDEImageJPXAcquireJPXColorSpace),
      Direct(144, PDEImageJPXHasPalette),
      Direct(145, PDEImageJPXAcquirePalette),
      Direct(146, JPXPaletteGetNumEntries),
      Direct(147, JPXPaletteGetBitDepths),
      Direct(148, JPXPaletteGetNumComponents),
      Direct(149, JPXPaletteGetTable),
      Direct(150, JPXColorSpaceAcquireNext),
      Direct(151, JPXColorSpaceGetType),
      Direct(152, JPXColorSpaceGetEnumAttrs),
      Direct(153, JPXColorSpaceGetProfile),
      Direct(154, zolf::PDEColorSpaceCopyRecord),
      Direct(155, zolf::PDEImageGetColorSpaceEx),
      Direct(156, zolf::PDEFormGetFlags),
      Direct(157, zolf::PDEElementGetMatrixDouble),
      Direct(158, zolf::PDETextGetTextMatrixDouble),
      Direct(159, zolf::PDETextGetStrokeMatrixDouble),
      Direct(160, zolf::PDESoftMaskAcquireFormDouble),
      Direct(161, zolf::PDETextItemGetTextMatrixDouble),
      Direct(162, zolf::PDETextGetMatrixDouble),
      Direct(163, zolf::PDEPathGetDataFloat),
      Direct(164, zolf::PDEContentCopyResourceCountersEntry),
  };
  return entries;
}

TableEntries CheckedContentReadEntries() {
  static const TableEntry entries[] = {
      Internal<ContentCreateFromCosObjChecked>(1),
      Internal<ContainerGetContentChecked>(62),
  };
  return entries;
}

}  // namespace zolf::startup
