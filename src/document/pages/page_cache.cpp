#include "document/pages/page_cache.h"

#include "document/document.h"
#include "document/globals.h"
#include "values/time/clock.h"

namespace zolf {
namespace {

// More records are made only while all are held.
constexpr size_t kRecordsKept = 5;

}  // namespace

PDPage PageCache::Find(int32_t number) const {
  const auto found = by_number_.find(number);
  return found == by_number_.end() ? nullptr : found->second;
}

PDPage PageCache::Use(int32_t number) {
  const PDPage page = Find(number);
  // In ticks of 16 ms: records used within one tick tie, and the last of them in the cache's order
  // is reused first. A record that was never found again keeps 0.
  if (page) page->last_use = static_cast<uint32_t>(KSGetTickStamp());
  return page;
}

PDPage PageCache::Take(int32_t number) {
  const bool grow = records_.size() < kRecordsKept || held_ == records_.size();
  const PDPage page = grow ? NewRecord() : LeastRecentlyUsed();
  Unbind(page);
  by_number_[number] = page;
  page->number = number;
  if (const auto saved = saved_flags_.find(number); saved != saved_flags_.end()) {
    page->flags = saved->second;
    saved_flags_.erase(saved);
  }
  return page;
}

void PageCache::Unbind(PDPage page) {
  if (page->number != kNoPage) {
    if (page->flags) saved_flags_[page->number] = page->flags;
    if (Find(page->number) == page) by_number_.erase(page->number);
  }
  page->drawing = nullptr;
  page->slots.Clear();
  page->number = kNoPage;
  page->dict = {};
  page->geometry = {};
  page->flags = 0;
  page->last_use = 0;
}

void PageCache::Hold(PDPage page) {
  if (page->ref_count++ == 0) ++held_;
}

void PageCache::Release(PDPage page) {
  if (--page->ref_count == 0) --held_;
}

std::optional<int32_t> PageCache::NextHeld(int32_t first) const {
  std::optional<int32_t> next;
  for (const auto& page : records_) {
    if (page->ref_count > 0 && page->number >= first && (!next || page->number < *next)) {
      next = page->number;
    }
  }
  return next;
}

bool PageCache::PurgeContent() {
  bool freed = false;
  ForEach([&](PDPage page) {
    if (!page->drawing || page->drawing->ref_count() > 1) return;
    page->drawing = nullptr;
    freed = true;
  });
  return freed;
}

void PageCache::UnbindIdle() {
  ForEach([&](PDPage page) {
    // Content that a drawing under way still holds keeps its page's record, so that drawing and
    // the next use of the page share it.
    if (page->ref_count == 0 && !page->drawing) Unbind(page);
  });
}

void PageCache::Clear() {
  // What upper folders keep on one page may still refer to another.
  for (size_t i = 0; i < records_.size(); ++i) {
    records_[i]->drawing = nullptr;
    records_[i]->slots.Clear();
  }
  for (const auto& page : records_) PDGetGlobals().pages.erase(page.get());
  by_number_.clear();
  records_.clear();
  held_ = 0;
}

PDPage PageCache::NewRecord() {
  auto record = std::make_unique<_t_PDPage>(doc_);
  const PDPage page = record.get();
  if (records_.size() == records_.capacity()) records_.reserve(2 * records_.size() + kRecordsKept);
  PDGetGlobals().pages.insert(page);
  records_.push_back(std::move(record));
  return page;
}

// Among equals the last is taken, so that a walk over all pages keeps reusing one record.
PDPage PageCache::LeastRecentlyUsed() const {
  PDPage oldest = nullptr;
  for (const auto& page : records_) {
    if (page->ref_count == 0 && (!oldest || page->last_use <= oldest->last_use))
      oldest = page.get();
  }
  return oldest;
}

void PageCache::Reindex() {
  by_number_.clear();
  saved_flags_.clear();
  doc_->page_bboxes.clear();
  for (const auto& page : records_) {
    page->flags = 0;
    page->drawing = nullptr;
    if (page->number == kNoPage) {
      Unbind(page.get());
    } else {
      by_number_[page->number] = page.get();
    }
  }
}

}  // namespace zolf
