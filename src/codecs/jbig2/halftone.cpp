/*
 * Decodes pattern dictionaries and the halftone regions drawn with them. A dictionary is one wide
 * bitmap cut into patterns of equal size; a region is a grid of grey values, each of which picks
 * the pattern to draw at its cell. Both go through PlaneReader, which hides whether the data is
 * MMR or arithmetic-coded. The header fields must be read first and in stream order, because the
 * coded data is whatever the reader has left.
 */
#include "codecs/jbig2/halftone.h"

#include "codecs/jbig2/generic_region.h"
#include "codecs/jbig2/mmr.h"
#include "codecs/jbig2/symbol_coder.h"
#include "runtime/limits.h"

namespace zolf::jbig2 {
namespace {

// Positions and steps are in 256ths of a pixel.
struct Grid {
  explicit Grid(ByteReader& reader)
      : columns(reader.Read32()),
        rows(reader.Read32()),
        origin_x(reader.ReadSigned32()),
        origin_y(reader.ReadSigned32()),
        step_x(reader.Read16()),
        step_y(reader.Read16()) {}

  // Calls visit(column, row, x, y) with the pixel position of each cell.
  template <typename Visit>
  void ForEachCell(Visit visit) const {
    for (int64_t row = 0; row < rows; ++row) {
      for (int64_t column = 0; column < columns; ++column) {
        // The sum is made in 64 bits and cut to 32, so it wraps, and the shift rounds down, also
        // below zero. With origin 0, step_x 1024 and step_y 256, the cell at column 2, row 1 lies
        // at x = 2304 >> 8 = 9 and y = 512 >> 8 = 2.
        const int64_t x = static_cast<int32_t>(origin_x + row * step_y + column * step_x) >> 8;
        const int64_t y = static_cast<int32_t>(origin_y + row * step_x - column * step_y) >> 8;
        visit(column, row, x, y);
      }
    }
  }

  // The constructor reads the fields in the order of these declarations, so moving one would
  // change which bytes it gets.
  int64_t columns, rows;
  int64_t origin_x, origin_y;
  int64_t step_x, step_y;
};

// The cells whose pattern misses the region (6.6.5.1).
Bitmap CellsOutside(const Grid& grid, const Bitmap& pattern, const Bitmap& region, Budget& budget) {
  Bitmap outside(grid.columns, grid.rows, budget);
  grid.ForEachCell([&](int64_t column, int64_t row, int64_t x, int64_t y) {
    // A pattern 8 wide misses at x = -8, but at x = -7 its last column shows.
    const bool misses = x + pattern.width() <= 0 || x >= region.width() ||
                        y + pattern.height() <= 0 || y >= region.height();
    outside.Deposit(column, row, misses, 1);
  });
  return outside;
}

// Decodes bitmaps that follow one another in either coding.
class PlaneReader {
 public:
  PlaneReader(ByteSpan data, bool mmr, const GenericParams& params, Budget& budget)
      : data_(data), params_(params), budget_(budget) {
    // For MMR `decoder_` stays empty, which is how Read tells the codings apart, and no contexts
    // are paid for.
    if (mmr) return;
    decoder_.emplace(data);
    contexts_ = NewContexts(params.shape().ContextCount(), budget);
  }

  void Read(Bitmap& plane) {
    if (decoder_) {
      DecodeGeneric(*decoder_, contexts_, params_, plane, budget_);
    } else {
      // An MMR plane starts where the one before it ended, while arithmetic planes run on in one
      // decoder with shared contexts.
      data_ = data_.subspan(DecodeMmr(data_, plane));
    }
  }

 private:
  ByteSpan data_;
  // The copy's `skip` still points to the caller's bitmap, which must outlive the reader.
  GenericParams params_;
  Budget& budget_;
  std::optional<MqDecoder> decoder_;
  MqContexts contexts_;
};

// The bit planes of the grey values, most significant first. They come Gray-coded (C.5).
Vector<Bitmap> ReadGreyPlanes(PlaneReader reader, const Grid& grid, size_t count, Budget& budget) {
  Vector<Bitmap> planes;
  while (planes.size() < count) {
    Bitmap plane(grid.columns, grid.rows, budget);
    reader.Read(plane);
    // Each plane is undone with the finished plane before it, so this must happen before the next
    // is read. Coded bits 1, 1, 0 become 1, 0, 0, which is grey value 4.
    if (!planes.empty()) plane.Combine(planes.back(), 0, 0, Combination::kXor, budget);
    planes.push_back(std::move(plane));
  }
  return planes;
}

}  // namespace

PatternDictionary DecodePatternDictionary(ByteReader reader, Budget& budget) {
  const uint8_t flags = reader.ReadByte();
  const bool mmr = BitField(flags, 0);
  const int width = reader.ReadByte();
  const int height = reader.ReadByte();
  // The stream holds the highest index, so 15 means 16 patterns. In 64 bits the largest value
  // doesn't wrap to 0.
  const int64_t count = int64_t{reader.Read32()} + 1;
  Expect(width > 0 && height > 0 && count > 1, "there are patterns to choose from");
  Expect(count <= limits::kJbig2Patterns, "the number of patterns is within bounds");

  GenericParams params(BitField(flags, 1, 2));
  // Predicts from the same place in the pattern to the left. This is never a nominal offset, so
  // DecodeGeneric takes its slower path.
  params.adaptive[0] = {-width, 0};
  Bitmap collective(count * width, height, budget);
  PlaneReader(reader.rest(), mmr, params, budget).Read(collective);

  PatternDictionary dictionary;
  // Patterns lie side by side: at width 8, pattern 2 starts at column 16.
  for (int64_t i = 0; i < count; ++i)
    dictionary.patterns.push_back(collective.Extract(i * width, 0, width, height, budget));
  return dictionary;
}

void DecodeHalftoneRegion(ByteReader reader, const PatternDictionary& dictionary, Bitmap& region,
                          Budget& budget) {
  const uint8_t flags = reader.ReadByte();
  const bool mmr = BitField(flags, 0);
  const bool skips = BitField(flags, 3);
  const auto combination = static_cast<Combination>(BitField(flags, 4, 3));
  const bool starts_black = BitField(flags, 7);
  const Grid grid(reader);
  Expect(grid.rows > 0, "a grid has rows");
  // Cells a pixel apart, turned any way, cover the region with fewer than this. Each one costs some
  // work even where its pattern falls outside.
  const uint64_t most_cells =
      limits::kJbig2CellsPerRegionPixel * region.width() * region.height() + limits::kJbig2BaseWork;
  // Both factors are below 2^32, so their product fits in 64 bits.
  Expect(static_cast<uint64_t>(grid.columns) * static_cast<uint64_t>(grid.rows) <= most_cells,
         "a grid's cells lie over its region");
  const Vector<Bitmap>& patterns = dictionary.patterns;
  // Gives black only if the region arrives white.
  if (starts_black) region.Invert();
  // A grid without columns has no cells, so nothing but the default pixel shows.
  if (grid.columns == 0) return;

  GenericParams params(BitField(flags, 1, 2));
  // Any pattern will do for the test, since a dictionary's patterns share one size.
  const Bitmap outside = skips ? CellsOutside(grid, patterns[0], region, budget) : Bitmap();
  if (skips) params.skip = &outside;
  const Vector<Bitmap> planes = ReadGreyPlanes(PlaneReader(reader.rest(), mmr, params, budget),
                                               grid, BitsToIndex(patterns.size()), budget);

  grid.ForEachCell([&](int64_t column, int64_t row, int64_t x, int64_t y) {
    size_t grey = 0;
    for (const Bitmap& plane : planes) grey = grey << 1 | plane.Pixel(column, row);
    // The planes can express more values than there are patterns: 5 patterns take 3 planes, which
    // reach 7, so 5 to 7 must be refused before the lookup.
    Expect(grey < patterns.size(), "a grey value has a pattern");
    // In arithmetic coding a skipped cell is 0 in each plane, so it draws pattern 0 outside the
    // region, where nothing shows.
    region.Combine(patterns[grey], x, y, combination, budget);
  });
}

}  // namespace zolf::jbig2
