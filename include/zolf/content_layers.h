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
