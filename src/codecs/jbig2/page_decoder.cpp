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
  Expect(std::count_if(segments.begin(), segments.end(), is_information) == 1, "there is one page");
  ByteReader reader(std::find_if(segments.begin(), segments.end(), is_information)->data);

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

uint64_t Allowance(const PageInformation& page, size_t data_size) {
  const uint64_t row_bits = uint64_t{page.width} + Bitmap::kWordBits;
  const uint64_t page_bits =
      std::min<uint64_t>(row_bits / 8 * page.height, limits::kJbig2BitmapBytes) * 8;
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
  PageDecoder(const PageInformation& information, size_t data_size)
      : combination_(information.combination),
        budget_(Allowance(information, data_size)),
        page_(information.width, information.height, budget_) {
    if (information.starts_black) page_.Invert();
  }

  void Decode(Segment& segment);
  Bitmap TakePage() { return std::move(page_); }

 private:
  SymbolInputs GatherInputs(const Segment& segment);
  void DecodeRegion(Segment& segment);
  void DecodeGenericRegion(ByteReader reader, Bitmap& region);
  void DecodeRefinementRegion(ByteReader reader, const Bitmap& reference, Bitmap& region);

  std::optional<Combination> combination_;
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

void PageDecoder::DecodeRegion(Segment& segment) {
  ByteReader reader(segment.data);
  const uint32_t width = reader.Read32();
  uint32_t height = reader.Read32();
  const uint32_t x = reader.Read32();
  const uint32_t y = reader.Read32();
  const auto own_combination = static_cast<Combination>(BitField(reader.ReadByte(), 0, 3));
  Expect(width > 0 && height > 0 && own_combination <= Combination::kReplace,
         "a region is well formed");
  if (segment.header.data_length == kUnknownSize)
    height = std::min(height, ByteReader(segment.data.last(4)).Read32());
  // Nothing of it would show, but it could be large and slow to decode.
  if (segment.header.immediate && (x >= page_.width() || y >= page_.height())) return;

  Bitmap region(width, height, budget_);
  Combination combination = combination_.value_or(own_combination);
  if (segment.header.type == SegmentType::kTextRegion) {
    DecodeTextRegion(reader, GatherInputs(segment), region, budget_);
  } else if (segment.header.type == SegmentType::kHalftoneRegion) {
    DecodeHalftoneRegion(reader, SoleInput<PatternDictionary>(segment), region, budget_);
  } else if (segment.header.type == SegmentType::kGenericRegion) {
    DecodeGenericRegion(reader, region);
  } else if (segment.referred.empty()) {
    DecodeRefinementRegion(reader, page_.Extract(x, y, width, height, budget_), region);
    combination = Combination::kReplace;
  } else {
    DecodeRefinementRegion(reader, SoleInput<Bitmap>(segment), region);
    segment.referred[0]->result = std::monostate();
    combination = own_combination;
  }

  if (segment.header.immediate) {
    page_.Combine(region, x, y, combination, budget_);
  } else {
    segment.result = std::move(region);
  }
}

// 7.4.6
void PageDecoder::DecodeGenericRegion(ByteReader reader, Bitmap& region) {
  const uint8_t flags = reader.ReadByte();
  const bool mmr = BitField(flags, 0);
  if (mmr) {
    DecodeMmr(reader.rest(), region);
    return;
  }
  GenericParams params(BitField(flags, 1, 2));
  params.typical_prediction = BitField(flags, 3);
  params.ReadAdaptivePixels(reader);
  MqDecoder decoder(reader.rest());
  MqContexts contexts = NewContexts(params.shape().ContextCount(), budget_);
  DecodeGeneric(decoder, contexts, params, region);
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

Bitmap DecodePage(SegmentList& globals, SegmentList& page) {
  PageDecoder decoder(ReadPageInformation(page.segments()), globals.data_size() + page.data_size());
  for (Segment& segment : globals.segments()) {
    if (segment.needed && std::holds_alternative<std::monostate>(segment.result))
      decoder.Decode(segment);
  }
  for (Segment& segment : page.segments()) decoder.Decode(segment);
  return decoder.TakePage();
}

}  // namespace zolf::jbig2
