// Pages: acquiring them, their geometry and their dictionary's entries.
//
// Pages count from 0. A page that is not a record of an open document raises kErrBadParameter.
#ifndef ZOLF_PAGE_H_
#define ZOLF_PAGE_H_

#include "zolf/document.h"
#include "zolf/geometry.h"

#ifdef __cplusplus
extern "C" {
#endif

// The page, with a reference that also keeps its document open. A page that cannot be read is
// still returned, with default geometry and perhaps without a dictionary.
ZOLF_API PDPage PDDocAcquirePage(PDDoc doc, int32_t number);
// Adds a reference.
ZOLF_API void PDPageAcquirePage(PDPage page);
// Gives a reference back; null is ignored. Raises kErrBadUnlock if there is none.
ZOLF_API void PDPageRelease(PDPage page);

// Adds no reference.
ZOLF_API PDDoc PDPageGetDoc(PDPage page);
// The number follows the page through insertions, deletions and moves.
ZOLF_API int32_t PDPageGetNumber(PDPage page);
// The page dictionary.
ZOLF_API CosObj PDPageGetCosObj(PDPage page);
// A page's dictionary, or null, without acquiring the page.
ZOLF_API CosObj PDDocGetPageObjByNum(PDDoc doc, int32_t number);
// The reverse; -1 for an object that has no parent.
ZOLF_API int32_t PDPageNumFromCosObj(CosObj page);

// --- Geometry (ISO 32000-1, 14.11.2) ---

// Degrees clockwise.
typedef int16_t PDRotate;

// The page's rotation, from 0 to 359.
ZOLF_API PDRotate PDPageGetRotate(PDPage page);
// Takes 0, 90, 180 or 270, and deletes the page's thumbnail.
ZOLF_API void PDPageSetRotate(PDPage page, PDRotate rotation);
// The extent of the crop box as it is shown, that is after rotation.
ZOLF_API void PDPageGetSize(PDPage page, KSFixed* width, KSFixed* height);
// The media box; US Letter if the page has none.
ZOLF_API void PDPageGetMediaBox(PDPage page, KSFixedRect* box);
// Sets the media box.
ZOLF_API void PDPageSetMediaBox(PDPage page, KSFixedRect box);
// The crop box, within the media box.
ZOLF_API void PDPageGetCropBox(PDPage page, KSFixedRect* box);
// Sets the crop box, ignoring a box under 3 units wide or high.
ZOLF_API void PDPageSetCropBox(PDPage page, KSFixedRect box);
// The MediaBox, CropBox, BleedBox, TrimBox or ArtBox, within the media box. For a box that the
// page lacks it gives the crop box and returns false.
ZOLF_API KSBool PDPageGetBox(PDPage page, KSAtom name, KSFixedRect* box);
// Sets one of those five; needs the permission to edit the document.
ZOLF_API void PDPageSetBox(PDPage page, KSAtom name, KSFixedRect box);
// As PDPageGetBox, multiplied by the user unit.
ZOLF_API KSBool PDPageGetBoxInUserUnits(PDPage page, KSAtom name, KSFloatRect* box);
// The crop box, multiplied by the user unit.
ZOLF_API void PDPageGetCropBoxInUserUnits(PDPage page, KSFloatRect* box);
// The size of the page's unit in points, from 1 to 75000.
ZOLF_API float PDPageGetUserUnitSize(PDPage page);
// Sets the size of the page's unit in points; a size that is not above 0 raises kErrBadParameter.
ZOLF_API void PDPageSetUserUnitSize(PDPage page, float size);

// --- Contents and resources ---

// The resource dictionary, which may be inherited, or null.
ZOLF_API CosObj PDPageGetCosResources(PDPage page);
// Puts a resource into a category such as "Font". Inherited resources are copied first.
ZOLF_API void PDPageAddCosResource(PDPage page, const char* category, const char* name,
                                   CosObj resource);
// Removes one of the page's own resources.
ZOLF_API void PDPageRemoveCosResource(PDPage page, const char* category, const char* name);
// Replaces the contents by a stream or an array of streams.
ZOLF_API void PDPageAddCosContents(PDPage page, CosObj contents);
// Leaves the page blank.
ZOLF_API void PDPageRemoveCosContents(PDPage page);
// Sets the page group; false, and no change, unless the dictionary's /Type is /Group.
ZOLF_API KSBool PDPageSetCosGroup(PDPage page, CosObj group);
// To be called after changing the contents or resources directly. Never raises.
ZOLF_API void PDPageNotifyContentsDidChange(PDPage page);
// The same; listeners learn from `invalidate` whether to redraw.
ZOLF_API void PDPageNotifyContentsDidChangeEx(PDPage page, KSBool invalidate);

// Whether the resources of the page use transparency.
ZOLF_API KSBool PDPageHasTransparency(PDPage page, KSBool include_annot_appearances);
// The same with the booleans "IncludeAnnotAppearances" and "IgnoreZeroAlpha" of a cabinet.
ZOLF_API KSBool PDPageHasTransparencyWithParams(PDPage page, KSCab params);
// Whether they, or the annotations, use overprint in a way that can be seen.
ZOLF_API KSBool PDPageHasOverprintExt(PDPage page);

// The trap preset that a document keeps for a page: a trap style, laid out as the print job's
// (60 bytes). Widths are in points; limits and the colour scaling in percent.
typedef struct PDTrapPresetRec {
  uint16_t state; /* 0: the page traps with this style */
  uint16_t secondState;
  float trapWidth;
  float blackWidth;
  float imageTrapWidth;
  int32_t joinStyle; /* 0 miter, 1 round, 2 bevel */
  int32_t endStyle;  /* 0 miter, else overlap */
  uint32_t stepLimit;
  uint32_t blackColorLimit;
  float blackDensityLimit;
  uint32_t slidingTrapLimit;
  uint32_t trapColorScaling;
  int32_t imageTrapPlacement; /* 1 choke, 2 normal, 3 spread, else centre */
  uint16_t imageToImage;
  uint16_t imageToObject;
  uint16_t imageInternal;
  uint16_t imagemask;
  KSAtom name;
} PDTrapPresetRec;

// Whether the document keeps a trap preset for the page; `preset` (may be null) receives it.
// Without one, only its first four bytes are set, to 1.0 in 16.16 fixed point (0x10000).
ZOLF_API KSBool PDPageGetTrapPreset(PDPage page, PDTrapPresetRec* preset);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_PAGE_H_
