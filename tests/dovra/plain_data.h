// Block data written as plain values: the decoder reads them back as the bytes stored.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace dovra::testing {

inline void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutF32(std::vector<uint8_t>& out, float value) {
  PutU32(out, std::bit_cast<uint32_t>(value));
}

inline void PutString(std::vector<uint8_t>& out, const std::string& text) {
  out.push_back(static_cast<uint8_t>(text.size()));
  out.push_back(static_cast<uint8_t>(text.size() >> 8));
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace dovra::testing
