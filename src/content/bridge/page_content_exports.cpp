// The exported functions of the page-content cache.
#include "content/bridge/page_content_cache.h"
#include "zolf/page_content.h"

using namespace zolf;

// Makes the thread's cache on first use. The result is borrowed, not owned: the client keeps it
// through its hold and gives it back with PDPageReleasePDEContent. A null page gives null.
PDEContent PDPageAcquirePDEContent(PDPage page, void* client) {
  return Guard(
      [&] { return reinterpret_cast<PDEContent>(PDPageContentCache().Acquire(page, client)); });
}

// Uses a lookup that creates nothing, so releasing on a thread without a cache returns 0.
int32_t PDPageReleasePDEContent(PDPage page, void* client) {
  return Guard([&] {
    PageContentCache* cache = FindPageContentCache();
    return cache ? cache->Release(page, client) : 0;
  });
}

// The inner Try turns an error into false, where PDPageSetPDEContentCanRaise lets it out. A page
// with no entry has nothing to write and gives true.
KSBool PDPageSetPDEContent(PDPage page, void* client) {
  return Guard([&] {
    return KSBool{Try([&] { PDPageContentCache().SetContent(page, client); }) == kNoError};
  });
}

void PDPageSetPDEContentCanRaise(PDPage page, void* client) {
  Guard([&] { PDPageContentCache().SetContent(page, client); });
}

void PDPagePDEContentWasChanged(PDPage page, void* client) {
  Guard([&] {
    if (PageContentCache* cache = FindPageContentCache()) cache->ContentWasChanged(page, client);
  });
}

// Creates the cache if need be, so a client can register before any page is acquired. The
// registration belongs to the calling thread's cache.
void PDPageRegisterForPDEContentChanged(PDPagePDEContentDidChangeProc proc, void* client) {
  Guard([&] {
    PageContentCache& cache = PDPageContentCache();
    cache.Register(cache.changed_callbacks(), reinterpret_cast<void*>(proc), client);
  });
}

void PDPageUnRegisterForPDEContentChanged(PDPagePDEContentDidChangeProc proc, void* client) {
  Guard([&] {
    PageContentCache& cache = PDPageContentCache();
    cache.Unregister(cache.changed_callbacks(), reinterpret_cast<void*>(proc), client);
  });
}

void PDPageRegisterForPDEContentNotCached(PDPagePDEContentNotCachedProc proc, void* client) {
  Guard([&] {
    PageContentCache& cache = PDPageContentCache();
    cache.Register(cache.not_cached_callbacks(), reinterpret_cast<void*>(proc), client);
  });
}

void PDPageUnRegisterForPDEContentNotCached(PDPagePDEContentNotCachedProc proc, void* client) {
  Guard([&] {
    PageContentCache& cache = PDPageContentCache();
    cache.Unregister(cache.not_cached_callbacks(), reinterpret_cast<void*>(proc), client);
  });
}

KSBool PDPageGetPDEContentFlags(PDPage page, uint32_t* flags) {
  return Guard([&] {
    PageContentCache* cache = FindPageContentCache();
    PageContentEntry* entry = cache ? cache->Find(page) : nullptr;
    if (!entry) return KSBool{false};
    // A null pointer is allowed, which makes the call a plain test for a cached page.
    if (flags) *flags = entry->write_flags;
    return KSBool{true};
  });
}

KSBool PDPageSetPDEContentFlags(PDPage page, uint32_t flags) {
  return Guard([&] {
    PageContentCache* cache = FindPageContentCache();
    PageContentEntry* entry = cache ? cache->Find(page) : nullptr;
    if (!entry) return KSBool{false};
    // Bit 4 excludes all others; without it bit 2 is cleared and bit 1 set. So 6 becomes 4, 2
    // becomes 1 and 8 becomes 9.
    entry->write_flags = (flags & 4) ? 4 : ((flags & ~2u) | 1);
    return KSBool{true};
  });
}

KSBool PDPageGetPDEContentFilters(PDPage page, int32_t* count, KSAtom* filters) {
  return Guard([&] {
    PageContentCache* cache = FindPageContentCache();
    PageContentEntry* entry = cache ? cache->Find(page) : nullptr;
    if (!entry) return KSBool{false};
    if (count) *count = entry->filter_count;
    // The caller's array needs room for the entry's count, at most four. Passing null filters
    // first obtains that count.
    if (filters) std::copy_n(entry->filters.begin(), entry->filter_count, filters);
    return KSBool{true};
  });
}

KSBool PDPageSetPDEContentFilters(PDPage page, int32_t count, const KSAtom* filters) {
  return Guard([&] {
    PageContentCache* cache = FindPageContentCache();
    PageContentEntry* entry = cache ? cache->Find(page) : nullptr;
    if (!entry) return KSBool{false};
    // Counts are brought into the entry's array size: 6 keeps the first four and -1 keeps none.
    // The filters take effect at the next SetContent and are lost when the entry is dropped.
    const int32_t kept = std::clamp<int32_t>(count, 0, 4);
    Require(kept == 0 || filters != nullptr, kErrBadParameter);
    entry->filter_count = kept;
    std::copy_n(filters, kept, entry->filters.begin());
    return KSBool{true};
  });
}

// Until resumed, page changes do not make the entry stale. Changes that arrive meanwhile are not
// replayed by PDPageResumePDEContentChanged.
void PDPageSuspendPDEContentChanged(PDPage page) {
  Guard([&] {
    if (PageContentCache* cache = FindPageContentCache()) cache->Suspend(page);
  });
}

void PDPageResumePDEContentChanged(PDPage page) {
  Guard([&] {
    if (PageContentCache* cache = FindPageContentCache()) cache->Resume(page);
  });
}
