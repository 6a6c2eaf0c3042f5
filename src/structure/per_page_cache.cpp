/*
 * Keeps client data by document and page in a list ordered by age, and calls the client's
 * destroyProc for an entry that goes. Cache and document know each other: documents_ lists the
 * documents that a cache watches, and CachesOfDocument, kept in the document's slots, lists the
 * caches to tell when the document goes. Whichever dies first takes itself out of the other's set,
 * so neither is left with a dangling pointer.
 */
#include "structure/per_page_cache.h"

#include <algorithm>

#include "document/document.h"
#include "runtime/error.h"

namespace zolf {
namespace {

// Tells a host that listens of a broken rule.
bool Holds(bool condition, const char* rule) {
  if (!condition) KSAssertFailed(__FILE__, __LINE__, rule);
  return condition;
}

void CheckKey(PDDoc doc, int32_t page) {
  Holds(doc, "pdd != NULL");
  Holds(page >= 0, "iPage >= 0");
}

// The caches that have had entries of a document.
struct CachesOfDocument {
  static constexpr Layer kLayer = Layer::kStructure;

  explicit CachesOfDocument(PDDoc owner) : doc(owner) {}
  ~CachesOfDocument();

  const PDDoc doc;
  HashSet<CPerPageCache*> caches;
};

}  // namespace

class CPerPageCache : public KSAlloc {
 public:
  CPerPageCache(uint64_t capacity, uint64_t most_adds)
      : capacity_(capacity), most_adds_(most_adds) {}

  ~CPerPageCache() {
    // Without this, a document closed later would call Forget on a deleted cache.
    for (const PDDoc doc : documents_) doc->slots.Find<CachesOfDocument>()->caches.erase(this);
    while (!entries_.empty()) Drop(entries_.begin());
  }

  const PDPerPageCacheEntryRec* Lookup(PDDoc doc, int32_t page) {
    const auto found = Find(doc, page);
    return found == entries_.end() ? nullptr : &found->data;
  }

  void Add(PDDoc doc, int32_t page, const PDPerPageCacheEntryRec& data) {
    if (PDDocIsOpen(doc)) Watch(doc);
    if (const auto old = Find(doc, page); old != entries_.end()) {
      // The same clientData means that the held entry already has it; dropping that entry would
      // destroy the data that the caller is just handing in.
      if (old->data.clientData == data.clientData) return;
      Drop(old);
    }
    // The count of adds has a ceiling; reaching it flushes the cache.
    if (adds_ >= most_adds_) {
      while (!entries_.empty()) Drop(entries_.begin());
      adds_ = 0;
    }
    // With most_adds at 2, the third add empties the cache, resets the count and then makes it 1
    // here.
    ++adds_;
    entries_.push_back({doc, page, data});
    // The new entry goes in before the size test, so a capacity of 0 drops it at once and a
    // capacity of 2 drops the oldest of 3.
    if (entries_.size() > capacity_) Drop(entries_.begin());
  }

  void Forget(PDDoc doc) {
    documents_.erase(doc);
    for (auto entry = entries_.begin(); entry != entries_.end();) {
      const auto current = entry++;
      if (current->doc == doc) Drop(current);
    }
  }

 private:
  struct Entry {
    PDDoc doc;
    int32_t page;
    PDPerPageCacheEntryRec data;
  };

  void Watch(PDDoc doc) {
    HashSet<CPerPageCache*>& caches = doc->slots.Get<CachesOfDocument>(doc).caches;
    documents_.insert(doc);
    ScopeExit undo([&] { documents_.erase(doc); });
    caches.insert(this);
    undo.Dismiss();
  }

  List<Entry>::iterator Find(PDDoc doc, int32_t page) {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const Entry& entry) { return entry.doc == doc && entry.page == page; });
  }

  void Drop(List<Entry>::iterator entry) {
    // The entry leaves the list before its procedure runs, so a procedure that calls back into the
    // cache does not find it. Try keeps an error of the client's procedure from cutting the
    // cache's own work short.
    const PDPerPageCacheEntryRec data = entry->data;
    entries_.erase(entry);
    if (data.destroyProc) Try([&] { data.destroyProc(data.clientData); });
  }

  const uint64_t capacity_;
  const uint64_t most_adds_;
  uint64_t adds_ = 0;
  List<Entry> entries_;  // the oldest first
  HashSet<PDDoc> documents_;
};

CachesOfDocument::~CachesOfDocument() {
  // Forget must leave `caches` alone, because this loop is walking it.
  for (CPerPageCache* cache : caches) cache->Forget(doc);
}

CPerPageCache* NewPerPageCache(uint64_t capacity, uint64_t most_adds) {
  CPerPageCache* cache = nullptr;
  Try([&] { cache = new CPerPageCache(capacity, most_adds); });
  return cache;
}

CPerPageCache* PDPerPageCacheNew(uint64_t capacity) {
  return NewPerPageCache(capacity, kPerPageCacheMostAdds);
}

void PDPerPageCacheAdd(CPerPageCache* cache, PDDoc doc, int32_t page,
                       const PDPerPageCacheEntryRec* entry) {
  if (!Holds(cache, "pdPerPageCache != NULL")) return;
  Require(entry);
  CheckKey(doc, page);
  cache->Add(doc, page, *entry);
}

KSBool PDPerPageCacheLookup(CPerPageCache* cache, PDDoc doc, int32_t page,
                            PDPerPageCacheEntryRec* entry) {
  if (!Holds(cache, "pdPerPageCache != NULL")) return false;
  CheckKey(doc, page);
  const PDPerPageCacheEntryRec* found = cache->Lookup(doc, page);
  if (found && entry) *entry = *found;
  return found != nullptr;
}

void PDPerPageCacheDestroy(CPerPageCache* cache) {
  if (Holds(cache, "pCache != NULL")) delete cache;
}

}  // namespace zolf
