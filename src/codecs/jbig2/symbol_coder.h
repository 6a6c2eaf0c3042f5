// The two codings of what symbol dictionaries and text regions hold: arithmetic and Huffman.
#pragma once

#include "codecs/jbig2/huffman_table.h"
#include "codecs/jbig2/refinement.h"

namespace zolf::jbig2 {

// Each kind of integer has its own contexts, or its own Huffman table.
enum class Field {
  kHeightStep,
  kWidthStep,
  kCollectiveSize,
  kAggregateCount,
  kExportRun,
  kStripStep,
  kFirstS,
  kStepS,
  kOffsetT,
  kRefinedFlag,
  kRefinedWidthStep,
  kRefinedHeightStep,
  kRefinedX,
  kRefinedY,
  kRefinementSize,
};
inline constexpr size_t kFieldCount = static_cast<size_t>(Field::kRefinementSize) + 1;

// The number of bits that tell `count` things apart.
unsigned BitsToIndex(uint64_t count);

class SymbolCoder {
 public:
  virtual ~SymbolCoder() = default;

  // Gives nothing for the out-of-band value, which ends a list.
  virtual std::optional<int32_t> ReadOrEnd(Field field) = 0;
  // The out-of-band value read as 0; `out_of_band` tells that one was read.
  int32_t Read(Field field) {
    const std::optional<int32_t> value = ReadOrEnd(field);
    out_of_band |= !value;
    return value.value_or(0);
  }
  // A field that Huffman coding stores as `bits` plain bits.
  virtual int32_t ReadPlain(Field field, unsigned bits) = 0;
  virtual uint32_t ReadSymbolId() = 0;
  virtual void ReadRefinement(MqContexts& contexts, const RefinementParams& params,
                              const Reference& reference, Bitmap& refined) = 0;
  // Whether the instances of a text are counted one by one, or only at the end of each strip.
  virtual bool CountsEachInstance() const = 0;

  bool out_of_band = false;
};

// ITU-T T.88, annex A.
class ArithmeticCoder final : public SymbolCoder {
 public:
  ArithmeticCoder(ByteSpan data, size_t symbol_count, Budget& budget);

  MqDecoder& decoder() { return decoder_; }

  std::optional<int32_t> ReadOrEnd(Field field) override;
  int32_t ReadPlain(Field field, unsigned) override { return Read(field); }
  uint32_t ReadSymbolId() override;
  void ReadRefinement(MqContexts& contexts, const RefinementParams& params,
                      const Reference& reference, Bitmap& refined) override;
  bool CountsEachInstance() const override { return true; }

 private:
  MqDecoder decoder_;
  std::array<std::array<MqContext, 512>, kFieldCount> contexts_ = {};
  MqContexts id_contexts_;
};

// How a field of a segment's flags selects a Huffman table. Its highest value selects the next of
// the tables that the segment refers to.
struct TableSelector {
  Field field;
  int first_bit;
  int bit_count;
  std::array<int, 3> standard;  // the number of the table for each other value; 0 forbids it
};

class HuffmanCoder final : public SymbolCoder {
 public:
  explicit HuffmanCoder(ByteReader& reader) : reader_(reader) {}

  void UseStandardTable(Field field, int number);
  // The custom tables must outlive the coder.
  void SelectTables(uint32_t flags, std::span<const TableSelector> selectors,
                    std::span<const HuffmanTable* const> custom);
  // Symbol IDs either all have one length, or have the code lengths that come next in the data.
  void UseFixedSymbolIds(size_t symbol_count);
  void ReadSymbolIdCodes(size_t symbol_count);

  std::optional<int32_t> ReadOrEnd(Field field) override;
  int32_t ReadPlain(Field field, unsigned bits) override;
  uint32_t ReadSymbolId() override;
  void ReadRefinement(MqContexts& contexts, const RefinementParams& params,
                      const Reference& reference, Bitmap& refined) override;
  bool CountsEachInstance() const override { return false; }

 private:
  ByteReader& reader_;
  std::array<HuffmanTable, kFieldCount> standard_;
  std::array<const HuffmanTable*, kFieldCount> tables_ = {};
  HuffmanTable symbol_ids_;
  unsigned fixed_id_bits_ = 0;
};

}  // namespace zolf::jbig2
