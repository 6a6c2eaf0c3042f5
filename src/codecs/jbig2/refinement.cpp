#include "codecs/jbig2/refinement.h"

namespace zolf::jbig2 {
namespace {

// From the top, a context has three bits for each of the reference's three rows, three for the
// region's row above, and one for the pixel to the left. Each template uses some (figures 12, 13).
constexpr uint32_t kTemplate0FixedBits = 0b011'111'111'011'1;
constexpr uint32_t kTemplate1Bits = 0b010'111'011'111'1;

// In both templates: the context whose only black pixel is the reference's centre.
constexpr uint32_t kTypicalRowContext = 0x0100;

constexpr uint32_t kThreeBlack = 0b111;

// The pixels at x - 1, x and x + 1 of one row, sliding to the right.
class Triple {
 public:
  Triple() = default;
  Triple(const Bitmap& bitmap, int64_t x, int64_t y) : window_(bitmap.Window(x - 1, y)) {}

  uint32_t Next() {
    const auto pixels = static_cast<uint32_t>(window_ >> (Bitmap::kWordBits - 3));
    window_ <<= 1;
    return pixels;
  }

 private:
  Bitmap::Word window_ = 0;
};

void DecodeRow(MqDecoder& shared_decoder, MqContext* contexts, const RefinementParams& params,
               const Reference& reference, Bitmap& region, int64_t y, bool typical) {
  MqDecoder decoder = shared_decoder;
  const Offset in_region = params.adaptive_in_region;
  const Offset in_reference = params.adaptive_in_reference;
  const int64_t reference_y = y - reference.y;
  std::array<Triple, 4> rows;
  uint32_t pixel = 0;
  for (int64_t x = 0; x < region.width(); ++x) {
    const int64_t reference_x = x - reference.x;
    if (x % kPixelGroup == 0) {
      rows = {Triple(region, x, y - 1), Triple(reference.bitmap, reference_x, reference_y - 1),
              Triple(reference.bitmap, reference_x, reference_y),
              Triple(reference.bitmap, reference_x, reference_y + 1)};
    }
    const uint32_t decoded_above = rows[0].Next();
    const uint32_t above = rows[1].Next();
    const uint32_t level = rows[2].Next();
    const uint32_t below = rows[3].Next();
    if (typical && ((above | level | below) == 0 || (above & level & below) == kThreeBlack)) {
      pixel = level & 1;
    } else {
      uint32_t context = pixel | decoded_above << 1 | below << 4 | level << 7 | above << 10;
      if (params.template_number == 0) {
        const uint32_t own = region.Pixel(x + in_region.x, y + in_region.y);
        const uint32_t referred =
            reference.bitmap.Pixel(reference_x + in_reference.x, reference_y + in_reference.y);
        context = (context & kTemplate0FixedBits) | own << 3 | referred << 12;
      } else {
        context &= kTemplate1Bits;
      }
      pixel = decoder.Decode(contexts[context]);
    }
    region.Deposit(x, y, pixel, 1);
  }
  shared_decoder = decoder;
}

}  // namespace

void RefinementParams::ReadAdaptivePixels(ByteReader& reader) {
  if (template_number != 0) return;
  adaptive_in_region = ReadOffset(reader);
  adaptive_in_reference = ReadOffset(reader);
}

void DecodeRefinement(MqDecoder& decoder, MqContexts& contexts, const RefinementParams& params,
                      const Reference& reference, Bitmap& region) {
  uint32_t typical = 0;
  for (int64_t y = 0; y < region.height(); ++y) {
    if (params.typical_prediction) typical ^= decoder.Decode(contexts[kTypicalRowContext]);
    DecodeRow(decoder, contexts.data(), params, reference, region, y, typical != 0);
  }
}

}  // namespace zolf::jbig2
