/* Form elements, each one use of a form XObject with the matrix it is drawn with and its content,
 * read on first need; PostScript XObject elements; and pages placed in a content as forms.
 *
 * Create functions give the caller one reference; PDEFormGetContent adds one. Functions raise
 * kErrPDEWrongType for a handle of the wrong kind and kErrBadParameter for null pointers. */
#ifndef ZOLF_CONTENT_FORMS_H_
#define ZOLF_CONTENT_FORMS_H_

#include "zolf/base.h"
#include "zolf/content_objects.h"
#include "zolf/cos.h"
#include "zolf/document.h"
#include "zolf/geometry.h"

ZOLF_BEGIN_DECLS

/* A form element over the form XObject `xobject`, drawn with `matrix`. When the form has no
 * Resources, `resources` (of the same document, or null) become its Resources. */
ZOLF_API PDEForm PDEFormCreateFromCosObj(const CosObj* xobject, const CosObj* resources,
                                         const KSFixedMatrix* matrix);
/* A form over a deep copy of the form's stream in the same document, with the same matrix. */
ZOLF_API PDEForm PDEFormCreateClone(PDEForm form);
/* The form's content, read from its stream on first use; the caller releases it. */
ZOLF_API PDEContent PDEFormGetContent(PDEForm form);
/* Writes `content` into the form's stream, and keeps it as the form's content. */
ZOLF_API void PDEFormSetContent(PDEForm form, PDEContent content);
ZOLF_API void PDEFormGetCosObj(PDEForm form, CosObj* obj);
/* The form's Matrix followed by the element's matrix. */
ZOLF_API void PDEFormGetMatrix(PDEForm form, KSFixedMatrix* matrix);
/* Whether the form's dictionary has a Group. */
ZOLF_API KSBool PDEFormHasXGroup(PDEForm form);
/* A new transparency group of the form's Group, or null; the caller releases it. */
ZOLF_API PDEXGroup PDEFormAcquireXGroup(PDEForm form);
/* Makes the group the form's Group, copied into the form's document if need be. */
ZOLF_API void PDEFormSetXGroup(PDEForm form, PDEXGroup group);

/* A PostScript XObject element over `stream`, with the identity matrix. */
ZOLF_API PDEPS PDEPSCreateFromCosObj(const CosObj* stream);

/* Bit 0 of PDEContentAddPage's flags: the appearances of every annotation, whatever its subtype. */
enum { kPDEContentAddPageAllAnnots = 1 };

/* Inserts after `index` a form of `page` as `doc` holds it, drawn with the page's default matrix
 * and then `matrix` (or alone when null), clipped to `bbox` or the media box; then a form for the
 * normal appearance of each annotation that is not hidden and whose subtype is in `subtypes` (a
 * list ended by 0xFFFFFFFF, or null for none). */
ZOLF_API void PDEContentAddPage(PDEContent content, int32_t index, CosDoc doc, PDPage page,
                                const KSFixedMatrix* matrix, const KSAtom* subtypes, uint32_t flags,
                                const KSFixedRect* bbox);

ZOLF_END_DECLS

#endif /* ZOLF_CONTENT_FORMS_H_ */
