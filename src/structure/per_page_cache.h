// A cache of a client's data for a few pages. When it is full, the entry added first goes; all the
// entries of a document go when that closes. These are function-table entries.
#pragma once

#include <cstdint>

#include "zolf/document.h"

namespace zolf {

class CPerPageCache;

// The cache calls the procedure when it drops the entry.
struct PDPerPageCacheEntryRec {
  void (*destroyProc)(void* client_data);
  void* clientData;
};

// How many entries a cache takes before it starts afresh: it then drops all that it holds.
inline constexpr uint64_t kPerPageCacheMostAdds = 0xFFFFFFFF;

// Null if there is no memory. With room for 0 entries it drops each at once.
CPerPageCache* PDPerPageCacheNew(uint64_t capacity);
// The same, starting afresh after `most_adds` entries.
CPerPageCache* NewPerPageCache(uint64_t capacity, uint64_t most_adds);
void PDPerPageCacheAdd(CPerPageCache* cache, PDDoc doc, int32_t page,
                       const PDPerPageCacheEntryRec* entry);
// `entry` may be null.
KSBool PDPerPageCacheLookup(CPerPageCache* cache, PDDoc doc, int32_t page,
                            PDPerPageCacheEntryRec* entry);
void PDPerPageCacheDestroy(CPerPageCache* cache);

}  // namespace zolf
