// Each thread's cache of the editable content of recently used pages, shared by the clients that
// acquire the same page, and kept valid as pages, documents and saves change underneath it.
#pragma once

#include <array>
#include <cstdint>

#include "content/model/content.h"
#include "cos/objects/views.h"
#include "runtime/containers.h"
#include "runtime/slots.h"
#include "zolf/page_content.h"

namespace zolf {

struct PageContentEntry {
  CosObj page = kCosNullObj;  // null for a free entry
  Ref<_t_PDEContent> content;
  int32_t filter_count = 0;
  std::array<KSAtom, 4> filters{};
  uint32_t write_flags = 0;
  int32_t acquire_count = 0;
  uint32_t use_stamp = 0;
  bool stale = false;
  Vector<void*> clients;
  bool suspended = false;
};

// A content that left the cache while clients still held it; it goes at their last release.
struct RetiredContent {
  CosObj page = kCosNullObj;
  Ref<_t_PDEContent> content;
  int32_t acquire_count = 0;
  Vector<void*> clients;
};

struct PageContentCallback {
  void* client;
  void* proc;
};

class PageContentCache {
 public:
  static constexpr Layer kLayer = Layer::kContent;

  PageContentCache();
  ~PageContentCache();
  PageContentCache(const PageContentCache&) = delete;
  PageContentCache& operator=(const PageContentCache&) = delete;

  _t_PDEContent* Acquire(PDPage page, void* client);
  int32_t Release(PDPage page, void* client);
  // Without `announce` the write tells no one: the caller sends the page's content notifications
  // next, which also stand for this write.
  void SetContent(PDPage page, void* client, bool announce = true);
  void ContentWasChanged(PDPage page, void* client);
  PageContentEntry* Find(PDPage page);
  void Suspend(PDPage page);
  void Resume(PDPage page);

  // Empties entry `index`, telling the not-cached clients; false outside the entries.
  bool Drop(size_t index);
  void NotifyNotCached(PDPage page, void* except);
  void MarkChanged(PDPage page);
  // Drops every entry of the pages from `first` to `last`.
  void DropPages(PDDoc doc, int32_t first, int32_t last);
  // Drops every entry of the document's pages.
  void DropDocument(PDDoc doc);

  void Register(Vector<PageContentCallback>& list, void* proc, void* client);
  void Unregister(Vector<PageContentCallback>& list, void* proc, void* client);
  Vector<PageContentCallback>& changed_callbacks() { return changed_; }
  Vector<PageContentCallback>& not_cached_callbacks() { return not_cached_; }

  bool writing() const { return writing_; }
  size_t size() const { return entries_.size(); }
  size_t capacity() const { return capacity_; }
  const PageContentEntry& entry(size_t index) const { return entries_[index]; }

 private:
  void Fill(PageContentEntry& entry, PDPage page);
  // Drop that also takes the entry out of the array.
  void Remove(size_t index);

  Vector<PageContentEntry> entries_;
  size_t capacity_ = 0;
  uint32_t counter_ = 0;
  Vector<PageContentCallback> changed_;
  Vector<PageContentCallback> not_cached_;
  Vector<RetiredContent> retired_;
  bool writing_ = false;
};

// The thread's cache, made on first use; null where it was never used.
PageContentCache& PDPageContentCache();
PageContentCache* FindPageContentCache();

// Drops the cached content of the document's pages from `first` to `last`, as page deletion
// asks. Errors for one page are dropped.
void PDPageContentCacheDropPages(PDDoc doc, int32_t first, int32_t last);
// The thread's end: the cache goes, and with it the contents that clients still hold.
void PDPageContentCacheTerm();

}  // namespace zolf
