// A document's page records: those that are held, and a few that were lately.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "document/pages/page.h"
#include "runtime/containers.h"

namespace zolf {

class PageCache {
 public:
  explicit PageCache(PDDoc doc) : doc_(doc) {}

  // The record of a page, or null. Use also counts it as recently used.
  PDPage Find(int32_t number) const;
  PDPage Use(int32_t number);
  // An empty record for a page that has none, with the flags that the page last had.
  PDPage Take(int32_t number);
  // Makes a record that of no page.
  void Unbind(PDPage page);

  void Hold(PDPage page);
  void Release(PDPage page);
  // The lowest number from `first` on whose page is held.
  std::optional<int32_t> NextHeld(int32_t first) const;

  // After pages came, went or moved: gives each record the number `new_number(record)`, which may
  // be kNoPage, and drops all that is known by number.
  template <typename NewNumber>
  void Renumber(NewNumber new_number) {
    ForEach([&](PDPage page) { page->number = new_number(page); });
    Reindex();
  }

  // Calls `visit` with each record that has a page. It may acquire pages.
  template <typename Visit>
  void ForEach(Visit visit) {
    for (size_t i = 0; i < records_.size(); ++i) {
      if (records_[i]->number != kNoPage) visit(records_[i].get());
    }
  }

  // Drops the drawing content that is not in use. Returns whether there was any.
  bool PurgeContent();
  // Drops the records that nobody holds, so that their pages are read afresh; a record whose
  // drawing content is still in use stays.
  void UnbindIdle();
  // Destroys all records, held or not.
  void Clear();

 private:
  PDPage NewRecord();
  PDPage LeastRecentlyUsed() const;
  void Reindex();

  const PDDoc doc_;
  Vector<std::unique_ptr<_t_PDPage>> records_;
  HashMap<int32_t, PDPage> by_number_;
  HashMap<int32_t, uint32_t> saved_flags_;  // of pages that have no record
  size_t held_ = 0;
};

}  // namespace zolf
