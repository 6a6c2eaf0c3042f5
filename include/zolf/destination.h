// Destinations: a page and how to show it (ISO 32000-1, 12.3.2). A destination is its array.
#ifndef ZOLF_DESTINATION_H_
#define ZOLF_DESTINATION_H_

#include "zolf/document.h"
#include "zolf/geometry.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef CosObj PDViewDest;

// A coordinate or zoom that leaves the viewer's own as it is.
enum { kPDViewDestUnspecified = kKSFixedMin };

// A direct array of `doc`. `fit` is XYZ, Fit, FitH, FitV, FitR, FitB, FitBH or FitBV; any other
// raises kErrBadAction. A page of another document is named by its number.
ZOLF_API PDViewDest PDViewDestCreate(PDDoc doc, PDPage page, KSAtom fit, const KSFixedRect* rect,
                                     KSFixed zoom);
// Destroys the array. Never raises.
ZOLF_API void PDViewDestDestroy(PDViewDest dest);
// Whether it is an array that starts with a page or a page number.
ZOLF_API KSBool PDViewDestIsValid(PDViewDest dest);
// Raises kErrBadAction unless the object is a valid destination.
ZOLF_API PDViewDest PDViewDestFromCosObj(CosObj obj);
// Null for an invalid destination.
ZOLF_API CosObj PDViewDestGetCosObj(PDViewDest dest);
// Any output may be null. What the fit type does not use is unspecified.
ZOLF_API void PDViewDestGetAttr(PDViewDest dest, int32_t* page_number, KSAtom* fit,
                                KSFixedRect* rect, KSFixed* zoom);
// The destination that a name or string stands for, or null. Anything else is returned as it is.
ZOLF_API PDViewDest PDViewDestResolve(PDViewDest dest, PDDoc doc);

#ifdef __cplusplus
}
#endif

#endif  // ZOLF_DESTINATION_H_
