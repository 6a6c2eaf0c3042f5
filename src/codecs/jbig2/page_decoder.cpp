#include "codecs/jbig2/page_decoder.h"

#include <algorithm>

#include "codecs/jbig2/mmr.h"
#include "codecs/jbig2/text_region.h"
#include "runtime/limits.h"

namespace zolf::jbig2 {
namespace {

// What it costs to pass one symbol on to a segment that refers to its dictionary.
constexpr uint64_t kSymbolReferenceCost = 16;

struct PageInformation {
  uint32_t width = 0;
  uint32_t height = 0;
  bool starts_black = false;
  std::optional<Combination> combination;  // nothing where each region has its own
};

// A page of unknown height ends with its last stripe.
uint32_t HeightOfStripes(std::span<const Segment> segments) {
  for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment) {
    if (segment->header.type == SegmentType::kEndOfStripe)
      return ByteReader(segment->data).Read32() + 1;
  }
  return 0;
}

// 7.4.8
PageInformation ReadPageInformation(std::span<const Segment> segments) {
  const auto is_information = [](const Segment& s) {
    return s.header.type == SegmentType::kPageInformation;
  };
  // The first describes the page; the data may hold more only where a file's header counts pages.
  const auto information = std::find_if(segments.begin(), segments.end(), is_information);
  Expect(information != segments.end(), "a page has its information");
  ByteReader reader(information->data);

  PageInformation page;
  page.width = reader.Read32();
  page.height = reader.Read32();
  reader.ReadBytes(8);  // the resolution
  const uint8_t flags = reader.ReadByte();
  page.starts_black = BitField(flags, 2);
  const bool regions_override = BitField(flags, 6);
  if (!regions_override) page.combination = static_cast<Combination>(BitField(flags, 3, 2));
  const bool striped = BitField(reader.Read16(), 15);
  if (page.height == kUnknownSize) page.height = striped ? HeightOfStripes(segments) : 0;
  Expect(page.width > 0 && page.height > 0, "a page has a size");
  return page;
}

// A refinement of the page reads it up to 127 rows below the row that it decodes (ITU-T T.88,
// 6.3.5.3), so the rows beyond those that are read matter to each one that comes.
constexpr uint64_t kRefinementReach = 128;

bool RefinesThePage(const Segment& segment) {
  return segment.header.type == SegmentType::kRefinementRegion && segment.header.immediate &&
         segment.referred.empty();
}

// The rows that hold the first `read_bytes` of the packed page. The rows further down never show,
// and the page's size alone can ask for minutes of work.
uint32_t RowsRead(const PageInformation& page, uint64_t read_bytes) {
  const uint64_t row_bytes = (uint64_t{page.width} + 7) / 8;
  const uint64_t rows = read_bytes / row_bytes + (read_bytes % row_bytes != 0);
  return static_cast<uint32_t>(std::min<uint64_t>(page.height, rows));
}

// Those, and the ones that refinements read below them.
uint32_t RowsToDecode(const PageInformation& page, std::span<const Segment> segments,
                      uint32_t rows_read) {
  const auto refinements =
      static_cast<uint64_t>(std::count_if(segments.begin(), segments.end(), RefinesThePage));
  return static_cast<uint32_t>(
      std::min<uint64_t>(page.height, rows_read + refinements * kRefinementReach));
}

// In proportion to the part of the page that is decoded and read, which for a page wider than the
// image may be less than one row.
uint64_t Allowance(uint32_t width, uint32_t rows, uint64_t read_bytes, size_t data_size) {
  const uint64_t read_width = std::min<uint64_t>(width, std::min(read_bytes, UINT64_MAX / 8) * 8);
  const uint64_t row_bits = read_width + Bitmap::kWordBits;
  const uint64_t page_bits = std::min<uint64_t>(row_bits / 8 * rows, limits::kJbig2BitmapBytes) * 8;
  return limits::kJbig2BaseWork + limits::kJbig2WorkPerPagePixel * page_bits +
         limits::kJbig2WorkPerByte * data_size;
}

// The result of the only segment that is referred to.
template <typename Result>
Result& SoleInput(const Segment& segment) {
  Result* result =
      segment.referred.size() == 1 ? std::get_if<Result>(&segment.referred[0]->result) : nullptr;
  Expect(result != nullptr, "a region refers to one segment of the kind it needs");
  return *result;
}

class PageDecoder {
 public:
  PageDecoder(const PageInformation& information, uint32_t rows, uint64_t read_bytes,
              size_t data_size)
      : combination_(information.combination),
        height_(information.height),
        budget_(Allowance(information.width, rows, read_bytes, data_size)),
        page_(information.width, rows, budget_) {
    if (information.starts_black) page_.Invert();
  }

  void Decode(Segment& segment);
  Bitmap TakePage(uint32_t rows) {
    page_.DropRowsFrom(rows);
    return std::move(page_);
  }

 private:
  SymbolInputs GatherInputs(const Segment& segment);
  void DecodeRegion(Segment& segment);
  bool FitToDecodedRows(const Segment& segment, uint32_t y, uint32_t& height) const;
  // A region that is filled starts out black.
  void DecodeGenericRegion(ByteReader reader, bool filled, Bitmap& region);
  void DecodeRefinementRegion(ByteReader reader, const Bitmap& reference, Bitmap& region);

  std::optional<Combination> combination_;
  uint32_t height_;  // of the whole page, of which page_ may hold the start
  Budget budget_;
  Bitmap page_;
};

void PageDecoder::Decode(Segment& segment) {
  const SegmentType type = segment.header.type;
  const ByteReader reader(segment.data);
  if (type == SegmentType::kSymbolDictionary) {
    segment.result = DecodeSymbolDictionary(reader, GatherInputs(segment), budget_);
  } else if (type == SegmentType::kPatternDictionary) {
    segment.result = DecodePatternDictionary(reader, budget_);
  } else if (type == SegmentType::kCodeTable) {
    segment.result = HuffmanTable::Read(reader, budget_);
  } else if (IsRegion(type)) {
    DecodeRegion(segment);
  }
}

SymbolInputs PageDecoder::GatherInputs(const Segment& segment) {
  SymbolInputs inputs;
  for (const Segment* referred : segment.referred) {
    if (const auto* table = std::get_if<HuffmanTable>(&referred->result)) {
      inputs.tables.push_back(table);
      continue;
    }
    const auto* dictionary = std::get_if<SymbolDictionary>(&referred->result);
    Expect(dictionary != nullptr, "symbols come from dictionaries");
    const SymbolList& symbols = dictionary->exported;
    Expect(inputs.symbols.size() + symbols.size() <= limits::kJbig2Symbols,
           "the number of symbols is within bounds");
    budget_.Spend(symbols.size() * kSymbolReferenceCost);
    inputs.symbols.insert(inputs.symbols.end(), symbols.begin(), symbols.end());
    if (dictionary->retained_contexts) inputs.retained_contexts = &*dictionary->retained_contexts;
  }
  return inputs;
}

// Nor would the rows of an immediate region below the part of the page that is decoded: it is cut
// there, or left out if it starts there. All but a halftone decode row after row and place nothing
// by their height, so they can stop early.
bool PageDecoder::FitToDecodedRows(const Segment& segment, uint32_t y, uint32_t& height) const {
  if (y >= page_.height()) return false;
  if (segment.header.type != SegmentType::kHalftoneRegion)
    height = std::min(height, static_cast<uint32_t>(page_.height() - y));
  return true;
}

void PageDecoder::DecodeRegion(Segment& segment) {
  ByteReader reader(segment.data);
  const uint32_t width = reader.Read32();
  uint32_t height = reader.Read32();
  const uint32_t x = reader.Read32();
  const uint32_t y = reader.Read32();
  const uint8_t region_flags = reader.ReadByte();
  const auto own_combination = static_cast<Combination>(BitField(region_flags, 0, 3));
  Expect(width > 0 && height > 0 && own_combination <= Combination::kReplace,
         "a region is well formed");
  if (segment.header.data_length == kUnknownSize)
    height = std::min(height, ByteReader(segment.data.last(4)).Read32());
  // A region is placed on the page in 32 bits; one whose far side passes them is bad data, once
  // it is decoded.
  const bool placeable = uint64_t{x} + width <= UINT32_MAX && uint64_t{y} + height <= UINT32_MAX;
  // Nothing of it would show, but it could be large and slow to decode.
  if (segment.header.immediate && placeable && (x >= page_.width() || y >= height_)) return;
  Expect(!RefinesThePage(segment) || uint64_t{y} + height <= height_,
         "a refinement lies inside the page", Failure::Kind::kBadCode);
  if (segment.header.immediate && placeable && !FitToDecodedRows(segment, y, height)) return;

  Bitmap region(width, height, budget_);
  Combination combination = combination_.value_or(own_combination);
  if (segment.header.type == SegmentType::kTextRegion) {
    DecodeTextRegion(reader, GatherInputs(segment), region, budget_);
  } else if (segment.header.type == SegmentType::kHalftoneRegion) {
    DecodeHalftoneRegion(reader, SoleInput<PatternDictionary>(segment), region, budget_);
  } else if (segment.header.type == SegmentType::kGenericRegion) {
    DecodeGenericRegion(reader, BitField(region_flags, 3), region);
  } else if (segment.referred.empty()) {
    DecodeRefinementRegion(reader, page_.Extract(x, y, width, height, budget_), region);
    combination = Combination::kReplace;
  } else {
    DecodeRefinementRegion(reader, SoleInput<Bitmap>(segment), region);
    segment.referred[0]->result = std::monostate();
    combination = own_combination;
  }

  if (segment.header.immediate) {
    Expect(placeable, "a region's far side lies within 32 bits", Failure::Kind::kBadCode);
    page_.Combine(region, x, y, combination, budget_);
  } else {
    segment.result = std::move(region);
  }
}

// 7.4.6
void PageDecoder::DecodeGenericRegion(ByteReader reader, bool filled, Bitmap& region) {
  const uint8_t flags = reader.ReadByte();
  const bool mmr = BitField(flags, 0);
  if (mmr) {
    // The fax coding only blackens runs, so all of a filled region stays black.
    if (filled) region.Invert();
    DecodeMmr(reader.rest(), region);
    return;
  }
  GenericParams params(BitField(flags, 1, 2));
  params.typical_prediction = BitField(flags, 3);
  params.starts_black = filled;
  params.ReadAdaptivePixels(reader);
  MqDecoder decoder(reader.rest());
  MqContexts contexts = NewContexts(params.shape().ContextCount(), budget_);
  DecodeGeneric(decoder, contexts, params, region, budget_);
}

// 7.4.7
void PageDecoder::DecodeRefinementRegion(ByteReader reader, const Bitmap& reference,
                                         Bitmap& region) {
  const uint8_t flags = reader.ReadByte();
  RefinementParams params;
  params.template_number = BitField(flags, 0);
  params.typical_prediction = BitField(flags, 1);
  params.ReadAdaptivePixels(reader);
  MqDecoder decoder(reader.rest());
  MqContexts contexts = NewContexts(RefinementParams::kContextCount, budget_);
  DecodeRefinement(decoder, contexts, params, {reference}, region);
}

}  // namespace

Bitmap DecodePage(SegmentList& globals, SegmentList& page, uint64_t read_bytes) {
  const PageInformation information = ReadPageInformation(page.segments());
  const uint32_t rows_read = RowsRead(information, read_bytes);
  PageDecoder decoder(information, RowsToDecode(information, page.segments(), rows_read),
                      read_bytes, globals.data_size() + page.data_size());
  for (Segment& segment : globals.segments()) {
    if (segment.needed && std::holds_alternative<std::monostate>(segment.result))
      decoder.Decode(segment);
  }
  for (Segment& segment : page.segments()) decoder.Decode(segment);
  return decoder.TakePage(rows_read);
}

}  // namespace zolf::jbig2
