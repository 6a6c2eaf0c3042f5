// A quantisation table in the forms that the inverse transforms multiply by.
#pragma once

#include "codecs/jpeg/tables.h"

namespace zolf::jpeg {

// Both arrays are in row-major order.
struct QuantTableRecord {
  std::array<uint16_t, 64> plain = {};
  // Times the transform's scale factors, in 16.16 fixed point. Huge quantisers wrap.
  std::array<uint32_t, 64> scaled = {};

  QuantTableRecord() = default;
  explicit QuantTableRecord(const QuantSpec& spec) {
    for (size_t k = 0; k < spec.size(); ++k) {
      const size_t z = kNaturalOrder[k];
      const double scale = kAanScale[z / 8] * kAanScale[z % 8];
      plain[z] = spec[k];
      scaled[z] = static_cast<uint32_t>(static_cast<uint64_t>(spec[k] * scale * 65536 + 0.5));
    }
  }
};

}  // namespace zolf::jpeg
