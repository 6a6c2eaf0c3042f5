/* A raise jumps past the code that would release things, so the demo keeps them on one stack. */
#include <stdlib.h>
#include <string.h>

#include "demo.h"
#include "zolf/atom.h"
#include "zolf/memory.h"
#include "zolf/page.h"
#include "zolf/permissions.h"

/* The most things held at once, not over a whole run; a loop that releases to a mark on each turn
   can handle any number of pages. */
enum { kMostOwned = 64 };

/* Each entry pairs a thing with the function that releases it. Entries below owned_count are live. */
static struct Owned {
  void* thing;
  void (*release)(void* thing);
} owned[kMostOwned];
static size_t owned_count;

/* Puts the thing on the stack and returns it, so a call that creates something can be wrapped
   directly. NULL raises kErrNoMemory and is not stored; a full stack ends the process. */
void* Own(void* thing, void (*release)(void* thing)) {
  if (!thing) KSRaise(kErrNoMemory);
  if (owned_count == kMostOwned) abort();
  owned[owned_count++] = (struct Owned){thing, release};
  return thing;
}

/* Take the mark before acquiring things and pass it to ReleaseTo to release just those, as nup
   does for each sheet. */
size_t OwnedMark(void) { return owned_count; }

/* A raise from a release function is reported as a warning and stops here, so the entries below it
   are still released. */
static void Release(struct Owned entry) {
  KS_TRY { entry.release(entry.thing); }
  KS_HANDLER { Report(KS_ERROR_CODE, "warning"); }
  KS_END_TRY
}

/* Releases the newest first, so a page goes before the document it came from. The count drops
   before the release runs, so an entry is not released twice. */
void ReleaseTo(size_t mark) {
  while (owned_count > mark) Release(owned[--owned_count]);
}

static void ReleasePath(void* path) { KSFileSysReleasePathName(NULL, path); }
static void ReleasePage(void* page) { PDPageRelease(page); }
static void DestroyText(void* text) { KSTextDestroy(text); }

static void CloseDocument(void* doc) {
  /* Has to come before the close, while the document can still be asked for its problems. */
  ReportProblems(doc);
  PDDocClose(doc);
}

KSPathName PathOf(const char* path) {
  KSPathName name = KSFileSysCreatePathName(NULL, KSAtomFromString("Cstring"), path, NULL);
  if (!name) KSRaise(kErrFileNotFound);
  return Own(name, ReleasePath);
}

/* Called back while a document is opened, with the password given to PDDocOpenEx. Without one it
   answers no at once. */
static KSBool OfferPassword(PDDoc doc, void* password) {
  return password &&
         PDDocPermRequest(doc, kPDPermObjDoc, kPDPermOpOpen, password) == kPDPermGranted;
}

PDDoc OpenDocument(const char* path, const Options* options) {
  if (strstr(path, "::")) return OpenNestedDocument(path, options);
  return OpenDocumentAt(PathOf(path), NULL, path, options);
}

PDDoc OpenDocumentAt(KSPathName name, KSFileSys fs, const char* path, const Options* options) {
  volatile PDDoc doc = NULL;
  KS_TRY { doc = PDDocOpenEx(name, fs, OfferPassword, (void*)options->password, true); }
  /* The message names the path and, if a password was the obstacle, whether one was given. The
     raise then goes on, so callers get a document or do not return. */
  KS_HANDLER {
    const bool refused = KS_ERROR_CODE == kErrNeedsPassword;
    Report(kNoError, "cannot open %s%s", path,
           refused ? (options->password ? " with that password" : " without --password") : "");
    KSRaise(KS_ERROR_CODE);
  }
  KS_END_TRY
  Own(doc, CloseDocument);
  /* The library lends a repaired file only for reading; the demo edits and saves what it repairs,
   * so it asks again, with the password if there is one. */
  if (PDDocGetFlags(doc) & kPDDocWasRepaired) {
    const PDPermFlags editing = kPDPermEdit | kPDPermEditNotes | kPDPermSave;
    PDDocAuthorize(doc, editing, (void*)(options->password ? options->password : ""));
  }
  return doc;
}

PDPage AcquirePage(PDDoc doc, int index) { return Own(PDDocAcquirePage(doc, index), ReleasePage); }

KSText OwnText(KSText text) { return Own(text, DestroyText); }

/* The string belongs to the stack: it is valid until ReleaseTo passes its entry, and the caller
   must not free it. */
const char* Utf8Of(KSText text) { return Own(KSTextGetUnicodeCopy(text, kKSUTF8), KSfree); }

/* Turns pages counted from 1 into an inclusive range counted from 0. In a document of 10 pages,
   3-99 gives 2 to 9, and no range gives 0 to 9. On false, first and last are left unset. */
bool GetPageRange(PDDoc doc, const Options* options, int* first, int* last) {
  const int count = PDDocGetNumPages(doc);
  if (options->first_page > count) {
    Report(0, "--pages starts at %d, but %s has %d page%s", options->first_page,
           options->operands[0], count, count == 1 ? "" : "s");
    return false;
  }
  *first = options->first_page ? options->first_page - 1 : 0;
  *last = (options->last_page && options->last_page < count ? options->last_page : count) - 1;
  return true;
}
