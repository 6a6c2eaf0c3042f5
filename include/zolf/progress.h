// The procedures through which a long operation reports its progress and can be cancelled.
#ifndef ZOLF_PROGRESS_H_
#define ZOLF_PROGRESS_H_

#include "zolf/base.h"
#include "zolf/text.h"

// Any procedure may be NULL, but some operations, saving among them, report durations, values and
// texts only to a record that has every one of the last five. A procedure may call KSRaise.
//
// What endOperation raises at the end of work that went well fails most operations with that code,
// unless an earlier error failed them first: saving (the target file is left as it was), inserting
// pages and importing comments (both undone), replacing and deleting pages, editing thumbnails,
// exporting comments, enumerating, merging and embedding fonts, building the reference map (which
// is not kept) and storing embedded files. Redaction (RedactApply, RedactApplyParams) and
// watermarks and backgrounds (PDDocAddWatermarkFromPDPage, PDDocAddWatermarkFromText) log it and
// drop it instead: their result is their work's own. Colour conversion never begins or ends an
// operation.
typedef struct KSProgressProcs {
  size_t size;  // sizeof(KSProgressProcs)
  void (*beginOperation)(void* client_data);
  void (*endOperation)(void* client_data);
  void (*setDuration)(int32_t duration, void* client_data);
  void (*setCurrValue)(int32_t value, void* client_data);
  int32_t (*getDuration)(void* client_data);
  int32_t (*getCurrValue)(void* client_data);
  void (*setText)(KSText text, void* client_data);  // the text is borrowed
} KSProgressProcs;

typedef const KSProgressProcs* KSProgressMonitor;

// Returns true to cancel the operation.
typedef KSBool (*KSCancelProc)(void* client_data);

#endif  // ZOLF_PROGRESS_H_
