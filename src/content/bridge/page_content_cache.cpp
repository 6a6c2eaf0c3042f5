/*
 * Keeps parsed page content for one thread, keyed by the page's Cos dictionary, so that clients
 * acquiring the same page share one object. Acquire returns a fresh entry or parses the page into
 * a new or reused slot, Release lowers the hold count, and SetContent writes the content back to
 * the page. Notifications mark entries stale or drop them, and a stale entry is parsed again only
 * at the next Acquire. Content dropped while still held moves to a retired list until its holders
 * release it. Callbacks can re-enter the cache, so code that runs them works by index, copies
 * lists or checks its slot again.
 */
#include "content/bridge/page_content_cache.h"

#include <algorithm>
#include <cstring>

#include "content/writer/content_writer.h"
#include "document/document.h"
#include "document/pages/contents.h"
#include "document/pages/page.h"
#include "runtime/atoms.h"
#include "runtime/notifications.h"
#include "runtime/startup_code.h"
#include "runtime/thread.h"
#include "zolf/page.h"
#include "zolf/page_edit.h"
#include "zolf/save.h"

namespace zolf {
namespace {

// The writer's flag for a page's own content stream.
constexpr uint32_t kWritePageContent = 0x10;
// Matches the size of the filters array in PageContentEntry, which bounds what SetContent copies
// from an entry.
constexpr size_t kMaxFilters = 4;

CosObj PageDict(PDPage page) { return PDPageGetCosObj(page); }

// A handler receives the cache that subscribed, which may belong to another thread. Comparing it
// with the running thread's cache keeps each cache to its own thread, and the lookup creates none.
bool IsOwnCache(const PageContentCache* cache) { return cache && cache == FindPageContentCache(); }

void OnContentsChanged(PDPage page, PageContentCache* cache) {
  // The cache's own write does not make its entry stale.
  if (IsOwnCache(cache) && !cache->writing()) Try([&] { cache->MarkChanged(page); });
}

void OnPagesChanged(PDDoc doc, PDPageChange change, int32_t first, int32_t last, KSErrorCode,
                    PageContentCache* cache) {
  // The range test relies on the order of the enumerators from resource added to contents removed.
  const bool touches_content = change == kPDPageRotationChanged ||
                               (change >= kPDPageResourceAdded && change <= kPDPageContentsRemoved);
  if (!touches_content || !IsOwnCache(cache)) return;
  for (int32_t number = std::max(first, 0); number <= last; ++number) {
    // Each page has its own Try, so one that can't be acquired does not keep the later ones from
    // being marked.
    Try([&] {
      const PDPage page = PDDocAcquirePage(doc, number);
      ScopeExit release([&] { PDPageRelease(page); });
      cache->MarkChanged(page);
    });
  }
}

void OnWillClose(PDDoc doc, PageContentCache* cache) {
  if (IsOwnCache(cache)) Try([&] { cache->DropDocument(doc); });
}

// Entries go before a save as well as before a close. Content still held survives as retired, but
// SetContent finds no entry for the page until it is acquired again.
void OnWillSave(PDDoc doc, const PDDocSaveParams*, PageContentCache* cache) {
  if (IsOwnCache(cache)) Try([&] { cache->DropDocument(doc); });
}

void AddClient(Vector<void*>& clients, void* client) { clients.push_back(client); }

// Takes out one occurrence only. A client that acquired a page twice is listed twice and must
// release twice.
bool RemoveClient(Vector<void*>& clients, void* client) {
  const auto found = std::find(clients.begin(), clients.end(), client);
  if (found == clients.end()) return false;
  clients.erase(found);
  return true;
}

// The filters of a page's first content stream, which the content is written back with.
void ReadFilters(CosValue contents, PageContentEntry& entry) {
  // Contents may be one stream or an array of streams; for an array the first stream's filters
  // stand for the whole page.
  const CosStream stream =
      contents.IsArray() ? contents.AsArray().Get(0).AsStream() : contents.AsStream();
  const CosValue filter = stream.Get(atoms::Filter);
  entry.filter_count = 0;
  if (const std::optional<KSAtom> name = filter.AsName()) {
    entry.filters[entry.filter_count++] = *name;
    return;
  }
  for (CosValue element : filter.AsArray()) {
    if (entry.filter_count == 2) break;
    if (const std::optional<KSAtom> name = element.AsName()) {
      entry.filters[entry.filter_count++] = *name;
    }
  }
}

}  // namespace

PageContentCache::PageContentCache() {
  Subscribe(kPDPageContentsDidChange, OnContentsChanged, this);
  Subscribe(kPDDocDidChangePages, OnPagesChanged, this);
  Subscribe(kPDDocWillClose, OnWillClose, this);
  Subscribe(kPDDocWillSaveEx, OnWillSave, this);
}

PageContentCache::~PageContentCache() {
  // Unsubscribing comes first, so that no handler runs on a cache being torn down. Each content is
  // then let go in its own Try, so one error does not stop the rest.
  Unsubscribe(kPDDocWillSaveEx, OnWillSave, this);
  Unsubscribe(kPDDocWillClose, OnWillClose, this);
  Unsubscribe(kPDDocDidChangePages, OnPagesChanged, this);
  Unsubscribe(kPDPageContentsDidChange, OnContentsChanged, this);
  for (PageContentEntry& entry : entries_) Try([&] { entry.content = nullptr; });
  for (RetiredContent& retired : retired_) Try([&] { retired.content = nullptr; });
}

// Matches by dictionary, so two handles to the same page find the same entry. The pointer leads
// into entries_ and is not valid after entries are added or erased.
PageContentEntry* PageContentCache::Find(PDPage page) {
  if (!page) return nullptr;
  const CosObj dict = PageDict(page);
  for (PageContentEntry& entry : entries_) {
    if (entry.page != kCosNullObj && entry.page == dict) return &entry;
  }
  return nullptr;
}

// One pass looks for the page's own entry and for the least recently used entry that nobody holds.
// A fresh entry is shared at once; otherwise a slot is chosen in this order: the page's stale
// entry, a new one within capacity, the unheld candidate, and last a new one after growth.
_t_PDEContent* PageContentCache::Acquire(PDPage page, void* client) {
  if (!page) return nullptr;
  const CosObj dict = PageDict(page);
  PageContentEntry* found = nullptr;
  std::optional<size_t> candidate;
  for (size_t i = 0; i < entries_.size(); ++i) {
    PageContentEntry& entry = entries_[i];
    if (!found && entry.page != kCosNullObj && entry.page == dict) found = &entry;
    // Emptied entries carry stamp 0, so they tend to be picked before entries in use later.
    if (entry.acquire_count == 0 &&
        (!candidate || entry.use_stamp < entries_[*candidate].use_stamp)) {
      candidate = i;
    }
  }
  if (found && !found->stale) {
    ++found->acquire_count;
    found->use_stamp = counter_++;
    AddClient(found->clients, client);
    return found->content.get();
  }
  // By index: a not-cached client may acquire another page while an entry is emptied.
  size_t slot = 0;
  if (found) {
    slot = static_cast<size_t>(found - entries_.data());
    // A stale entry may still be held. Drop retires its old content for those holders, and the
    // slot is filled with newly parsed content.
    Drop(slot);
  } else if (entries_.size() < capacity_) {
    slot = entries_.size();
    entries_.emplace_back();
  } else if (candidate) {
    slot = *candidate;
    Drop(slot);
  } else {
    // Every entry is held, so the cache grows instead of evicting. Capacity starts at 0: the first
    // page raises it to 2, and a third page acquired while two are held raises it to 4. It never
    // shrinks.
    capacity_ += 2;
    entries_.reserve(capacity_);
    slot = entries_.size();
    entries_.emplace_back();
  }
  // Drop ran client callbacks, which may have removed entries, so the slot is checked before use.
  Require(slot < entries_.size(), kErrBadParameter);
  PageContentEntry& entry = entries_[slot];
  // Filled before the hold is counted: if parsing raises, the slot is left free and the client is
  // not recorded.
  Fill(entry, page);
  entry.write_flags = 1;
  ++entry.acquire_count;
  entry.use_stamp = counter_++;
  entry.stale = false;
  AddClient(entry.clients, client);
  return entry.content.get();
}

void PageContentCache::Fill(PageContentEntry& entry, PDPage page) {
  entry.page = PageDict(page);
  // Any raise below blanks the entry, so that no entry names a page without having its content.
  ScopeExit free_on_failure([&] { entry = PageContentEntry(); });
  const CosDict dict(entry.page);
  const CosObj contents = dict.Get(atoms::Contents);
  CosObj resources = dict.Get(atoms::Resources);
  // PDF lets a page inherit its resources from the page tree, so a page dictionary without its own
  // entry is normal.
  if (CosValue(resources).IsNull()) resources = PDPageGetCosResources(page);
  entry.content = Ref<_t_PDEContent>::Adopt(
      reinterpret_cast<_t_PDEContent*>(PDEContentCreateFromCosObj(&contents, &resources)));
  ReadFilters(contents, entry);
  free_on_failure.Dismiss();
}

// Returns the holds that remain. Retired contents are searched before the live entry, because a
// client may hold an old content while others share the new one for the same page.
int32_t PageContentCache::Release(PDPage page, void* client) {
  if (!page) return 0;
  const CosObj dict = PageDict(page);
  // A client that acquired a content before it left the cache gives that one back.
  for (size_t i = 0; i < retired_.size(); ++i) {
    RetiredContent& retired = retired_[i];
    if (retired.page != dict || !RemoveClient(retired.clients, client)) continue;
    const int32_t left = --retired.acquire_count;
    if (left <= 0) {
      // Moved to a local so that the content is let go after its record has left the list.
      Ref<_t_PDEContent> content = std::move(retired.content);
      retired_.erase(retired_.begin() + static_cast<ptrdiff_t>(i));
    }
    return std::max(left, 0);
  }
  PageContentEntry* entry = Find(page);
  if (!entry) return 0;
  RemoveClient(entry->clients, client);
  // At zero the entry stays cached for the next Acquire and merely becomes open to reuse.
  if (entry->acquire_count >= 1) --entry->acquire_count;
  return entry->acquire_count;
}

bool PageContentCache::Drop(size_t index) {
  if (index >= entries_.size()) return false;
  PageContentEntry& entry = entries_[index];
  if (entry.page != kCosNullObj) {
    const CosObj dict = entry.page;
    // Clients are told while the entry is still in place, since NotifyNotCached looks the content
    // up through Find. The entry keeps only the dictionary, so a page handle is acquired for the
    // call.
    Try([&] {
      const PDPage page = PDDocAcquirePageFromCosObj(dict);
      ScopeExit release([&] { PDPageRelease(page); });
      NotifyNotCached(page, nullptr);
    });
  }
  PageContentEntry old = std::move(entry);
  entry = PageContentEntry();
  // Clients that still hold the content keep it until they release it.
  if (old.acquire_count > 0 && old.content) {
    retired_.push_back(
        {old.page, std::move(old.content), old.acquire_count, std::move(old.clients)});
  }
  Try([&] { old.content = nullptr; });
  return true;
}

void PageContentCache::Remove(size_t index) {
  Drop(index);
  // The index is tested again because the callbacks run by Drop may have shortened the array.
  if (index < entries_.size()) entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(index));
}

void PageContentCache::NotifyNotCached(PDPage page, void* except) {
  PageContentEntry* entry = Find(page);
  PDEContent content = entry ? reinterpret_cast<PDEContent>(entry->content.get()) : nullptr;
  // A copy, so that a callback may register or unregister clients without upsetting the loop.
  const Vector<PageContentCallback> callbacks = not_cached_;
  for (const PageContentCallback& callback : callbacks) {
    if (callback.client == except) continue;
    Try([&] {
      reinterpret_cast<PDPagePDEContentNotCachedProc>(callback.proc)(page, content,
                                                                     callback.client);
    });
  }
}

// Calls clients that are both registered and listed as holders of this page, leaving out the one
// that made the change. The client pointer given to Acquire must therefore equal the one
// registered. An error raised by a callback goes on to the caller, unlike in NotifyNotCached.
void PageContentCache::ContentWasChanged(PDPage page, void* client) {
  PageContentEntry* entry = Find(page);
  if (!entry) return;
  const PDEContent content = reinterpret_cast<PDEContent>(entry->content.get());
  const Vector<void*> clients = entry->clients;
  const Vector<PageContentCallback> callbacks = changed_;
  for (const PageContentCallback& callback : callbacks) {
    if (callback.client == client) continue;
    if (std::find(clients.begin(), clients.end(), callback.client) == clients.end()) continue;
    reinterpret_cast<PDPagePDEContentDidChangeProc>(callback.proc)(page, content, callback.client);
  }
}

// Only sets a flag; parsing waits for the next Acquire. A suspended entry is not flagged, yet its
// clients are still told.
void PageContentCache::MarkChanged(PDPage page) {
  const CosObj dict = PageDict(page);
  for (PageContentEntry& entry : entries_) {
    if (entry.page == kCosNullObj || entry.page != dict || entry.suspended) continue;
    entry.stale = true;
    break;
  }
  ContentWasChanged(page, nullptr);
}

// Has no effect during the cache's own write, so a client reacting to that write can't suspend the
// entry.
void PageContentCache::Suspend(PDPage page) {
  if (writing_) return;
  if (PageContentEntry* entry = Find(page)) entry->suspended = true;
}

void PageContentCache::Resume(PDPage page) {
  if (PageContentEntry* entry = Find(page)) entry->suspended = false;
}

void PageContentCache::DropPages(PDDoc doc, int32_t first, int32_t last) {
  for (int32_t number = std::max(first, 0); number <= last; ++number) {
    Try([&] {
      const PDPage page = PDDocAcquirePage(doc, number);
      ScopeExit release([&] { PDPageRelease(page); });
      const CosObj dict = PageDict(page);
      // Runs backwards because Remove shifts the later entries down by one.
      for (size_t i = entries_.size(); i-- > 0;) {
        if (entries_[i].page != kCosNullObj && entries_[i].page == dict) Remove(i);
      }
    });
  }
}

void PageContentCache::DropDocument(PDDoc doc) {
  const CosDoc cos = doc->cos;
  for (size_t i = entries_.size(); i-- > 0;) {
    const CosObj page = entries_[i].page;
    if (page == kCosNullObj) continue;
    CosDoc owner = nullptr;
    // If the owner can't be found it stays null, and the entry is not taken for one of this
    // document's.
    Try([&] { owner = CosObjGetDoc(page); });
    if (owner == cos) Remove(i);
  }
}

// The pair of procedure and client is the key: registering it twice still gives one call, while
// the same procedure with another client is a separate registration.
void PageContentCache::Register(Vector<PageContentCallback>& list, void* proc, void* client) {
  for (const PageContentCallback& callback : list) {
    if (callback.proc == proc && callback.client == client) return;
  }
  list.push_back({client, proc});
}

void PageContentCache::Unregister(Vector<PageContentCallback>& list, void* proc, void* client) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const PageContentCallback& c) {
    return c.proc == proc && c.client == client;
  });
  if (found != list.end()) list.erase(found);
}

// Writes the cached content into the page dictionary and marks the entry fresh. Errors are held
// back until the loop ends, and the first is then raised. A page without an entry is left as it
// is.
void PageContentCache::SetContent(PDPage page, void* client, bool announce) {
  Require(page != nullptr, kErrBadParameter);
  const CosObj dict = PageDict(page);
  const CosDoc doc = PDPageGetDoc(page)->cos;
  std::optional<KSErrorCode> failure;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].page == kCosNullObj || entries_[i].page != dict) continue;
    // The count, then one packed record for each filter; the parameters stay null.
    const size_t filter_count = std::min<size_t>(entries_[i].filter_count, kMaxFilters);
    // Room for one record is kept even with no filters; with two filters the block is the count
    // plus two records.
    Block<PDEFilterArray> filters(static_cast<PDEFilterArray*>(KSmallocOrRaise(
        sizeof(int32_t) + sizeof(PDEFilterSpec) * std::max<size_t>(1, filter_count))));
    filters->count = static_cast<int32_t>(filter_count);
    for (size_t f = 0; f < filter_count; ++f) {
      filters->spec[f] = PDEFilterSpec{kCosNullObj, kCosNullObj, entries_[i].filters[f], 0};
    }
    const KSErrorCode code = Try([&] {
      PageContentEntry& entry = entries_[i];
      CosObj contents = kCosNullObj;
      CosObj resources = kCosNullObj;
      PDEContentToCosObjInternal(*entry.content, entry.write_flags | kWritePageContent, nullptr,
                                 doc, filter_count ? filters.get() : nullptr, &contents, &resources,
                                 nullptr, 0);
      const CosDict page_dict(dict);
      page_dict.Put(atoms::Contents, contents);
      page_dict.Put(atoms::Resources, resources);
      // While this is set, OnContentsChanged ignores the notification sent below, which would
      // otherwise make the entry stale. The scope exit clears it even when a callback raises.
      writing_ = true;
      ScopeExit done([&] { writing_ = false; });
      if (announce) {
        PDPageNotifyContentsDidChangeEx(page, false);
        ContentWasChanged(page, client);
      }
      // PDF expects a modification date on pages that carry PieceInfo, so only those are touched.
      if (page_dict.Has(atoms::PieceInfo)) PDPageTouchLastModified(page);
      // The notifications may have changed the entries.
      if (i < entries_.size() && entries_[i].page == dict) {
        entries_[i].stale = false;
        entries_[i].use_stamp = counter_++;
        PDEContentSetPage(reinterpret_cast<PDEContent>(entries_[i].content.get()), dict);
      }
    });
    if (code != kNoError && !failure) failure = code;
  }
  if (failure) Raise(*failure);
}

PageContentCache& PDPageContentCache() { return ThreadSlot<PageContentCache>(); }

PageContentCache* FindPageContentCache() { return FindThreadSlot<PageContentCache>(); }

// Looks the cache up without making one, so a thread that never cached a page does no work.
void PDPageContentCacheDropPages(PDDoc doc, int32_t first, int32_t last) {
  if (PageContentCache* cache = FindPageContentCache()) {
    Try([&] { cache->DropPages(doc, first, last); });
  }
}

// Erasing the slot runs the destructor, which also ends the subscriptions.
ZOLF_SHUTDOWN_CODE void PDPageContentCacheTerm() {
  if (FindPageContentCache()) ThreadSlots().Erase<PageContentCache>();
}

}  // namespace zolf
