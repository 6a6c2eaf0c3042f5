#include "cos/objects/body_cache.h"

#include <algorithm>
#include <cstring>

#include "cos/objects/contents.h"
#include "runtime/error.h"
#include "zolf/file_sys.h"

namespace zolf {
namespace {

bool CanLeave(const CosBody& body) {
  return body.HasContents() && body.size > 0 && body.holds == 0 && !body.Has(CosBody::kCached) &&
         !body.Has(CosBody::kPinned);
}

}  // namespace

BodyCache& BodyCache::Of(CosDoc doc) {
  if (!doc->cache) doc->cache = std::make_unique<BodyCache>(doc);
  return *doc->cache;
}

// The contents may be those of a protected document, decrypted; only this process reads them back.
KSFile BodyCache::CacheFile() {
  if (!file_) file_ = File::Temporary(KSGetDefaultFileSys(), kCreateReadWrite | kKSFileEncrypt);
  return file_.get();
}

bool BodyCache::Trim() {
  ScopeExit drop_batch([&] {
    batch_.clear();
    batch_bytes_ = Bytes();
    batch_counted_ = 0;
  });
  const uint64_t target = doc_->storage_used / 3 * 2;
  const uint64_t records = uint64_t{doc_->direct.highest_index()} + doc_->indirect.highest_index();
  // A few bodies are always kept, so a small document never pays for a file.
  uint64_t leavable = 0;
  for (uint64_t i = 0; i < records; ++i) leavable += CanLeave(AdvanceHand());
  if (leavable <= kKeptBodies) return true;
  // The hand goes round twice: contents used since the last trim lose their mark on the first lap
  // and may go on the second, once the first lap's are in the file. Contents gathered for the file
  // count as gone, so that the trim stops where sending them body by body would.
  const auto over = [&] { return doc_->storage_used - batch_counted_ > target; };
  const uint64_t deadline = clock_() + kLongestTrimTicks;
  uint64_t examined = 0;
  bool in_time = true;
  for (int lap = 0; lap < 2 && in_time && over() && leavable > kKeptBodies; ++lap) {
    for (uint64_t visited = 1; visited <= records && over(); ++visited) {
      if (++examined % kBodiesBetweenClockReads == 0 && clock_() >= deadline) {
        in_time = false;
        break;
      }
      CosBody& body = AdvanceHand();
      if (body.Has(CosBody::kRecent)) {
        body.Set(CosBody::kRecent, false);
      } else if (CanLeave(body)) {
        Add(body);
        if (--leavable <= kKeptBodies) break;
      }
    }
    WriteBatch();
  }
  return in_time;
}

CosBody& BodyCache::AdvanceHand() {
  const uint64_t direct = doc_->direct.highest_index();
  if (++hand_ > direct + doc_->indirect.highest_index()) hand_ = 1;
  return hand_ <= direct ? doc_->direct.At(static_cast<uint32_t>(hand_))
                         : doc_->indirect.At(static_cast<uint32_t>(hand_ - direct));
}

void BodyCache::Add(CosBody& body) {
  const size_t size = UsedBytes(body);
  if (batch_bytes_.size() + size > kPageSize) WriteBatch();
  batch_bytes_.Append(ByteSpan(static_cast<const uint8_t*>(body.contents), size));
  batch_.push_back(&body);
  batch_counted_ += AccountedSize(body);
}

// Nothing is freed until it is safely in the file.
void BodyCache::WriteBatch() {
  if (batch_.empty()) return;
  const size_t pages = (batch_bytes_.size() + kPageSize - 1) / kPageSize;
  uint64_t position = uint64_t{FindFreePages(pages)} * kPageSize;
  batch_bytes_.resize(pages * kPageSize);
  for (Window& window : windows_) window.bytes.clear();
  WriteFileAt(CacheFile(), position, batch_bytes_);
  for (CosBody* body : batch_) {
    FreeBlock(doc_, *body);
    body->Set(CosBody::kCached, true);
    body->cache_position = position;
    CountOnPages(*body, +1);
    position += UsedBytes(*body);
  }
  batch_.clear();
  batch_bytes_.clear();
  batch_counted_ = 0;
}

size_t BodyCache::FindFreePages(size_t count) {
  const size_t pages = bodies_on_page_.size();
  while (first_free_page_ < pages && bodies_on_page_[first_free_page_] != 0) ++first_free_page_;
  size_t first = first_free_page_;
  for (size_t page = first; page < pages && page - first < count; ++page) {
    if (bodies_on_page_[page] != 0) first = page + 1;
  }
  if (first + count > pages) bodies_on_page_.resize(first + count);
  return first;
}

void BodyCache::CountOnPages(const CosBody& body, int change) {
  const size_t last = (body.cache_position + UsedBytes(body) - 1) / kPageSize;
  for (size_t page = body.cache_position / kPageSize; page <= last; ++page) {
    bodies_on_page_[page] += change;
    if (bodies_on_page_[page] == 0) first_free_page_ = std::min(first_free_page_, page);
  }
}

// Contents that the file no longer holds lie beyond its end: a range error, as for any stored size
// that the bytes do not bear out. A failing read raises the file's own error.
void BodyCache::Read(uint64_t position, MutableByteSpan out) {
  const size_t offset = position % kWindowSize;
  if (offset + out.size() > kWindowSize) {
    return Require(ReadFileAt(CacheFile(), position, out) == out.size(), kErrNumberOutOfRange);
  }
  Window& window = windows_[position / kWindowSize % windows_.size()];
  if (window.bytes.empty() || window.start != position - offset) {
    Bytes bytes = std::exchange(window.bytes, {});
    bytes.ResizeForOverwrite(kWindowSize);
    Require(ReadFileAt(CacheFile(), position - offset, bytes) == kWindowSize, kErrNumberOutOfRange);
    window = {position - offset, std::move(bytes)};
  }
  std::memcpy(out.data(), window.bytes.data() + offset, out.size());
}

void BodyCache::ReadBack(CosBody& body) {
  // Filled aside, so that a failure leaves the record as it was.
  CosBody resident;
  resident.type = body.type;
  SetCapacity(doc_, resident, body.size);
  ScopeExit free_unless_taken([&] { FreeBlock(doc_, resident); });
  Read(body.cache_position, {static_cast<uint8_t*>(resident.contents), UsedBytes(body)});

  CountOnPages(body, -1);
  body.Set(CosBody::kCached, false);
  body.contents = std::exchange(resident.contents, nullptr);
  body.Set(CosBody::kPooled, resident.Has(CosBody::kPooled));
  body.capacity = resident.capacity;
  RebuildIndex(body);
}

}  // namespace zolf
