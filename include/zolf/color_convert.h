// Colour conversion of documents: the procedures that "KestColorHFT" offers for it. They raise
// as the rest of the library does.
#ifndef ZOLF_COLOR_CONVERT_H_
#define ZOLF_COLOR_CONVERT_H_

#include "zolf/color.h"
#include "zolf/document.h"

#ifdef __cplusplus
extern "C" {
#endif

// 44: stores a GTS_PDFX output intent whose DestOutputProfile is the profile, in place of the
// document's first GTS_PDFX one, or after the others. A profile that is not gray, RGB or CMYK
// raises kErrBadColorSpace and changes nothing.
typedef void (*CCEmbedOutputIntentProc)(PDDoc doc, KCEProfile profile);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_COLOR_CONVERT_H_
