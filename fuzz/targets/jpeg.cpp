// Decodes a JPEG image. Two bytes in front choose the reduction, the chroma upsampling, the colour
// transform and whether it is scaled to a size.

#include "codecs/jpeg/decode_filter.h"
#include "codecs/jpeg/scaled_decoder.h"
#include "io/streams/memory_streams.h"
#include "support/target.h"

namespace zolf::fuzz {
namespace {

constexpr size_t kHeaderBytes = 2;
constexpr uint64_t kMostOutput = 16 << 20;

}  // namespace

void Run(ByteSpan input) {
  if (input.size() < kHeaderBytes) return;
  const uint8_t choice = input[0];
  StmPtr source = OpenMemoryReader(input.subspan(kHeaderBytes));
  DCTDecodeInfo info;
  StmPtr decoded;
  if (choice & 0x80) {
    const JPEGScaleOptions scale = {.horizontal_divisor = static_cast<uint16_t>(input[1] & 7),
                                    .vertical_divisor = static_cast<uint16_t>(input[1] >> 3 & 7),
                                    .width = static_cast<uint16_t>(input[1] + 1),
                                    .height = static_cast<uint16_t>((input[1] ^ 0x5A) + 1)};
    decoded = JPEGScaledDecodeStmOpen(std::move(source), scale, info);
  } else {
    const DCTDecodeParams params = {
        .color_transform = choice & 3,
        .upsampling = (choice >> 2 & 7) - 3,
        .keep_marker = [](uint8_t, ByteSpan) { return true; },
        .reduction = (choice >> 5 & 3) % (DCTDecodeParams::kMaxReduction + 1)};
    decoded = DCTDecodeStmOpen(std::move(source), params, &info, input[1] & 1);
  }
  if (decoded) decoded->Skip(kMostOutput);
}

}  // namespace zolf::fuzz
