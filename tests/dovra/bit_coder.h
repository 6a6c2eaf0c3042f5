// An encoder for the model format's bit coder, the mirror of the reader's decoder, so that tests
// can write the values they then read.
#pragma once

#include <cstdint>
#include <vector>

#include "bit_reader.h"

namespace dovra::testing {

class BitWriter {
 public:
  void WriteU8(uint8_t value);
  void WriteU16(uint16_t value);
  void WriteU32(uint32_t value);
  void WriteU64(uint64_t value);
  void WriteF64(double value);
  void WriteCompressedU32(uint32_t context, uint32_t value) { WriteCompressed(context, value, 4); }
  void WriteCompressedU16(uint32_t context, uint16_t value) { WriteCompressed(context, value, 2); }
  void WriteCompressedU8(uint32_t context, uint8_t value) { WriteCompressed(context, value, 1); }
  void WriteString(const std::string& text);
  // Ends the code and pads to four bytes.
  std::vector<uint8_t> Finish();

 private:
  // A value in a context; escaped and out of the static range, written plain in `bytes` bytes.
  void WriteCompressed(uint32_t context, uint32_t value, int bytes);
  void WritePlain(uint32_t value, int bytes);
  void WriteSymbol(uint32_t context, uint32_t symbol);
  void WriteBit(uint32_t bit);

  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
  uint32_t low_ = 0;
  uint32_t high_ = 0xffff;
  uint32_t underflow_ = 0;
  std::vector<std::vector<uint32_t>> histograms_;
};

}  // namespace dovra::testing
