/*
 * Decodes an arithmetic-coded generic region from top to bottom into a bitmap that starts white.
 * DecodeGeneric picks one row decoder for the whole region, then fills, copies or decodes each
 * row. Pixels are predicted from those already in the region, so a row must be complete before the
 * next one starts. The decoder and the contexts belong to the caller and keep their state from row
 * to row and from call to call.
 */
#include "codecs/jbig2/generic_region.h"

#include <algorithm>

namespace zolf::jbig2 {
namespace {

// The common case: nominal adaptive pixels and nothing skipped.
template <size_t kNumber>
void DecodePlainRow(MqDecoder& shared_decoder, MqContext* contexts, const GenericParams&,
                    Bitmap& region, int64_t y) {
  // The row works on a copy, whose state must go back at the end, or the next row would read this
  // row's data again.
  MqDecoder decoder = shared_decoder;
  ContextWindow<kNumber> window;
  for (int64_t x = 0; x < region.width(); x += kPixelGroup) {
    const int64_t count = std::min(kPixelGroup, region.width() - x);
    window.BeginGroup(region, x, y);
    // Most of a scanned page goes this way.
    if (window.SurroundingsAreWhite() &&
        decoder.SkipZeros(contexts[0], static_cast<uint32_t>(count)))
      continue;
    for (int64_t i = 0; i < count; ++i) window.Advance(decoder.Decode(contexts[window.context()]));
    // Storing a whole group at once is enough here: with nominal adaptive pixels, the neighbours
    // in this row come from the window and not from the region.
    region.Deposit(x, y, window.Passed(count), count);
  }
  shared_decoder = decoder;
}

template <size_t kNumber>
void DecodeAnyRow(MqDecoder& shared_decoder, MqContext* contexts, const GenericParams& params,
                  Bitmap& region, int64_t y) {
  constexpr GenericTemplate kShape = kGenericTemplates[kNumber];
  MqDecoder decoder = shared_decoder;
  ContextWindow<kNumber> window;
  for (int64_t x = 0; x < region.width(); ++x) {
    if (x % kPixelGroup == 0) window.BeginGroup(region, x, y);
    uint32_t pixel = 0;
    // A skipped pixel takes nothing from the decoder, but still enters the window as white.
    if (!params.skip || params.skip->Pixel(x, y) == 0) {
      uint32_t context = window.context();
      for (size_t k = 0; k < kShape.adaptive_count; ++k) {
        const Offset at = params.adaptive[k];
        if (at == kShape.nominal[k]) continue;
        const int bit = kShape.adaptive_bits[k];
        // Swaps the nominal neighbour's bit for the pixel at the moved place. In template 1,
        // moving {3, -1} to {-5, 0} clears bit 3 and puts the pixel five to the left there.
        context = (context & ~(1u << bit)) | region.Pixel(x + at.x, y + at.y) << bit;
      }
      pixel = decoder.Decode(contexts[context]);
      // At once, because an adaptive pixel may lie in this row.
      region.Deposit(x, y, pixel, 1);
    }
    window.Advance(pixel);
  }
  shared_decoder = decoder;
}

// Indexed by template number, so the order must follow kGenericTemplates.
constexpr std::array kPlainRowDecoders = {DecodePlainRow<0>, DecodePlainRow<1>, DecodePlainRow<2>,
                                          DecodePlainRow<3>};
constexpr std::array kAnyRowDecoders = {DecodeAnyRow<0>, DecodeAnyRow<1>, DecodeAnyRow<2>,
                                        DecodeAnyRow<3>};

}  // namespace

Offset ReadOffset(ByteReader& reader) {
  const ByteSpan bytes = reader.ReadBytes(2);
  return {static_cast<int8_t>(bytes[0]), static_cast<int8_t>(bytes[1])};
}

void GenericParams::ReadAdaptivePixels(ByteReader& reader) {
  // Templates with one adaptive pixel leave the other entries nominal, which the comparison of
  // whole arrays in DecodeGeneric needs.
  for (size_t k = 0; k < shape().adaptive_count; ++k) adaptive[k] = ReadOffset(reader);
}

MqContexts NewContexts(size_t count, Budget& budget) {
  // Paid for first, so that a count beyond the budget throws before memory is taken.
  budget.Spend(count);
  return MqContexts(count);
}

void DecodeGeneric(MqDecoder& decoder, MqContexts& contexts, const GenericParams& params,
                   Bitmap& region, Budget& budget) {
  // Adaptive pixels away from their places, and skipped pixels, are read one at a time.
  constexpr uint64_t kSlowPixelCost = 3;
  const bool plain = !params.skip && params.adaptive == params.shape().nominal;
  if (!plain) {
    budget.Spend(kSlowPixelCost * static_cast<uint64_t>(region.width()) *
                 static_cast<uint64_t>(region.height()));
  }
  const auto decode_row = (plain ? kPlainRowDecoders : kAnyRowDecoders)[params.template_number];
  uint32_t typical = 0;
  for (int64_t y = 0; y < region.height(); ++y) {
    // The decoded bit says whether the state changes, not what it is: bits 1, 0, 1 make two rows
    // typical and the third not.
    if (params.typical_prediction)
      typical ^= decoder.Decode(contexts[params.shape().typical_row_context]);
    // Row 0 has no row above to copy, so it takes the starting colour; white is there already.
    if (typical && y == 0) {
      if (params.starts_black) region.BlackenRun(0, 0, region.width());
    } else if (typical) {
      region.CopyRowAbove(y);
    } else {
      decode_row(decoder, contexts.data(), params, region, y);
    }
  }
}

}  // namespace zolf::jbig2
