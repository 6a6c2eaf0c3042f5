// Decodes what one scan holds of one block (ITU-T T.81, F.2.2 and G.2).
#pragma once

#include "codecs/jpeg/bit_reader.h"
#include "codecs/jpeg/frame.h"
#include "codecs/jpeg/marker_reader.h"

namespace zolf::jpeg {

// What one block hands on to the next, until a restart marker clears it.
struct Predictions {
  std::array<int16_t, kMaxComponents> dc = {};
  uint32_t end_of_band_run = 0;
};

enum class BlockResult { kDecoded, kBadDcCode, kBadAcCode };

// A block starts out as zeros, or as the earlier scans of a progressive image left it.
using BlockDecoder = BlockResult(BitReader& bits, const Scan& scan, const ScanComponent& component,
                                 Predictions& predictions, Block& block);

BlockDecoder* ChooseBlockDecoder(Process process, const Scan& scan);

// Updates the component's prediction, which wraps on hostile data.
[[gnu::always_inline]] inline bool DecodeDc(BitReader& bits, const ScanComponent& component,
                                            Predictions& predictions) {
  bits.Refill();
  const HuffmanCode code = bits.Peek(*component.dc_table);
  if (code.total_bits == 0) return false;
  int16_t& dc = predictions.dc[component.index];
  dc = static_cast<int16_t>(dc + bits.TakeValue(code));
  return true;
}

// Here, and not behind ChooseBlockDecoder alone, so that the scan decoder's loop can take it in
// and keep the reader in registers.
[[gnu::always_inline]] inline BlockResult DecodeSequential(BitReader& bits, const Scan&,
                                                           const ScanComponent& component,
                                                           Predictions& predictions, Block& block) {
  constexpr int kLongestCode = HuffmanTable::kMaxCodeBits + HuffmanTable::kMaxValueBits;
  static_assert(2 * kLongestCode <= BitReader::kRefilledBits);
  static_assert(2 * HuffmanTable::kLookAheadBits + kLongestCode <= BitReader::kRefilledBits);

  if (!DecodeDc(bits, component, predictions)) return BlockResult::kBadDcCode;
  block[0] = predictions.dc[component.index];
  const HuffmanTable& table = *component.ac_table;
  // The DC code may have used half of its refill, which leaves room for one code more. After
  // that, a refill serves three codes: those that come whole take at most kLookAheadBits each, and
  // any other code refills at once. A short end of the band comes whole, as a run past the
  // block's end and a zero where a coefficient was still zero.
  int codes_left = 1;
  for (size_t k = 1;; --codes_left) {
    if (codes_left == 0) {
      bits.Refill();
      codes_left = 3;
    }
    if (const uint8_t whole_bits = bits.PeekWholeBits(table); whole_bits != 0) [[likely]] {
      const WholeCoefficient whole = bits.PeekWhole(table);
      bits.Drop(whole_bits);
      k += whole.run;
      block[kNaturalOrder[k % block.size()]] = whole.value;
    } else {
      const HuffmanCode code = bits.Peek(table);
      if (code.value_mask == 0 && code.run == 0) {
        bits.Drop(code.total_bits);
        return code.total_bits != 0 ? BlockResult::kDecoded : BlockResult::kBadAcCode;
      }
      k += code.run;
      block[kNaturalOrder[k % block.size()]] = static_cast<int16_t>(bits.TakeValue(code));
      codes_left = 1;
    }
    if (++k >= block.size()) return BlockResult::kDecoded;
  }
}

}  // namespace zolf::jpeg
