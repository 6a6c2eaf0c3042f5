// A thread's table of the values that do not fit in a handle, which holds an index instead.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/containers.h"

namespace zolf {

// A value stays for as long as some document uses it. Each document keeps the set of indexes that
// it uses, and counts once for each. `Key` is a cheap view of a `Value`.
template <typename Value, typename Key>
class ValueTable {
 public:
  using UsedSet = Vector<bool>;

  std::optional<uint32_t> IndexOf(Key key) const {
    const auto found = indexes_.find(key);
    return found == indexes_.end() ? std::nullopt : std::optional(found->second);
  }

  // Null if no document uses that index any more.
  const Value* At(uint32_t index) const {
    return index < items_.size() && items_[index].users > 0 ? &items_[index].value : nullptr;
  }

  uint32_t Intern(Key key, UsedSet& used) {
    if (const auto known = IndexOf(key)) {
      Use(*known, used);
      return *known;
    }
    if (first_free_ == kNone) {
      items_.emplace_back();
      first_free_ = static_cast<uint32_t>(items_.size() - 1);
    }
    const uint32_t index = first_free_;
    Item& item = items_[index];
    if (used.size() <= index) used.resize(index + 1);
    item.value = Value(key);
    indexes_.emplace(Key(item.value), index);
    first_free_ = item.next_free;
    Use(index, used);
    return index;
  }

  // The index must be in use, or have just been filled.
  void Use(uint32_t index, UsedSet& used) {
    if (used.size() <= index) used.resize(index + 1);
    if (used[index]) return;
    used[index] = true;
    ++items_[index].users;
  }

  void ReleaseAll(const UsedSet& used) noexcept {
    for (uint32_t index = 0; index < used.size(); ++index) {
      if (!used[index] || --items_[index].users > 0) continue;
      Item& item = items_[index];
      indexes_.erase(Key(item.value));
      item.value = Value();
      item.next_free = first_free_;
      first_free_ = index;
    }
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  struct Item {
    Value value = Value();
    uint32_t users = 0;
    uint32_t next_free = kNone;
  };

  Deque<Item> items_;  // never moves a value, which the keys point into
  HashMap<Key, uint32_t> indexes_;
  uint32_t first_free_ = kNone;
};

}  // namespace zolf
