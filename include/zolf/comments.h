// Moving comments between documents, directly or as FDF (ISO 32000-1, 12.7.7).
//
// Links, widgets and multimedia annotations are no comments. A pop-up goes with its comment and is
// counted; a reply finds its parent again by name. Monitors and filters may be null, and the
// reserved arguments are not used.
#ifndef ZOLF_COMMENTS_H_
#define ZOLF_COMMENTS_H_

#include "zolf/annot.h"
#include "zolf/progress.h"

ZOLF_BEGIN_DECLS

// False keeps the comment out.
typedef KSBool (*PDExportFilterProc)(PDDoc doc, PDPage page, PDAnnot annot, PDAnnot copy);
typedef KSBool (*PDImportFilterProc)(PDDoc doc, PDPage page, PDAnnot copy);

// Some annotations of one page.
typedef struct PDAnnotSelection {
  int32_t count;
  const PDAnnot* annots;
} PDAnnotSelection;

// A new FDF document, which the caller closes, with all comments but not their appearances. `count`
// may be null.
ZOLF_API CosDoc PDDocExportNotes(PDDoc doc, void* reserved1, void* reserved2,
                                 KSProgressMonitor monitor, void* monitor_data,
                                 PDExportFilterProc filter, int32_t* count);
// The same for chosen comments. `selection` has an entry for each page of the document.
ZOLF_API CosDoc PDDocExportSomeNotes(PDDoc doc, void* reserved1, void* reserved2,
                                     KSProgressMonitor monitor, void* monitor_data,
                                     PDExportFilterProc filter, const PDAnnotSelection* selection,
                                     int32_t* count);
// Adds the comments of an FDF document to their pages, and returns how many were added. An error
// while adding to a page is logged and ends that page only; what it kept out is not counted.
// Raises kErrNotPermittedClass2 when security forbids it.
ZOLF_API int32_t PDDocImportCosDocNotes(PDDoc doc, CosDoc fdf, void* reserved1, void* reserved2,
                                        void* reserved3, KSProgressMonitor monitor,
                                        void* monitor_data, PDImportFilterProc filter);
// The same from another document, each to the page of the same number.
ZOLF_API int32_t PDDocImportNotes(PDDoc doc, PDDoc source, KSProgressMonitor monitor,
                                  void* monitor_data, PDImportFilterProc filter);

ZOLF_END_DECLS

#endif  // ZOLF_COMMENTS_H_
