/* The editable content of pages, shared by every client of a thread that acquires the same page:
 * a page read into elements once, kept in a small cache, and written back on request.
 *
 * A content that PDPageAcquirePDEContent gives is lent until PDPageReleasePDEContent; it stays
 * usable until then even when the page changes, is saved or closed, and a later acquisition
 * reads the page anew. A null page does nothing and answers 0 or false. */
#ifndef ZOLF_PAGE_CONTENT_H_
#define ZOLF_PAGE_CONTENT_H_

#include "zolf/atom.h"
#include "zolf/base.h"
#include "zolf/content_objects.h"
#include "zolf/document.h"

ZOLF_BEGIN_DECLS

/* Told that another client stored the page's content, or that the content left the cache. */
typedef void (*PDPagePDEContentDidChangeProc)(PDPage page, PDEContent content, void* client);
typedef void (*PDPagePDEContentNotCachedProc)(PDPage page, PDEContent content, void* client);

/* The page's content, read on first use; lent until the client releases it. Raises the
 * reader's error for content that cannot be read. */
ZOLF_API PDEContent PDPageAcquirePDEContent(PDPage page, void* client);
/* The number of acquisitions still outstanding. */
ZOLF_API int32_t PDPageReleasePDEContent(PDPage page, void* client);
/* Writes the cached content back as the page's Contents and Resources; false on any error. */
ZOLF_API KSBool PDPageSetPDEContent(PDPage page, void* client);
/* The same, raising what fails; kErrBadParameter for a null page. */
ZOLF_API void PDPageSetPDEContentCanRaise(PDPage page, void* client);
/* Calls the content-changed procedures of the page's other clients. */
ZOLF_API void PDPagePDEContentWasChanged(PDPage page, void* client);
ZOLF_API void PDPageRegisterForPDEContentChanged(PDPagePDEContentDidChangeProc proc, void* client);
ZOLF_API void PDPageUnRegisterForPDEContentChanged(PDPagePDEContentDidChangeProc proc,
                                                   void* client);
ZOLF_API void PDPageRegisterForPDEContentNotCached(PDPagePDEContentNotCachedProc proc,
                                                   void* client);
ZOLF_API void PDPageUnRegisterForPDEContentNotCached(PDPagePDEContentNotCachedProc proc,
                                                     void* client);
/* The writer's flags of the cached content; false when the page has none cached. */
ZOLF_API KSBool PDPageGetPDEContentFlags(PDPage page, uint32_t* flags);
/* Stores 4 for flags with bit 2, else the flags with bit 1 cleared and bit 0 set. */
ZOLF_API KSBool PDPageSetPDEContentFlags(PDPage page, uint32_t flags);
/* The filters that the content is written with, at most 4 names, into `filters` (room for 4). */
ZOLF_API KSBool PDPageGetPDEContentFilters(PDPage page, int32_t* count, KSAtom* filters);
ZOLF_API KSBool PDPageSetPDEContentFilters(PDPage page, int32_t count, const KSAtom* filters);
/* While suspended, changes to the page's contents do not make the cached content stale. */
ZOLF_API void PDPageSuspendPDEContentChanged(PDPage page);
ZOLF_API void PDPageResumePDEContentChanged(PDPage page);

ZOLF_END_DECLS

#endif /* ZOLF_PAGE_CONTENT_H_ */
