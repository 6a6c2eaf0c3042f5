/*
 * Keeps decoded image rows so that an image drawn again need not be decoded again. A request looks
 * up a key made of the document, its change count, the stream and the decoding options; a hit is
 * served from memory, a miss opens the decoder and may store what it reads. Each thread slot has
 * its own cache, bounded in bytes, with the least recently used entries dropped first. Closing a
 * document, saving, low memory and a new capacity also drop entries.
 */
#include "render/images/image_cache.h"

#include <algorithm>
#include <tuple>

#include "cos/objects/document_access.h"
#include "document/document.h"
#include "runtime/limits.h"
#include "runtime/notifications.h"
#include "runtime/purge.h"
#include "runtime/startup_code.h"

namespace zolf {
namespace {

struct Samples : RefCounted {
  int width = 0, height = 0;
  size_t row_bytes = 0;
  Bytes data;  // may end early
};

// Shares ownership of the samples, so a reader stays valid after the cache drops their entry.
class KeptRows final : public vexel::ImageRows {
 public:
  explicit KeptRows(Ref<const Samples> samples)
      : ImageRows(samples->width, samples->height), samples_(std::move(samples)) {}

  const uint8_t* Row(int y) override {
    const size_t start = y * samples_->row_bytes;
    // Data holds whole rows only, so a row that starts inside it is complete; rows past an early
    // end give null.
    return start < samples_->data.size() ? samples_->data.data() + start : nullptr;
  }

 private:
  const Ref<const Samples> samples_;
};

// Uses the width and height of the opened rows, which may differ from those in the info. The first
// null row ends the copy.
Ref<const Samples> ReadWhole(vexel::ImageRows& rows, const vexel::ImageInfo& info) {
  const auto samples = MakeRef<Samples>();
  samples->width = rows.width();
  samples->height = rows.height();
  samples->row_bytes = info.RowBytes(rows.width());
  samples->data.reserve(samples->row_bytes * rows.height());
  for (int y = 0; y < rows.height(); ++y) {
    const uint8_t* row = rows.Row(y);
    if (!row) break;
    samples->data.Append({row, samples->row_bytes});
  }
  return samples;
}

// The memory figure is never below the allowance.
uint64_t DefaultCapacity() {
  const uint64_t share =
      (KSGetMemoryFigure() - limits::kImageCacheMemoryAllowance) / limits::kImageCacheMemoryShare;
  return std::min(limits::kImageCacheBaseBytes + share, limits::kMostImageCacheBytes);
}

class ImageCache {
 public:
  static constexpr Layer kLayer = Layer::kRender;

  // The document's serial and count of changes, the stream, how it is decoded, and a row's size.
  using Key = std::tuple<uint32_t, uint64_t, CosObj, int, bool, size_t>;
  struct Entry {
    // Counts reserved bytes, not filled ones. The value must not change while the entry is listed,
    // because Remove subtracts what Put added.
    uint64_t Size() const { return sizeof(Entry) + (samples ? samples->data.capacity() : 0); }

    Key key;
    Ref<const Samples> samples;  // null for an image that has only been seen
  };

  ImageCache() { KSMemoryRegisterPurgeProc(OnLowMemory, this, kPurgePriority); }
  ~ImageCache() { KSMemoryUnregisterPurgeProc(OnLowMemory, this); }

  uint64_t capacity() const { return capacity_; }
  uint64_t size() const { return size_; }
  void SetCapacity(uint64_t bytes) {
    ShrinkTo(0);
    capacity_ = std::max<uint64_t>(bytes, limits::kLeastImageCacheBytes);
  }

  // Returns a copy, whose reference keeps the samples alive whatever is evicted later. Moving the
  // entry to the front leaves its iterator in the map valid.
  std::optional<Entry> Find(const Key& key) {
    const auto found = places_.find(key);
    if (found == places_.end()) return std::nullopt;
    entries_.splice(entries_.begin(), entries_, found->second);
    return entries_.front();
  }

  void Put(Entry entry) {
    if (const auto old = places_.find(entry.key); old != places_.end()) Remove(old->second);
    if (entry.Size() > capacity_) return;
    // With a capacity of 100, 90 in use and a new entry of 30, entries go from the back until at
    // most 70 remain. The test above keeps the subtraction from wrapping.
    ShrinkTo(capacity_ - entry.Size());
    // Whatever may fail comes first.
    List<Entry> added{std::move(entry)};
    places_.emplace(added.front().key, added.begin());
    size_ += added.front().Size();
    entries_.splice(entries_.begin(), added);
  }

  void Clear() { ShrinkTo(0); }

  void ForgetDocument(uint32_t serial) {
    for (auto entry = entries_.begin(); entry != entries_.end();) {
      // Steps past the entry first, since Remove invalidates its iterator.
      const auto current = entry++;
      if (std::get<0>(current->key) == serial) Remove(current);
    }
  }

 private:
  static constexpr uint32_t kPurgePriority = 200;

  static KSBool OnLowMemory(uint64_t, void* cache) {
    static_cast<ImageCache*>(cache)->ShrinkTo(0);
    return false;
  }

  // An entry never has size zero, so a size above the limit means that the list has a last entry.
  void ShrinkTo(uint64_t bytes) {
    while (size_ > bytes) Remove(std::prev(entries_.end()));
  }

  void Remove(List<Entry>::iterator entry) {
    size_ -= entry->Size();
    places_.erase(entry->key);
    entries_.erase(entry);
  }

  uint64_t capacity_ = DefaultCapacity();
  uint64_t size_ = 0;
  List<Entry> entries_;  // the most recently used first
  Map<Key, List<Entry>::iterator> places_;
};

// Takes a document's images out of the cache when it closes.
struct CachedDocument {
  static constexpr Layer kLayer = Layer::kRender;

  explicit CachedDocument(uint32_t document_serial) : serial(document_serial) {}
  ~CachedDocument() {
    // Looks the cache up without creating one just to forget a document.
    if (ImageCache* cache = FindThreadSlot<ImageCache>()) cache->ForgetDocument(serial);
  }

  const uint32_t serial;
};

// A save may give objects new numbers, so what the saving thread kept goes.
void ForgetBeforeSaving(PDDoc, void*) {
  if (ImageCache* cache = FindThreadSlot<ImageCache>()) cache->Clear();
}

}  // namespace

ZOLF_STARTUP_CODE void StartImageCacheUpkeep() { Subscribe(kPDDocWillSave, ForgetBeforeSaving); }

Ref<vexel::ImageRows> OpenCachedRows(const DecodedImageKey& key, const vexel::ImageInfo& info,
                                     RowOpener open) {
  ImageCache& cache = ThreadSlot<ImageCache>();
  // Ties a CachedDocument to the document, whose destructor later drops these entries.
  const uint32_t serial = key.doc->slots.Get<CachedDocument>(key.doc->serial).serial;
  CosObjWatch(key.stream);
  const ImageCache::Key full_key{serial,     CosDocWatchedChanges(key.doc->cos),
                                 key.stream, key.reduction,
                                 key.alpha,  info.RowBytes(info.width)};
  const std::optional<ImageCache::Entry> known = cache.Find(full_key);
  if (known && known->samples) return MakeRef<KeptRows>(known->samples);

  // An estimate before decoding: 4000 by 3000 at reduction 2 counts as 1000 by 750.
  const uint64_t size =
      uint64_t{info.RowBytes(info.width >> key.reduction)} * (info.height >> key.reduction);
  // An image not seen before is kept only if small; a larger one leaves an entry without samples.
  // Seen again while that entry lasts, it may take up to half the capacity.
  const bool keep = size <= (known ? cache.capacity() / 2 : limits::kSmallImageBytes);
  const Ref<vexel::ImageRows> rows = open(keep);
  // The data may hold a larger grid than the dictionary says.
  if (!keep || !rows ||
      uint64_t{info.RowBytes(rows->width())} * rows->height() > cache.capacity()) {
    cache.Put({full_key});
    return rows;
  }
  const Ref<const Samples> samples = ReadWhole(*rows, info);
  cache.Put({full_key, samples});
  // The decoder's rows have been read through, so the caller gets the samples, even when Put
  // declined to store them.
  return MakeRef<KeptRows>(samples);
}

void IESetImageCacheSize(uint64_t bytes) { ThreadSlot<ImageCache>().SetCapacity(bytes); }

uint64_t ImageCacheBytesInUse() { return ThreadSlot<ImageCache>().size(); }

}  // namespace zolf
