// The system font handles that a thread used last, each with a copy of its font's data.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "fonts/printing/system_fonts.h"

namespace zolf {

class FontHandleCache {
 public:
  static constexpr size_t kCapacity = 20;
  static constexpr size_t kNoSlot = 0x7FFF;

  // `slot` is the caller's hint at the entry, and receives the one that served. On a miss it gives
  // null or, with `create`, makes a handle in place of the one used longest ago. Raises kErrBadFont
  // when no such font is installed.
  SystemFontHandle* Get(const LogicalFont& font, size_t& slot, bool create);
  // Null when the slot is not that of the font, or the data cannot be had.
  const Bytes* FontData(const LogicalFont& font, size_t slot);
  // Drops the handles of every size and weight of the face.
  void PurgeFace(const LogicalFont& font);

 private:
  struct Entry {
    uint64_t last_use = 0;  // 0 for a free entry.
    LogicalFont font;
    Ref<SystemFontHandle> handle;
    std::optional<Bytes> data;
  };

  bool Holds(size_t slot, const LogicalFont& font) const;

  std::array<Entry, kCapacity> entries_;
  uint64_t uses_ = 0;
};

}  // namespace zolf
