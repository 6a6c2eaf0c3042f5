#include "fonts/printing/font_handle_cache.h"

#include <algorithm>

#include "runtime/error.h"

namespace zolf {

bool FontHandleCache::Holds(size_t slot, const LogicalFont& font) const {
  return slot < kCapacity && entries_[slot].handle && entries_[slot].font == font;
}

SystemFontHandle* FontHandleCache::Get(const LogicalFont& font, size_t& slot, bool create) {
  if (!Holds(slot, font)) {
    if (!create) return nullptr;
    // A free entry, or else the one used longest ago, makes room first: it stays free when no
    // handle comes.
    Entry& chosen =
        *std::min_element(entries_.begin(), entries_.end(),
                          [](const Entry& a, const Entry& b) { return a.last_use < b.last_use; });
    chosen = {};
    Ref<SystemFontHandle> handle = CreateSystemFont(font);
    if (!handle) {
      KSAssertFailed(__FILE__, __LINE__, "hFont");
      Raise(kErrBadFont);
    }
    chosen = {0, font, std::move(handle), std::nullopt};
    slot = static_cast<size_t>(&chosen - entries_.data());
  }
  entries_[slot].last_use = ++uses_;
  return entries_[slot].handle.get();
}

const Bytes* FontHandleCache::FontData(const LogicalFont& font, size_t slot) {
  if (!Holds(slot, font)) return nullptr;
  Entry& entry = entries_[slot];
  if (!entry.data) entry.data = entry.handle->ReadFontData();
  return entry.data ? &*entry.data : nullptr;
}

void FontHandleCache::PurgeFace(const LogicalFont& font) {
  for (Entry& entry : entries_) {
    if (entry.font.face_name == font.face_name) entry = {};
  }
}

}  // namespace zolf
