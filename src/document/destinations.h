// Structure destinations, which name a structure element instead of a page (ISO 32000-2, 12.3.2.3),
// and more about those of zolf/destination.h.
#pragma once

#include <cstdint>

#include "zolf/destination.h"

namespace zolf {

// -1 unless the page is one of the document's.
int32_t PDViewDestGetPageNumInDoc(PDViewDest dest, PDDoc doc);

// As their namesakes for view destinations. An element of another document is named by its ID.
CosObj PDStructDestCreate(PDDoc doc, CosObj element, KSAtom fit, const KSFixedRect* rect,
                          KSFixed zoom);
void PDStructDestDestroy(CosObj dest);
KSBool PDStructDestIsValid(CosObj dest);
CosObj PDStructDestFromCosObj(CosObj obj);
CosObj PDStructDestGetCosObj(CosObj dest);
void PDStructDestGetAttr(CosObj dest, KSAtom* fit, KSFixedRect* rect, KSFixed* zoom);
// The element; or null, with `id` set, if the destination names one by its ID.
CosObj PDStructDestGetStructElem(CosObj dest, KSText id);

}  // namespace zolf
