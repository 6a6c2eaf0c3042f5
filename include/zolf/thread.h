// Article threads: rings of rectangles, called beads, that a reader follows from page to page
// (ISO 32000-1, 12.4.3). Threads and beads are their dictionaries.
//
// What makes, adds or removes one raises kErrNotPermitted unless the document may be changed.
#ifndef ZOLF_THREAD_H_
#define ZOLF_THREAD_H_

#include "zolf/page.h"
#include "zolf/text.h"

ZOLF_BEGIN_DECLS

typedef CosObj PDThread;
typedef CosObj PDBead;

enum { kPDBeforeFirstThread = -1, kPDLastThread = -2 };

// The number of threads; 0 if their list is damaged.
ZOLF_API int32_t PDDocGetNumThreads(PDDoc doc);
// Null if there is no thread at that index.
ZOLF_API PDThread PDDocGetThread(PDDoc doc, int32_t index);
// -1 if the thread is not in the document's list.
ZOLF_API int32_t PDDocGetThreadIndex(PDDoc doc, PDThread thread);
// Puts the thread into the list, behind the one at index `after`: kPDBeforeFirstThread puts it
// first, kPDLastThread or an index past the end last. An index below kPDLastThread raises
// kErrArrayBoundsClass4, and what is no dictionary kErrBadThread, each after PDDocDidAddThread
// is sent as for a success.
ZOLF_API void PDDocAddThread(PDDoc doc, int32_t after, PDThread thread);
// Destroys a thread of the list, with its beads.
ZOLF_API void PDDocRemoveThread(PDDoc doc, int32_t index);

// An empty thread that is not in the list yet.
ZOLF_API PDThread PDThreadNew(PDDoc doc);
// Destroys only the thread's dictionary.
ZOLF_API void PDThreadDestroy(PDThread thread);
// Whether it is a dictionary.
ZOLF_API KSBool PDThreadIsValid(PDThread thread);
// Null for an invalid thread.
ZOLF_API CosObj PDThreadGetCosObj(PDThread thread);
// The thread of a dictionary. This and the next two raise kErrBadThread for an invalid thread.
ZOLF_API PDThread PDThreadFromCosObj(CosObj obj);
// The thread's first bead, or null if there is none.
ZOLF_API PDBead PDThreadGetFirstBead(PDThread thread);
// Makes `bead` the first, and the thread its own.
ZOLF_API void PDThreadSetFirstBead(PDThread thread, PDBead bead);
// Copies what fits of an entry such as "Title", terminated, and returns its length. Without a
// buffer it returns the whole length.
ZOLF_API int32_t PDThreadGetInfo(PDThread thread, const char* key, char* buffer,
                                 int32_t buffer_size);
// The value is a PDF text string.
ZOLF_API void PDThreadSetInfo(PDThread thread, const char* key, const char* value, int32_t length);
// Sets `value` to an entry, which is empty when absent.
ZOLF_API void PDThreadGetInfoKSText(PDThread thread, KSText key, KSText value);
// Sets an entry to a text.
ZOLF_API void PDThreadSetInfoKSText(PDThread thread, KSText key, KSText value);

// A bead on the page, in a ring of its own.
ZOLF_API PDBead PDBeadNew(PDPage page, const KSFixedRect* rect);
// Takes the bead out of its ring and off its page, and destroys it.
ZOLF_API void PDBeadDestroy(PDBead bead);
// Whether it is a dictionary with a rectangle.
ZOLF_API KSBool PDBeadIsValid(PDBead bead);
// Whether the two are the same bead.
ZOLF_API KSBool PDBeadEqual(PDBead a, PDBead b);
// Null for an invalid bead.
ZOLF_API CosObj PDBeadGetCosObj(PDBead bead);
// Raises kErrBadBead unless the object is a valid bead.
ZOLF_API PDBead PDBeadFromCosObj(CosObj obj);
// The next bead in the ring.
ZOLF_API PDBead PDBeadGetNext(PDBead bead);
// The bead before it in the ring.
ZOLF_API PDBead PDBeadGetPrev(PDBead bead);
// Puts `new_bead`, which is in no other ring, behind `bead`.
ZOLF_API void PDBeadInsert(PDBead bead, PDBead new_bead);
// Null if its ring belongs to no thread.
ZOLF_API PDThread PDBeadGetThread(PDBead bead);
// Its place in its thread, or -1 if the thread does not lead to it. Raises kErrBadThread if it has
// no thread.
ZOLF_API int32_t PDBeadGetIndex(PDBead bead);
// The bead's page, which the caller releases; or null.
ZOLF_API PDPage PDBeadAcquirePage(PDBead bead, PDDoc doc);
// Moves the bead to the page.
ZOLF_API void PDBeadSetPage(PDBead bead, PDPage page);
// The rectangle as it is written, not normalised.
ZOLF_API void PDBeadGetRect(PDBead bead, KSFixedRect* rect);
// Sets the rectangle as given; a null `rect` raises kErrBadParameter.
ZOLF_API void PDBeadSetRect(PDBead bead, const KSFixedRect* rect);

ZOLF_END_DECLS

#endif  // ZOLF_THREAD_H_
