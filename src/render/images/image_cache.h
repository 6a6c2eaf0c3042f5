// The thread's cache of decoded samples, for images that are drawn again. The least recently used
// go first.
#pragma once

#include <cstdint>

#include "cos/objects/views.h"
#include "graphics/model/image.h"
#include "zolf/document.h"

namespace zolf {

// One way of decoding one stream.
struct DecodedImageKey {
  PDDoc doc;
  CosStream stream;
  int reduction = 0;  // how often the size is halved
  bool alpha = false;
};

// Opens a reading. With `whole` it must give all samples, and not just those that were asked for.
using RowOpener = FunctionRef<Ref<vexel::ImageRows>(bool whole)>;

// Answers from the cache if it can. A small image is kept at once, and a larger one when it comes
// again, so that a page's one big picture streams through without being held.
Ref<vexel::ImageRows> OpenCachedRows(const DecodedImageKey& key, const vexel::ImageInfo& info,
                                     RowOpener open);

// Empties the saving thread's cache whenever a document is saved.
void StartImageCacheUpkeep();

// Empties the cache. It never has less room than 512 KB.
void IESetImageCacheSize(uint64_t bytes);
uint64_t ImageCacheBytesInUse();

}  // namespace zolf
