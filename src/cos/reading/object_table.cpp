/*
 * Stores records in pages of 64 made on first use, and maps objects back to their numbers. Walks
 * go through `NextAfter`, which skips absent pages. `Bind` writes both directions of the mapping,
 * and `NumberOf` trusts an entry only if the record confirms it.
 */
#include "cos/reading/object_table.h"

#include "cos/objects/handle.h"
#include "runtime/error.h"
#include "runtime/limits.h"

namespace zolf {

ObjectTable::Page* ObjectTable::FindFarPage(uint32_t index) const {
  const auto found = far_pages_.find(index);
  return found == far_pages_.end() ? nullptr : found->second.get();
}

ObjectTable::Page& ObjectTable::AddPage(uint32_t index) {
  auto new_page = std::make_unique<Page>();
  Page& page = *new_page;
  if (index >= kNearPages) {
    far_pages_.emplace(index, std::move(new_page));
  } else {
    // Growing leaves null entries for the pages in between, so lookups must expect null.
    if (index >= near_pages_.size()) near_pages_.resize(index + 1);
    near_pages_[index] = std::move(new_page);
  }
  ++page_count_;
  return page;
}

uint32_t ObjectTable::NextAfter(uint32_t number) const {
  while (number < highest_) {
    if (Find(++number)) return number;
    const uint32_t index = number / kPageSize;
    if (FindPage(index)) continue;

    uint32_t next_index = index + 1;
    if (next_index >= near_pages_.size()) {
      const auto far = far_pages_.upper_bound(index);
      if (far == far_pages_.end()) break;
      next_index = far->first;
    }
    // One less, since the loop increments first: from absent page 0 to page 1, 63 becomes 64.
    number = next_index * kPageSize - 1;
  }
  return 0;
}

uint32_t ObjectTable::CountInUse() const {
  uint32_t count = 0;
  ForEach([&count](uint32_t, const Record& record) { count += record.IsInUse(); });
  return count;
}

uint32_t ObjectTable::TakeNewNumber() {
  Require(highest_ < kMaxObjectNumber, kErrNumberOutOfRange);
  // No record is made, so `Find` returns null for the number until `At` fills one in.
  return ++highest_;
}

bool ObjectTable::IsSparse() const {
  return highest_ > page_count_ * kPageSize + limits::kUnlistedObjectNumbers * size_t{2};
}

uint32_t ObjectTable::NumberOf(CosObj object) const {
  const uint32_t index = cos_handle::Index(object);
  if (index >= numbers_.size()) return 0;
  const Record* record = Find(numbers_[index]);
  // After a number is bound to another object, the old object's entry remains but fails this
  // comparison.
  return record && record->handle == object ? numbers_[index] : 0;
}

void ObjectTable::Bind(uint32_t number, CosObj object) {
  const uint32_t index = cos_handle::Index(object);
  if (index >= numbers_.size()) numbers_.resize(index + 1);
  At(number).handle = object;
  numbers_[index] = number;
}

}  // namespace zolf
