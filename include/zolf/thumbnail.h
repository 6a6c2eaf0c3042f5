// The small pictures of its pages that a document can carry (ISO 32000-1, 12.3.4).
#ifndef ZOLF_THUMBNAIL_H_
#define ZOLF_THUMBNAIL_H_

#include "zolf/document.h"
#include "zolf/geometry.h"
#include "zolf/progress.h"
#include "zolf/stream.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _t_PDPageThumb* PDThumb;

// Any procedure may be null. Returning false ends the run.
typedef struct PDThumbMakerProcs {
  size_t size;  // sizeof(PDThumbMakerProcs)
  KSBool (*startPage)(int32_t page, void* client_data);
  // Fills the rows, each padded to a whole byte, in place of the library's own drawing.
  KSBool (*draw)(PDPage page, KSFixed scale, uint16_t width, uint16_t height, void* rows,
                 void* client_data);
  // The thumbnail is borrowed.
  void (*thumbMade)(PDThumb thumb, void* client_data);
} PDThumbMakerProcs;

// Makes thumbnails for the pages of a range that have none, in DeviceGray, DeviceRGB or
// DeviceCMYK. With a `lookup` of hival + 1 colours they are indexed. `maker` may be null.
ZOLF_API void PDDocCreateThumbs(PDDoc doc, int32_t first, int32_t last,
                                const PDThumbMakerProcs* maker, void* maker_data,
                                KSAtom color_space, int32_t bits_per_component, int32_t hival,
                                const char* lookup, KSProgressMonitor monitor, void* monitor_data,
                                KSCancelProc cancel, void* cancel_data);
// Removes the thumbnails of a range of pages.
ZOLF_API void PDDocDeleteThumbs(PDDoc doc, int32_t first, int32_t last, KSProgressMonitor monitor,
                                void* monitor_data);
// Stores a copy of the caller's picture. The last four arguments are read only for Indexed.
ZOLF_API void PDPageSetThumb(PDPage page, int32_t width, int32_t height, int32_t bits_per_component,
                             const char* data, int32_t data_length, KSAtom color_space, KSAtom base,
                             int32_t hival, const char* lookup, int32_t lookup_length);
// Whether the page has one.
ZOLF_API KSBool PDPageHasThumb(PDPage page);
// The page's thumbnail, which keeps the document open until it is released, or null. A malformed
// one raises kErrBadThumbnail; after that the document's pages all give null.
ZOLF_API PDThumb PDPageAcquireThumb(PDPage page);
// Null is ignored.
ZOLF_API void PDThumbRelease(PDThumb thumb);
// Opens the decoded samples; the caller closes the stream. Any output may be null.
ZOLF_API KSStm PDThumbGetImageData(PDThumb thumb, int32_t* height, int32_t* width,
                                   int32_t* bits_per_component, KSAtom* color_space);
// The same for the colour table; null unless the thumbnail is indexed.
ZOLF_API KSStm PDThumbGetIndexedColorSpace(PDThumb thumb, int32_t* hival, KSAtom* base);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_THUMBNAIL_H_
