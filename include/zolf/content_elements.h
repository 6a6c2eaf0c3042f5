/* Elements of page content and the lists that hold them: contents, containers, groups,
 * marked-content points and markers, and clips.
 *
 * A content owns its elements through references; an element may stand in several contents and
 * clips at once. Functions raise kErrPDEWrongType for a handle of the wrong kind. */
#ifndef ZOLF_CONTENT_ELEMENTS_H_
#define ZOLF_CONTENT_ELEMENTS_H_

#include "zolf/base.h"
#include "zolf/content_objects.h"
#include "zolf/cos.h"
#include "zolf/geometry.h"

ZOLF_BEGIN_DECLS

/* Flags of PDEElementCopy. */
enum {
  kPDEElementCopyDefaultGState = 1, /* a graphic element's copy has the default graphics state */
  kPDEElementCopyClipping = 2       /* the copy shares the source's clip */
};

/* --- Any element --- */

/* A copy of the element, which the caller releases. Error 0 for a kind that cannot be copied. */
ZOLF_API PDEElement PDEElementCopy(PDEElement element, uint32_t flags);
/* The element's bounding box in user space; an element with nothing in it gives
 * {0x7FFFFFFE, 0x80000001, 0x80000001, 0x7FFFFFFE}. Raises kErrBadParameter for a null `box`. */
ZOLF_API void PDEElementGetBBox(PDEElement element, KSFixedRect* box);
/* The clip, lent; null when the element is not clipped. */
ZOLF_API PDEClip PDEElementGetClip(PDEElement element);
/* The element takes a reference to the clip and gives up its old one. Null removes the clip. */
ZOLF_API void PDEElementSetClip(PDEElement element, PDEClip clip);
/* The element's matrix; all zeros for kinds that have none. */
ZOLF_API void PDEElementGetMatrix(PDEElement element, KSFixedMatrix* matrix);
/* Whether the element has a graphics state, which it copies into `state` (of `size` bytes) if
 * given. False, without raising, for what is not an element. */
/* The graphics state of a graphic element, by the sized-copy rule; its handles are lent.
 * kErrBadParameter for an element without one. */
ZOLF_API void PDEElementGetGState(PDEElement element, PDEGraphicState* state, uint32_t size);
/* Line width, caps, joins, miter limit, flatness and intent that the extended state sets move into
 * the state's own fields. */
ZOLF_API void PDEElementSetGState(PDEElement element, const PDEGraphicState* state, uint32_t size);
ZOLF_API void PDEElementSetMatrix(PDEElement element, KSFixedMatrix matrix);
/* The default state, as far as `size` holds it; the caller releases the two DeviceGray spaces. */
ZOLF_API void PDEDefaultGState(PDEGraphicState* state, uint32_t size);
ZOLF_API KSBool PDEElementHasGState(PDEElement element, PDEGraphicState* state, uint32_t size);
/* Whether the element is drawn at the point. False outside its box; a kind without an exact test
 * raises kErrPDEWrongType inside it. */
ZOLF_API KSBool PDEElementIsAtPoint(PDEElement element, KSFixedPoint point);
/* The same for a rectangle, which touching counts as meeting. */
ZOLF_API KSBool PDEElementIsAtRect(PDEElement element, KSFixedRect rect);

/* --- Contents --- */

/* A new empty content, which the caller releases. */
ZOLF_API PDEContent PDEContentCreate(void);
ZOLF_API int32_t PDEContentGetNumElems(PDEContent content);
/* The element at the index, lent; null outside the list. */
ZOLF_API PDEElement PDEContentGetElem(PDEContent content, int32_t index);
/* Inserts the element after the one at `index`: first for a negative index, last for one past the
 * end. The content takes a reference. A null element does nothing. */
ZOLF_API void PDEContentAddElem(PDEContent content, int32_t index, PDEElement element);
/* Removes the element at the index and gives up the content's reference; nothing outside. */
ZOLF_API void PDEContentRemoveElem(PDEContent content, int32_t index);
/* Copies the attributes into `attrs`, a record of `size` bytes. */
ZOLF_API void PDEContentGetAttrs(PDEContent content, PDEContentAttrs* attrs, uint32_t size);
/* The colour space under DefaultGray, DefaultRGB or DefaultCMYK, lent; null when not set. */
ZOLF_API PDEColorSpace PDEContentGetDefaultColorSpace(PDEContent content, KSAtom key);
/* Sets it, with a reference of the content's own; other keys change nothing. */
ZOLF_API void PDEContentSetDefaultColorSpace(PDEContent content, KSAtom key, PDEColorSpace space);
/* Tell the structure layer's record, if the content has one, where the content comes from. */
ZOLF_API void PDEContentSetPage(PDEContent content, CosObj page);
ZOLF_API void PDEContentSetContainingStream(PDEContent content, CosObj stream);
ZOLF_API void PDEContentSetStreamOwner(PDEContent content, CosObj owner);

/* Reads `contents` (null, a page or form dictionary, a stream or an array of streams) with
 * `resources`, which may be null, into a new content that the caller releases. Null contents give
 * an empty content. Raises kErrBadParameter for a null pointer, contents of another kind or
 * resources of another document, and the reader's error for content it cannot read. */
ZOLF_API PDEContent PDEContentCreateFromCosObj(const CosObj* contents, const CosObj* resources);
/* Receives a top-level element, lent; false ends the enumeration. */
typedef KSBool (*PDEElementEnumProc)(PDEElement element, void* client_data);
/* Reads the contents as PDEContentCreateFromCosObj does and calls `proc` with each top-level
 * element in order until it answers false. `flags` are not read. */
ZOLF_API void PDEEnumElements(const CosObj* contents, const CosObj* resources, uint32_t flags,
                              PDEElementEnumProc proc, void* client_data);
/* The operator of an element that the reader did not recognise. */
ZOLF_API KSAtom PDEUnknownGetOpName(PDEUnknown element);

/* What PDEContentGetResources lists. */
enum { kPDEContentFonts = 0, kPDEContentXObjects = 1, kPDEContentColorSpaces = 2 };
/* The number of distinct resources of the kind that the content's elements use, and, when
 * `resources` is not null, the objects themselves, lent, in no particular order. Call it with null
 * to learn how many entries the array needs. Raises kErrBadParameter for another kind. */
ZOLF_API int32_t PDEContentGetResources(PDEContent content, int32_t kind, PDEObject* resources);
/* Adds to the resources dictionary `destination`, of document `doc`, what `source` has and it
 * lacks: names of ProcSet, and entries of the resource categories. Entries present stay. */
ZOLF_API void PDEMergeResourcesDict(const CosObj* destination, CosDoc doc, const CosObj* source);

/* --- Containers: marked content with a tag and a nested content --- */

/* A container with no content, which the caller releases. `dict` may be null; with `is_inline`
 * the dictionary is written after the tag, else named among the resources. */
ZOLF_API PDEContainer PDEContainerCreate(KSAtom tag, const CosObj* dict, KSBool is_inline);
/* The nested content, lent; null until one is set. */
ZOLF_API PDEContent PDEContainerGetContent(PDEContainer container);
/* The container takes a reference to the content and gives up the old one. */
ZOLF_API void PDEContainerSetContent(PDEContainer container, PDEContent content);
/* Writes the dictionary and the inline flag to the outputs that are not null; returns whether
 * there is a dictionary. */
ZOLF_API KSBool PDEContainerGetDict(PDEContainer container, CosObj* dict, KSBool* is_inline);
/* Null removes the dictionary. */
ZOLF_API void PDEContainerSetDict(PDEContainer container, const CosObj* dict, KSBool is_inline);
ZOLF_API KSAtom PDEContainerGetMCTag(PDEContainer container);
ZOLF_API void PDEContainerSetMCTag(PDEContainer container, KSAtom tag);

/* The same for a begin marker, which stands for BMC or BDC without its EMC in the same list. */
ZOLF_API PDEBeginContainer PDEBeginContainerCreate(KSAtom tag, const CosObj* dict,
                                                   KSBool is_inline);
ZOLF_API KSBool PDEBeginContainerGetDict(PDEBeginContainer begin, CosObj* dict, KSBool* is_inline);
ZOLF_API void PDEBeginContainerSetDict(PDEBeginContainer begin, const CosObj* dict,
                                       KSBool is_inline);
ZOLF_API KSAtom PDEBeginContainerGetMCTag(PDEBeginContainer begin);
ZOLF_API void PDEBeginContainerSetMCTag(PDEBeginContainer begin, KSAtom tag);
/* Markers, which the caller releases. */
ZOLF_API PDEEndContainer PDEEndContainerCreate(void);
ZOLF_API PDEBeginGroup PDEBeginGroupCreate(void);
ZOLF_API PDEEndGroup PDEEndGroupCreate(void);

/* --- Groups and marked-content points --- */

/* A group with no content, which the caller releases. */
ZOLF_API PDEGroup PDEGroupCreate(void);
/* The content, lent; null until one is set. */
ZOLF_API PDEContent PDEGroupGetContent(PDEGroup group);
/* The group takes a reference to the content and gives up the old one. */
ZOLF_API void PDEGroupSetContent(PDEGroup group, PDEContent content);
/* A point of marked content (MP or DP), which the caller releases. */
ZOLF_API PDEPlace PDEPlaceCreate(KSAtom tag, const CosObj* dict, KSBool is_inline);
ZOLF_API KSAtom PDEPlaceGetMCTag(PDEPlace place);
ZOLF_API void PDEPlaceSetMCTag(PDEPlace place, KSAtom tag);
ZOLF_API KSBool PDEPlaceGetDict(PDEPlace place, CosObj* dict, KSBool* is_inline);
ZOLF_API void PDEPlaceSetDict(PDEPlace place, const CosObj* dict, KSBool is_inline);

/* --- Clips --- */

/* Receives an element of a clip; false ends the enumeration. */
typedef KSBool (*PDEClipEnumProc)(PDEElement element, void* client_data);

/* A new empty clip, which the caller releases. */
ZOLF_API PDEClip PDEClipCreate(void);
/* A clip of copies of the elements, with the default graphics state; the caller releases it. */
ZOLF_API PDEClip PDEClipCopy(PDEClip clip);
/* Inserts after the element at `index`, as PDEContentAddElem does. Only paths, texts, points,
 * markers and containers or groups of them may clip; anything else raises kErrPDEWrongType. */
ZOLF_API void PDEClipAddElem(PDEClip clip, int32_t index, PDEElement element);
/* Removes `count` elements from the index on, as many as there are. */
ZOLF_API void PDEClipRemoveElems(PDEClip clip, int32_t index, int32_t count);
/* The element at the index, lent; null outside the list. */
ZOLF_API PDEElement PDEClipGetElem(PDEClip clip, int32_t index);
ZOLF_API int32_t PDEClipGetNumElems(PDEClip clip);
/* Calls `proc` with the elements, those of containers and groups one by one, points left out.
 * Returns false if `proc` did. */
ZOLF_API KSBool PDEClipFlattenedEnumElems(PDEClip clip, PDEClipEnumProc proc, void* client_data);

ZOLF_END_DECLS

#endif /* ZOLF_CONTENT_ELEMENTS_H_ */
