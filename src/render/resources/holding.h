// Lets a client keep a document's resources between drawings.
#pragma once

#include "document/document.h"
#include "render/resources/resource_cache.h"

namespace zolf {

inline void PDDocHoldResourceCache(PDDoc doc) {
  PDDocCheckValid(doc);
  ResCacheSetRetain(doc, true);
}

inline void PDDocReleaseResourceCache(PDDoc doc, KSBool purge) {
  PDDocCheckValid(doc);
  ResCacheSetRetain(doc, false);
  if (purge) ResCachePurgeDoc(doc);
}

}  // namespace zolf
