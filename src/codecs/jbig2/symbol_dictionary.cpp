/*
 * Decodes a symbol dictionary segment into new bitmaps and the list of symbols that it exports.
 * Construction reads the header, bounds and reserves the symbols and starts an arithmetic or a
 * Huffman coder. Decode then reads height classes until the announced total is reached, and the
 * export runs after them. New symbols go through Add, which keeps the bitmap in one vector and a
 * pointer to it in `symbols_`, so that later symbols can refer to earlier ones. Coder, contexts
 * and budget carry state from one symbol to the next, so the order of the reads is part of the
 * format.
 */
#include "codecs/jbig2/symbol_dictionary.h"

#include <numeric>

#include "codecs/jbig2/mmr.h"
#include "codecs/jbig2/text_region.h"
#include "runtime/limits.h"

namespace zolf::jbig2 {
namespace {

// What a height class or an export run costs, since either may be empty and so repeat without end.
constexpr uint64_t kStepCost = 256;

// The aggregate count has to stay last: StartCoder cuts off the last row when the dictionary has
// no aggregates, and bit 7 of the flags then selects nothing.
constexpr TableSelector kTableSelectors[] = {
    {Field::kHeightStep, 2, 2, {4, 5}},
    {Field::kWidthStep, 4, 2, {2, 3}},
    {Field::kCollectiveSize, 6, 1, {1}},
    {Field::kAggregateCount, 7, 1, {1}},
};

// The tables that a dictionary cannot choose (6.5.8.2 and 6.5.10).
constexpr std::pair<Field, int> kFixedTables[] = {
    {Field::kExportRun, 1},
    {Field::kFirstS, 6},
    {Field::kStepS, 8},
    {Field::kStripStep, 11},
    {Field::kRefinedWidthStep, 15},
    {Field::kRefinedHeightStep, 15},
    {Field::kRefinedX, 15},
    {Field::kRefinedY, 15},
    {Field::kRefinementSize, 1},
};

struct Header {
  explicit Header(ByteReader& reader);

  // Has to stay the first member, because the initializers below take their bits from it in order
  // of declaration.
  uint32_t flags;
  bool huffman = BitField(flags, 0);
  bool aggregates = BitField(flags, 1);
  // Huffman-coded collective bitmaps have no arithmetic contexts.
  bool collective = huffman && !aggregates;
  bool reuses_contexts = BitField(flags, 8) && !collective;
  bool retains_contexts = BitField(flags, 9) && !collective;
  GenericParams generic{BitField(flags, 10, 2)};
  RefinementParams refinement;
  size_t exported_count;
  size_t new_count;
};

Header::Header(ByteReader& reader) : flags(reader.Read16()) {
  // 7.4.2.1.1: the value 2 of either size table's selector is not used, and refuses the header.
  constexpr unsigned kUnusedSelector = 2;
  // With flags of 0x0009, bit 0 asks for Huffman coding and bits 2 and 3 hold 2, so the header is
  // refused.
  Expect(!huffman ||
             (BitField(flags, 2, 2) != kUnusedSelector && BitField(flags, 4, 2) != kUnusedSelector),
         "a dictionary's header chooses known tables");
  // The adaptive pixels are in the data only in these cases; reading them in another case would
  // take the two counts from the wrong bytes.
  if (!huffman) generic.ReadAdaptivePixels(reader);
  refinement.template_number = BitField(flags, 12);
  if (aggregates) refinement.ReadAdaptivePixels(reader);
  exported_count = reader.Read32();
  new_count = reader.Read32();
}

class DictionaryDecoder {
 public:
  DictionaryDecoder(ByteReader reader, SymbolInputs inputs, Budget& budget);
  SymbolDictionary Decode();

 private:
  void StartCoder(std::span<const HuffmanTable* const> custom_tables);
  void PrepareContexts(const SymbolContexts* retained);
  void ReadHeightClass(int64_t height);
  Bitmap ReadSymbol(int64_t width, int64_t height);
  void ReadCollectiveBitmap(std::span<const int64_t> widths, int64_t height);
  void Add(Bitmap symbol);
  SymbolList ReadExported();

  ByteReader reader_;
  Budget& budget_;
  // Declared after `reader_`, which its constructor moves past the header to the start of the
  // coded data.
  const Header header_;
  SymbolList symbols_;  // the given ones, then the new ones so far
  const size_t total_count_;
  Vector<Bitmap> new_symbols_;
  SymbolContexts contexts_;
  std::optional<ArithmeticCoder> arithmetic_;
  std::optional<HuffmanCoder> huffman_;
  // Points into one of the two optionals above, so the decoder must not be moved or copied once
  // StartCoder has run.
  SymbolCoder* coder_ = nullptr;
};

DictionaryDecoder::DictionaryDecoder(ByteReader reader, SymbolInputs inputs, Budget& budget)
    : reader_(reader),
      budget_(budget),
      header_(reader_),
      symbols_(std::move(inputs.symbols)),
      total_count_(symbols_.size() + header_.new_count) {
  Expect(total_count_ <= limits::kJbig2Symbols, "the number of symbols is within bounds");
  budget_.Spend(header_.new_count * sizeof(Bitmap));
  new_symbols_.reserve(header_.new_count);  // so that `symbols_` can point into it
  StartCoder(inputs.tables);
  PrepareContexts(inputs.retained_contexts);
}

void DictionaryDecoder::StartCoder(std::span<const HuffmanTable* const> custom_tables) {
  if (!header_.huffman) {
    Expect(custom_tables.empty(), "an arithmetic dictionary refers only to dictionaries");
    // The arithmetic form answers a missing start of its coded data with a refusal, not a raise.
    Expect(!reader_.rest().empty(), "an arithmetic dictionary has coded data");
    coder_ = &arithmetic_.emplace(reader_.rest(), total_count_, budget_);
    return;
  }
  coder_ = &huffman_.emplace(reader_);
  const size_t selector_count = std::size(kTableSelectors) - (header_.aggregates ? 0 : 1);
  huffman_->SelectTables(header_.flags, std::span(kTableSelectors, selector_count), custom_tables);
  for (const auto& [field, number] : kFixedTables) huffman_->UseStandardTable(field, number);
  // Symbol ids are made for the final total, so one can name a symbol that is still to come;
  // ReadSymbolReference refuses it.
  huffman_->UseFixedSymbolIds(total_count_);
}

void DictionaryDecoder::PrepareContexts(const SymbolContexts* retained) {
  if (header_.collective) return;
  // Retained contexts must suit any template, so there are as many as the largest has.
  contexts_ = {NewContexts(kGenericTemplates[0].ContextCount(), budget_),
               NewContexts(RefinementParams::kContextCount, budget_)};
  // The flag alone decides: contexts that were handed in go unused without it, and the new ones
  // stay.
  if (!header_.reuses_contexts) return;
  Expect(retained != nullptr, "contexts that are reused were retained");
  contexts_ = *retained;
}

SymbolDictionary DictionaryDecoder::Decode() {
  for (int64_t height = 0; symbols_.size() < total_count_;) {
    budget_.Spend(kStepCost);
    // The sum is formed in 64 bits and then cut to 32, so 2147483647 plus 1 becomes -2147483648
    // without signed overflow.
    height = static_cast<int32_t>(height + coder_->Read(Field::kHeightStep));
    ReadHeightClass(height);
  }
  SymbolDictionary dictionary;
  dictionary.exported = ReadExported();
  dictionary.own_symbols = std::move(new_symbols_);
  if (header_.retains_contexts) dictionary.retained_contexts = std::move(contexts_);
  return dictionary;
}

void DictionaryDecoder::ReadHeightClass(int64_t height) {
  Vector<int64_t> collective_widths;
  int64_t width = 0;
  while (const std::optional<int32_t> step = coder_->ReadOrEnd(Field::kWidthStep)) {
    // Collective symbols reach `symbols_` only after the class has ended, so the widths still
    // waiting count too. With a total of 5, 3 symbols stored and 2 widths waiting, one more width
    // is refused.
    Expect(symbols_.size() + collective_widths.size() < total_count_,
           "no more symbols come than were announced");
    width = static_cast<int32_t>(width + *step);
    if (header_.collective) {
      collective_widths.push_back(width);
    } else {
      Add(ReadSymbol(width, height));
    }
  }
  if (header_.collective) ReadCollectiveBitmap(collective_widths, height);
}

Bitmap DictionaryDecoder::ReadSymbol(int64_t width, int64_t height) {
  Bitmap symbol(width, height, budget_);
  // A Huffman dictionary without aggregates is collective and never gets here, so `arithmetic_`
  // holds a coder.
  if (!header_.aggregates) {
    DecodeGeneric(arithmetic_->decoder(), contexts_.generic, header_.generic, symbol, budget_);
    return symbol;
  }
  const int32_t count = coder_->Read(Field::kAggregateCount);
  // A single instance is coded in a shorter form, as a symbol id and an offset without strips. A
  // count of zero or less reads nothing more and leaves the bitmap as it was created.
  if (count == 1) {
    const Bitmap& original = ReadSymbolReference(*coder_, symbols_);
    const int32_t x = coder_->Read(Field::kRefinedX);
    const int32_t y = coder_->Read(Field::kRefinedY);
    coder_->ReadRefinement(contexts_.refinement, header_.refinement, {original, x, y}, symbol);
  } else if (count > 1) {
    TextParams params;
    params.instance_count = count;
    params.refinement = header_.refinement;
    DrawInstances(*coder_, contexts_.refinement, params, symbols_, symbol, budget_);
  }
  return symbol;
}

// The symbols of a height class, side by side (6.5.9).
void DictionaryDecoder::ReadCollectiveBitmap(std::span<const int64_t> widths, int64_t height) {
  Bitmap collective(std::accumulate(widths.begin(), widths.end(), int64_t{0}), height, budget_);
  const auto coded_size = static_cast<uint32_t>(coder_->Read(Field::kCollectiveSize));
  if (coded_size == 0) {
    collective.Unpack(reader_.ReadBytes(collective.PackedRowSize() * static_cast<size_t>(height)));
  } else {
    DecodeMmr(reader_.ReadBytes(coded_size), collective);
  }
  int64_t x = 0;
  // Widths of 5, 6 and 4 are cut out at x = 0, 5 and 11.
  for (const int64_t width : widths) {
    Add(collective.Extract(x, 0, width, height, budget_));
    x += width;
  }
}

void DictionaryDecoder::Add(Bitmap symbol) {
  // ReadHeightClass's check keeps the vector within the capacity reserved for it. Growing past
  // that would move the bitmaps and leave the pointers in `symbols_` dangling.
  symbols_.push_back(&new_symbols_.emplace_back(std::move(symbol)));
}

// Runs of hidden and of exported symbols alternate (6.5.10).
SymbolList DictionaryDecoder::ReadExported() {
  SymbolList exported;
  std::span<const Bitmap* const> rest = symbols_;
  // The first run is hidden, so a list that exports its first symbol starts with a run of 0. For
  // 10 symbols, runs of 3, 5 and 2 export those at indices 3 to 7.
  for (bool exports = false; !rest.empty(); exports = !exports) {
    budget_.Spend(kStepCost);
    // As an unsigned number, a negative run such as -1 becomes 4294967295 and fails the check
    // below.
    const auto run = static_cast<uint32_t>(coder_->Read(Field::kExportRun));
    Expect(run <= rest.size(), "an export run fits");
    if (exports) exported.insert(exported.end(), rest.begin(), rest.begin() + run);
    rest = rest.subspan(run);
  }
  Expect(exported.size() <= header_.exported_count,
         "no more symbols are exported than were announced");
  return exported;
}

}  // namespace

SymbolDictionary DecodeSymbolDictionary(ByteReader reader, SymbolInputs inputs, Budget& budget) {
  return DictionaryDecoder(reader, std::move(inputs), budget).Decode();
}

}  // namespace zolf::jbig2
