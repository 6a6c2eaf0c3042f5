/*
 * Searches the entries one by one, so each key occurs once and a replaced value keeps its place.
 * Set and Remove may invalidate a pointer that Find returned.
 */
#include "graphics/model/value.h"

namespace zolf::vexel {

void ValueDict::Set(std::string_view key, Value value) {
  for (Entry& entry : entries_) {
    if (entry.key != key) continue;
    entry.value = std::move(value);
    return;
  }
  entries_.push_back({String(key), std::move(value)});
}

const Value* ValueDict::Find(std::string_view key) const {
  for (const Entry& entry : entries_) {
    if (entry.key == key) return &entry.value;
  }
  return nullptr;
}

void ValueDict::Remove(std::string_view key) {
  std::erase_if(entries_, [&](const Entry& entry) { return entry.key == key; });
}

}  // namespace zolf::vexel
