/*
 * Draws text by placing symbol bitmaps at coded positions. DecodeTextRegion reads the segment's
 * parameters, starts a Huffman or an arithmetic coder and hands it to DrawInstances, which symbol
 * dictionaries also use for their aggregate symbols. DrawInstances goes strip by strip, reading an
 * instance's T offset, symbol and optional refinement in coded order. Place then draws it and
 * returns the S coordinate from which the next step counts.
 */
#include "codecs/jbig2/text_region.h"

namespace zolf::jbig2 {
namespace {

constexpr uint64_t kInstanceCost = 32;

// The bit positions refer to the second flag word, which only Huffman-coded regions have.
constexpr TableSelector kTableSelectors[] = {
    {Field::kFirstS, 0, 2, {6, 7}},
    {Field::kStepS, 2, 2, {8, 9, 10}},
    {Field::kStripStep, 4, 2, {11, 12, 13}},
    {Field::kRefinedWidthStep, 6, 2, {14, 15}},
    {Field::kRefinedHeightStep, 8, 2, {14, 15}},
    {Field::kRefinedX, 10, 2, {14, 15}},
    {Field::kRefinedY, 12, 2, {14, 15}},
    {Field::kRefinementSize, 14, 1, {1}},
};

// Coordinates have 32 bits.
int64_t Wrap(int64_t value) { return static_cast<int32_t>(value); }

// 6.4.11
Bitmap ReadRefinedSymbol(SymbolCoder& coder, MqContexts& contexts, const RefinementParams& params,
                         const Bitmap& original, Budget& budget) {
  const int64_t width_step = coder.Read(Field::kRefinedWidthStep);
  const int64_t height_step = coder.Read(Field::kRefinedHeightStep);
  // Half of the growth goes into the offset. The shift rounds down, so a step of -3 gives -2,
  // where a division would give -1.
  const int64_t x = (width_step >> 1) + coder.Read(Field::kRefinedX);
  const int64_t y = (height_step >> 1) + coder.Read(Field::kRefinedY);
  const int64_t width = original.width() + width_step;
  const int64_t height = original.height() + height_step;
  // A stored symbol may be empty, but a refinement is made to be drawn.
  Expect(width > 0 && height > 0, "a refined symbol has pixels");
  Bitmap refined(width, height, budget);
  coder.ReadRefinement(contexts, params, {original, x, y}, refined);
  return refined;
}

// Whatever the reference corner, a symbol starts at `s`; the corner only says which of its edges
// lies at `t`. Gives the S coordinate of the symbol's last pixel.
int64_t Place(const Bitmap& symbol, int64_t s, int64_t t, const TextParams& params, Bitmap& region,
              Budget& budget) {
  if (params.transposed) {
    // With t = 20 and a width of 8, a right corner gives x = 13, so the symbol covers 13 to 20.
    // The top or bottom choice has no effect here.
    const int64_t x = params.corner_is_right ? t - symbol.width() + 1 : t;
    region.Combine(symbol, Wrap(x), s, params.combination, budget);
    return s + symbol.height() - 1;
  }
  const int64_t y = params.corner_is_top ? t : t - symbol.height() + 1;
  region.Combine(symbol, s, Wrap(y), params.combination, budget);
  // A width of 8 at s = 10 gives 17; an empty symbol gives s - 1.
  return s + symbol.width() - 1;
}

TextParams ParamsFromFlags(uint32_t flags) {
  TextParams params;
  if (BitField(flags, 1)) params.refinement.emplace().template_number = BitField(flags, 15);
  params.log_strip_size = BitField(flags, 2, 2);
  params.corner_is_top = BitField(flags, 4);
  params.corner_is_right = BitField(flags, 5);
  params.transposed = BitField(flags, 6);
  params.combination = static_cast<Combination>(BitField(flags, 7, 2));
  // Bits 10 to 14 are a signed number from -16 to 15: all five set give 15 - 16 = -1.
  params.s_offset = static_cast<int32_t>(BitField(flags, 10, 4)) - (BitField(flags, 14) ? 16 : 0);
  return params;
}

}  // namespace

const Bitmap& ReadSymbolReference(SymbolCoder& coder, const SymbolList& symbols) {
  const uint32_t id = coder.ReadSymbolId();
  Expect(id < symbols.size(), "a symbol exists");
  return *symbols[id];
}

void DrawInstances(SymbolCoder& coder, MqContexts& refinement_contexts, const TextParams& params,
                   const SymbolList& symbols, Bitmap& region, Budget& budget) {
  const int64_t strip_size = int64_t{1} << params.log_strip_size;
  // The first value is subtracted, and the first strip's step is then added. With strips of 4, a
  // value of 1 and a step of 2, T goes from -4 to 4.
  int64_t strip_t = -strip_size * coder.Read(Field::kStripStep);
  int64_t first_s = 0;
  // Huffman coding reads a strip to its end whatever the count; the count ends the text after it.
  const bool counts_each = coder.CountsEachInstance();
  for (int32_t left = params.instance_count; left > 0;) {
    strip_t = Wrap(strip_t + strip_size * coder.Read(Field::kStripStep));
    // Counts from the start of the strip before, not from where its last symbol ended, hence the
    // variable apart from `s`.
    first_s = Wrap(first_s + coder.Read(Field::kFirstS));
    // A mark left by the previous strip would end this one after its first instance.
    coder.out_of_band = false;
    for (int64_t s = first_s; left > 0 || !counts_each;) {
      budget.Spend(kInstanceCost);
      const int64_t t =
          strip_t + (strip_size > 1 ? coder.ReadPlain(Field::kOffsetT, params.log_strip_size) : 0);
      const Bitmap& symbol = ReadSymbolReference(coder, symbols);
      if (params.refinement && coder.ReadPlain(Field::kRefinedFlag, 1) != 0) {
        const Bitmap refined =
            ReadRefinedSymbol(coder, refinement_contexts, *params.refinement, symbol, budget);
        s = Place(refined, s, t, params, region, budget);
      } else {
        s = Place(symbol, s, t, params, region, budget);
      }
      --left;
      // Read even after the last instance, since the end of the strip is coded too and a
      // dictionary goes on reading from the same coder.
      const std::optional<int32_t> step = coder.ReadOrEnd(Field::kStepS);
      // An out-of-band value of the instance also ends its strip.
      if (!step || coder.out_of_band) break;
      // From a last pixel at 17, a step of 3 and an offset of 1 lead to 21.
      s = Wrap(s + *step + params.s_offset);
    }
  }
}

void DecodeTextRegion(ByteReader reader, const SymbolInputs& inputs, Bitmap& region,
                      Budget& budget) {
  const uint32_t flags = reader.Read16();
  const bool huffman = BitField(flags, 0);
  const bool starts_black = BitField(flags, 9);
  TextParams params = ParamsFromFlags(flags);
  const uint32_t table_flags = huffman ? reader.Read16() : 0;
  if (params.refinement) params.refinement->ReadAdaptivePixels(reader);
  params.instance_count = reader.ReadSigned32();

  // Has to come before the drawing, whose combinations depend on the pixels already there.
  if (starts_black) region.Invert();
  MqContexts contexts =
      NewContexts(params.refinement ? RefinementParams::kContextCount : 0, budget);
  if (huffman) {
    HuffmanCoder coder(reader);
    coder.SelectTables(table_flags, kTableSelectors, inputs.tables);
    coder.ReadSymbolIdCodes(inputs.symbols.size());
    DrawInstances(coder, contexts, params, inputs.symbols, region, budget);
  } else {
    ArithmeticCoder coder(reader.rest(), inputs.symbols.size(), budget);
    DrawInstances(coder, contexts, params, inputs.symbols, region, budget);
  }
}

}  // namespace zolf::jbig2
