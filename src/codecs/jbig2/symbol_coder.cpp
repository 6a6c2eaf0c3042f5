/*
 * Reads integers, symbol IDs and refinements from either coding behind one interface, so that
 * callers need not know which is in use. The arithmetic coder draws everything from one decoder
 * and adapts its contexts as it goes, so fields must be read exactly in their coded order. The
 * Huffman coder shares its caller's byte reader, and needs a table for each field and a choice of
 * symbol ID coding before the first read that uses them.
 */
#include "codecs/jbig2/symbol_coder.h"

#include <algorithm>
#include <bit>

#include "runtime/error.h"

namespace zolf::jbig2 {
namespace {

size_t IndexOf(Field field) { return static_cast<size_t>(field); }

// A value is `lowest` plus a number of `bits` bits that is read from the data.
struct Range {
  unsigned bits;
  uint32_t lowest;
};

// Table A.1: the number of ones in the prefix selects the range of the magnitude.
constexpr Range kMagnitudes[] = {{2, 0}, {4, 4}, {6, 20}, {8, 84}, {12, 340}, {32, 4436}};

// Table 29: the run codes below this are lengths, this one repeats the last, the others are zeros.
constexpr int32_t kRepeatCode = 32;
// Code 32 gives runs of 3 to 6, code 33 of 3 to 10 and code 34 of 11 to 138.
constexpr Range kRunLengths[] = {{2, 3}, {3, 3}, {7, 11}};

}  // namespace

// Rounds the logarithm up: 4 things need 2 bits and 5 need 3. The case of 0 is kept apart because
// count - 1 would wrap around.
unsigned BitsToIndex(uint64_t count) {
  return count <= 1 ? 0 : static_cast<unsigned>(std::bit_width(count - 1));
}

ArithmeticCoder::ArithmeticCoder(ByteSpan data, size_t symbol_count, Budget& budget)
    : decoder_(data), id_contexts_(NewContexts(size_t{1} << BitsToIndex(symbol_count), budget)) {}

std::optional<int32_t> ArithmeticCoder::ReadOrEnd(Field field) {
  // The context is a leading 1 and the last eight decisions.
  uint32_t history = 1;
  // The history grows until its leading 1 reaches bit 8. From then on that bit is set again after
  // each shift and the oldest decision drops out, so the index stays below 512.
  const auto read_bit = [&] {
    const uint32_t bit = decoder_.Decode(contexts_[IndexOf(field)][history]);
    history = (history << 1 & 0x1ff) | (history & 0x100) | bit;
    return bit;
  };
  const bool negative = read_bit();
  // Each 1 moves on to the next range and a 0 stops; the last range needs no 0. After the sign,
  // the bits 1, 0 and 0101 select {4, 4} and give 4 + 5 = 9.
  size_t range = 0;
  while (range + 1 < std::size(kMagnitudes) && read_bit()) ++range;
  uint32_t magnitude = 0;
  for (unsigned i = 0; i < kMagnitudes[range].bits; ++i) magnitude = magnitude << 1 | read_bit();
  magnitude += kMagnitudes[range].lowest;
  // A negative zero is no number, so the coding uses it as the out-of-band value.
  if (negative && magnitude == 0) return std::nullopt;
  return static_cast<int32_t>(negative ? 0 - magnitude : magnitude);
}

uint32_t ArithmeticCoder::ReadSymbolId() {
  // The leading 1 makes each prefix of an ID a different index. With 8 contexts the bits 1, 0, 1
  // lead through 3 and 6 to 13, and 13 - 8 = 5. With a single symbol the loop reads nothing and
  // gives 0.
  size_t history = 1;
  while (history < id_contexts_.size())
    history = history << 1 | decoder_.Decode(id_contexts_[history]);
  return static_cast<uint32_t>(history - id_contexts_.size());
}

void ArithmeticCoder::ReadRefinement(MqContexts& contexts, const RefinementParams& params,
                                     const Reference& reference, Bitmap& refined) {
  DecodeRefinement(decoder_, contexts, params, reference, refined);
}

void HuffmanCoder::UseStandardTable(Field field, int number) {
  standard_[IndexOf(field)] = HuffmanTable::Standard(number);
  // The pointer leads into this coder's own array, so a copy of the coder would still point into
  // the original.
  tables_[IndexOf(field)] = &standard_[IndexOf(field)];
}

void HuffmanCoder::SelectTables(uint32_t flags, std::span<const TableSelector> selectors,
                                std::span<const HuffmanTable* const> custom) {
  // A value that names no table is bad data wherever it stands; a custom table that is missing
  // only refuses the segment once every selector has been read.
  bool custom_missing = false;
  for (const TableSelector& selector : selectors) {
    const unsigned choice = BitField(flags, selector.first_bit, selector.bit_count);
    // The highest value of the field, such as 3 in two bits, asks for a custom table. These are
    // handed out in the order of the selectors, so that order matters.
    if (choice + 1 == 1u << selector.bit_count) {
      if (custom.empty()) {
        custom_missing = true;
        continue;
      }
      tables_[IndexOf(selector.field)] = custom.front();
      custom = custom.subspan(1);
    } else {
      if (selector.standard[choice] == 0) {
        KSAssertFailed(__FILE_NAME__, __LINE__, "false");
        throw Failure{Failure::Kind::kBadCode, "a table selector is allowed"};
      }
      UseStandardTable(selector.field, selector.standard[choice]);
    }
  }
  Expect(!custom_missing, "a custom table is referred to");
}

void HuffmanCoder::UseFixedSymbolIds(size_t symbol_count) {
  // Even a single symbol takes one bit. A width of 0 is also what makes ReadSymbolId use the code
  // table instead.
  fixed_id_bits_ = std::max(BitsToIndex(symbol_count), 1u);
}

// 7.4.3.1.7
void HuffmanCoder::ReadSymbolIdCodes(size_t symbol_count) {
  std::array<uint8_t, kRepeatCode + std::size(kRunLengths)> run_code_lengths;
  for (uint8_t& length : run_code_lengths) length = static_cast<uint8_t>(reader_.ReadBits(4));
  const HuffmanTable run_codes = HuffmanTable::FromLengths(run_code_lengths);

  Bytes lengths;
  while (lengths.size() < symbol_count) {
    const int32_t code = *run_codes.Decode(reader_);
    if (code < kRepeatCode) {
      lengths.push_back(static_cast<uint8_t>(code));
      continue;
    }
    const Range& range = kRunLengths[code - kRepeatCode];
    const size_t end = lengths.size() + range.lowest + reader_.ReadBits(range.bits);
    // Checked before the list grows, so a run cannot pass the last symbol, and a repeat always has
    // a length before it to copy.
    Expect(end <= symbol_count && (code != kRepeatCode || !lengths.empty()),
           "a run of lengths fits");
    const uint8_t length = code == kRepeatCode ? lengths.back() : 0;
    lengths.resize(end, length);
  }
  // The code lengths are padded to a whole byte, and what follows starts on the next one.
  reader_.AlignToByte();
  symbol_ids_ = HuffmanTable::FromLengths(lengths);
}

std::optional<int32_t> HuffmanCoder::ReadOrEnd(Field field) {
  return tables_[IndexOf(field)]->Decode(reader_);
}

int32_t HuffmanCoder::ReadPlain(Field, unsigned bits) {
  return static_cast<int32_t>(reader_.ReadBits(bits));
}

uint32_t HuffmanCoder::ReadSymbolId() {
  return fixed_id_bits_ > 0 ? reader_.ReadBits(fixed_id_bits_)
                            : static_cast<uint32_t>(*symbol_ids_.Decode(reader_));
}

// Each refinement is coded arithmetically by itself, but the contexts carry on (6.4.11).
void HuffmanCoder::ReadRefinement(MqContexts& contexts, const RefinementParams& params,
                                  const Reference& reference, Bitmap& refined) {
  // Read turns an out-of-band value into 0, which the check below refuses along with negative
  // sizes.
  const int32_t size = Read(Field::kRefinementSize);
  Expect(size > 0 && static_cast<size_t>(size) <= reader_.rest().size(),
         "a refinement has its data");
  // Taking all `size` bytes at once leaves the reader behind the refinement, however many of them
  // the decoder uses.
  MqDecoder decoder(reader_.ReadBytes(static_cast<size_t>(size)));
  DecodeRefinement(decoder, contexts, params, reference, refined);
}

}  // namespace zolf::jbig2
