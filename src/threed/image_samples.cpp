/*
 * Cuts packed image rows into samples and turns each pixel into output bytes through a callback.
 * The unpacker knows nothing of the output: the pixel writer finds its row, colour table and pixel
 * width in the client data, so `mRow` must point to the right output row before a row is unpacked.
 */
#include "threed/image_samples.h"

#include <algorithm>

#include "runtime/containers.h"
#include "runtime/error.h"

namespace zolf::threed {

bool PD3DUnpackSampleRow(const uint8_t* row, int32_t pixels, int32_t bits, int32_t components,
                         PD3DPixelProc proc, void* client_data) {
  if (!row || !proc || pixels < 1 || bits < 1 || bits > 16 || components < 1) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return false;
  }
  Vector<uint16_t> samples(static_cast<size_t>(components));
  uint64_t position = 0;  // in bits from the start of the row
  for (int32_t pixel = 0; pixel < pixels; ++pixel) {
    for (uint16_t& sample : samples) {
      uint32_t value = 0;
      // Joins the pieces of a sample that crosses bytes: 4 bits at position 6 take the low 2 bits
      // of one byte, then the top 2 of the next.
      for (int32_t left = bits; left > 0;) {
        const uint32_t byte = row[position >> 3];
        const int32_t offset = static_cast<int32_t>(position & 7);
        const int32_t take = std::min(left, 8 - offset);
        value = (value << take) | ((byte >> (8 - offset - take)) & ((1u << take) - 1));
        position += static_cast<uint64_t>(take);
        left -= take;
      }
      sample = static_cast<uint16_t>(value);
    }
    if (!proc(samples.data(), components, bits, pixel, client_data)) return false;
  }
  return true;
}

bool PD3DImagePixelToRGBA(const uint16_t* samples, int32_t count, int32_t bits, int32_t index,
                          void* client_data) {
  auto* data = static_cast<PD3DEnumImageData*>(client_data);
  if (!data) {
    KSAssertFailed(__FILE__, __LINE__, "false");
    return false;
  }
  const size_t width = data->mComponents > 0 ? static_cast<size_t>(data->mComponents) : 0;
  uint8_t* out = data->mRow + static_cast<size_t>(index) * width;
  if (!data->mTable.empty()) {
    if (width == 0 || data->mTable.size() < width) {
      KSAssertFailed(__FILE__, __LINE__, "false");
      return false;
    }
    // A partial entry at the end does not count: 14 bytes at 3 a pixel give last = 3, so index 9
    // reads bytes 9 to 11.
    const size_t last = data->mTable.size() / width - 1;
    const size_t entry = std::min<size_t>(samples[0], last);
    std::copy_n(data->mTable.begin() + static_cast<std::ptrdiff_t>(entry * width), width, out);
    return true;
  }
  const int32_t shift = 8 - bits;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t low = samples[i] & 0xFFu;
    out[i] = static_cast<uint8_t>(shift >= 0 ? low << shift : low >> -shift);
  }
  return true;
}

}  // namespace zolf::threed
