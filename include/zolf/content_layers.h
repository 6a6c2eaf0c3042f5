/* Optional content in page-content elements: making a context's view of it permanent.
 *
 * Functions raise kErrBadParameter for null handles, except where they say otherwise. */
#ifndef ZOLF_CONTENT_LAYERS_H_
#define ZOLF_CONTENT_LAYERS_H_

#include "zolf/base.h"
#include "zolf/content_objects.h"
#include "zolf/document.h"
#include "zolf/layer_context.h"

ZOLF_BEGIN_DECLS

/* The membership of an image or form XObject, or of a container tagged OC; null for any other
 * element. */
ZOLF_API PDOCMD PDEElementGetOCMD(PDEElement element);
/* Whether the element's first occurrence in `content`, inside the forms and containers around
 * it, is visible in `context`; false when it does not occur. Without a content, whether its own
 * membership is (true without one). */
ZOLF_API KSBool PDEElementIsCurrentlyVisible(PDEElement element, PDEContent content,
                                             PDOCContext context);
/* The number of occurrences of the element in `content`, depth first; the visibilities of the
 * first `capacity` of them go to `visibilities`. 0 for a null element or content. */
ZOLF_API int32_t PDEElementGetAllVisibilities(PDEElement element, PDEContent content,
                                              PDOCContext context, KSBool* visibilities,
                                              int32_t capacity);
/* Changes the states of `context` so that the element's first occurrence in `content` is
 * visible, and returns whether it is; false when it does not occur. */
ZOLF_API KSBool PDEElementMakeVisible(PDEElement element, PDEContent content, PDOCContext context);
/* Marks an image or form XObject or a container with `membership` (an unmarked container gets a
 * marked one around all it holds); nothing for other elements. Raises kErrImageIsInline for an
 * inline image, kErrDifferentDocuments for a membership of another document, kErrBadLayer when a
 * container is to be wrapped by a membership that is no dictionary, kErrNotPermitted when the
 * document may not be modified. */
ZOLF_API void PDEElementSetOCMD(PDEElement element, PDOCMD membership);
/* Takes the membership away; raises as PDEElementSetOCMD does. */
ZOLF_API void PDEElementRemoveOCMD(PDEElement element);

/* Deletes the elements of `content` that `context` hides and drops the optional-content marking
 * of those it shows, inside forms and containers too. Returns whether the list changed. */
ZOLF_API KSBool PDEContentFlattenOC(PDEContent content, PDOCContext context);
/* The same for the page's content, which is written back when it changed, and its annotations:
 * a hidden one is removed, a visible one loses its OC entry. */
ZOLF_API KSBool PDPageFlattenOC(PDPage page, PDOCContext context);
/* Flattens every page with `context` (null: the document's own), then removes the document's
 * optional content altogether. Returns whether some page changed; false without changing
 * anything for a null document or one that may not be modified. */
ZOLF_API KSBool PDDocFlattenOC(PDDoc doc, PDOCContext context);

ZOLF_END_DECLS

#endif /* ZOLF_CONTENT_LAYERS_H_ */
