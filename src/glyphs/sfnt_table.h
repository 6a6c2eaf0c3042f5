// Safe reading of the big-endian tables of TrueType and OpenType files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "runtime/containers.h"

namespace zolf {

constexpr uint32_t SfntTag(const char (&name)[5]) {
  return static_cast<uint32_t>(name[0] << 24 | name[1] << 16 | name[2] << 8 | name[3]);
}

// A table, from its start to the end of the data. Reading beyond that end gives zeros.
class SfntTable {
 public:
  explicit SfntTable(ByteSpan bytes) : bytes_(bytes) {}

  ByteSpan bytes() const { return bytes_; }

  uint16_t U16(size_t offset) const {
    if (offset + 2 > bytes_.size()) return 0;
    return static_cast<uint16_t>(bytes_[offset] << 8 | bytes_[offset + 1]);
  }
  uint32_t U32(size_t offset) const { return uint32_t{U16(offset)} << 16 | U16(offset + 2); }

  SfntTable At(size_t offset) const {
    return SfntTable(bytes_.subspan(std::min(offset, bytes_.size())));
  }
  // The table whose 16-bit offset is stored at `field`.
  SfntTable Follow(size_t field) const { return At(U16(field)); }

 private:
  ByteSpan bytes_;
};

}  // namespace zolf
