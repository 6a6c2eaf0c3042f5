// The rules that the JPEG conversion holds data to before it decodes it.

#include "codecs/jpeg/conversion_rules.h"

#include "codecs/jpeg/app14.h"
#include "codecs/jpeg/tables.h"
#include "runtime/limits.h"

namespace zolf::jpeg {
namespace {

// The 64 entries of each table in a DQT segment's body hold no 0. A table cut short is left for
// the decoder to refuse.
bool QuantisersAreUsable(ByteSpan body) {
  constexpr size_t kEntries = 64;
  for (size_t at = 0; at < body.size();) {
    const size_t entry_size = (body[at++] >> 4) != 0 ? 2 : 1;
    for (size_t i = 0; i < kEntries; ++i, at += entry_size) {
      if (at + entry_size > body.size()) return true;
      const unsigned value = entry_size == 2 ? (body[at] << 8) | body[at + 1] : body[at];
      if (value == 0) return false;
    }
  }
  return true;
}

// The coding process of the frame read so far.
enum class CodingProcess : uint8_t { kNone, kBaseline, kExtended, kProgressive };

// Each table of a DHT segment's body names a class and a number that the frame allows, leaves its
// all-ones code of every length unused, and holds no more symbols, and no symbol, than its class
// can use. A table cut short is left for the decoder to refuse.
bool HuffmanTablesAreUsable(ByteSpan body, CodingProcess process) {
  constexpr size_t kLengths = 16;
  constexpr uint8_t kClassAndNumberBits = 0x13;
  constexpr uint8_t kAcClass = 0x10;
  constexpr uint8_t kFirstExtendedNumber = 2;
  constexpr size_t kDcSymbols = 12, kSequentialAcSymbols = 162, kProgressiveAcSymbols = 176;
  constexpr uint8_t kLargestAcSize = 10, kEndOfBand = 0x00, kZeroRun = 0xF0;
  const bool progressive = process == CodingProcess::kProgressive;
  for (size_t at = 0; at < body.size();) {
    const uint8_t table = body[at++];
    const bool ac = (table & kAcClass) != 0;
    if ((table & ~kClassAndNumberBits) != 0) return false;
    if ((table & 0x0F) >= kFirstExtendedNumber &&
        (process == CodingProcess::kNone || process == CodingProcess::kBaseline)) {
      return false;
    }
    if (at + kLengths > body.size()) return true;
    size_t symbols = 0;
    uint32_t code = 0;
    for (size_t length = 1; length <= kLengths; ++length) {
      code += body[at + length - 1];
      symbols += body[at + length - 1];
      if (code > (1u << length) - 1) return false;
      code <<= 1;
    }
    at += kLengths;
    if (symbols > (!ac ? kDcSymbols : progressive ? kProgressiveAcSymbols : kSequentialAcSymbols)) {
      return false;
    }
    for (size_t i = 0; i < symbols && at < body.size(); ++i, ++at) {
      const uint8_t symbol = body[at];
      if (!ac) {
        if (symbol >= kDcSymbols) return false;
        continue;
      }
      const uint8_t size = symbol & 0x0F;
      if (size > kLargestAcSize) return false;
      if (size == 0 && symbol != kEndOfBand && symbol != kZeroRun && !progressive) return false;
    }
  }
  return true;
}

// A frame header whose blocks per MCU stay within 10 unless the process is extended or
// progressive. A header cut short is left for the decoder to refuse.
bool FrameIsUsable(ByteSpan body, CodingProcess process) {
  constexpr size_t kFixedSize = 6, kComponentSize = 3, kBaselineBlocks = 10;
  if (body.size() < kFixedSize || process != CodingProcess::kBaseline) return true;
  size_t blocks = 0;
  for (size_t c = 0; c < body[5] && kFixedSize + c * kComponentSize + 1 < body.size(); ++c) {
    const uint8_t sampling = body[kFixedSize + c * kComponentSize + 1];
    blocks += size_t{static_cast<uint8_t>(sampling >> 4)} * (sampling & 0x0F);
  }
  return blocks <= kBaselineBlocks;
}

// A scan header's band and approximation fields as the process allows them (a sequential scan
// takes every coefficient at full precision), and table numbers below 2 in a baseline frame.
bool ScanIsUsable(ByteSpan body, CodingProcess process) {
  constexpr uint8_t kLastCoefficient = 63, kLargestLowBit = 11, kBaselineTables = 2;
  if (body.empty() || body.size() < 4 + 2 * size_t{body[0]}) return true;
  for (size_t s = 0; s < body[0]; ++s) {
    const uint8_t tables = body[2 + 2 * s];
    if (process == CodingProcess::kBaseline &&
        ((tables >> 4) >= kBaselineTables || (tables & 0x0F) >= kBaselineTables)) {
      return false;
    }
  }
  const ByteSpan fields = body.subspan(1 + 2 * size_t{body[0]});
  const uint8_t start = fields[0], end = fields[1];
  const uint8_t high = fields[2] >> 4, low = fields[2] & 0x0F;
  if (process == CodingProcess::kNone) return true;
  if (process != CodingProcess::kProgressive) {
    return start == 0 && end == kLastCoefficient && high == 0 && low == 0;
  }
  if (end > kLastCoefficient || end < start || low > kLargestLowBit) return false;
  if (high != 0 && high <= low) return false;
  return start > 0 || end == 0;
}

// The extension blocks that follow the fixed fields of an APP14 segment: each a type byte and,
// from type 3 on, a 16-bit length of the data that follows it. A scan directory holds at most 32
// entries, a caption less than 32 KiB, a creating application's identifier two bytes; no block
// runs past the segment, and fewer than four bytes left end the blocks.
bool App14BlocksAreUsable(ByteSpan body) {
  constexpr size_t kShortestBlock = 4;
  constexpr uint8_t kScanDirectory = 3, kCaption = 4, kCreator = 5;
  constexpr size_t kMostScanEntries = 32, kMostCaptionBytes = 32767, kCreatorBytes = 2;
  for (size_t at = App14::kSize; body.size() - at >= kShortestBlock;) {
    const uint8_t type = body[at++];
    if (type < kScanDirectory) continue;
    const size_t length = (body[at] << 8) | body[at + 1];
    at += 2;
    if (length > body.size() - at) return false;
    if (type == kScanDirectory && (length == 0 || body[at] > kMostScanEntries)) return false;
    if (type == kCaption && length > kMostCaptionBytes) return false;
    if (type == kCreator && length != kCreatorBytes) return false;
    at += length;
  }
  return true;
}

// The segments of the sequential and progressive Huffman processes, and the application, comment
// and restart-interval segments: lossless, differential and arithmetic-coded frames, JPEG
// extensions, DNL, DHP, EXP and the reserved codes are refused.
bool IsConvertibleMarker(uint8_t marker) {
  constexpr uint8_t kCom = 0xFE;
  return marker == kSof0 || marker == kSof1 || marker == kSof2 || marker == kDht ||
         marker == kSos || marker == kDqt || marker == kDri ||
         (marker >= kApp0 && marker <= kApp15) || marker == kCom;
}

}  // namespace

// What the conversion takes on top of what the decoder reads: no quantiser of 0, Huffman tables,
// frame and scan headers that follow the rules above, and marker segments that run from the
// start-of-image marker to the end-of-image marker, with an APP14 segment only before the first
// scan and, in a progressive frame, no quantisation table after it. The entropy-coded data after a
// scan header is passed over up to the next marker; other bytes between segments only up to a
// limit.
bool IsConvertibleJpeg(ByteSpan data) {
  if (data.size() < 2 || data[0] != kMarkerPrefix || data[1] != kSoi) return false;
  CodingProcess process = CodingProcess::kNone;
  bool scanned = false;
  bool in_scan_data = false;
  size_t skipped = 0;
  for (size_t at = 2; at < data.size();) {
    if (data[at] != kMarkerPrefix) {
      ++at;
      if (!in_scan_data && ++skipped > limits::kJpegSkippedBytes) return false;
      continue;
    }
    while (at < data.size() && data[at] == kMarkerPrefix) ++at;
    if (at == data.size()) return false;
    const uint8_t marker = data[at++];
    // A stuffed zero, a restart marker or TEM carries no segment.
    constexpr uint8_t kTem = 0x01;
    if (marker == kStuffedZero || marker == kTem || IsRestart(marker)) {
      if (!in_scan_data && (skipped += 2) > limits::kJpegSkippedBytes) return false;
      continue;
    }
    skipped = 0;
    in_scan_data = marker == kSos;
    if (marker == kEoi) return true;
    if (marker == kSoi || !IsConvertibleMarker(marker) || at + 2 > data.size()) return false;
    const size_t length = (data[at] << 8) | data[at + 1];
    if (length < 2 || length > data.size() - at) return false;
    const ByteSpan body = data.subspan(at + 2, length - 2);
    if (marker == kDqt &&
        (!QuantisersAreUsable(body) || (scanned && process == CodingProcess::kProgressive))) {
      return false;
    }
    if (marker == kApp14 && App14::Parse(body) && (scanned || !App14BlocksAreUsable(body))) {
      return false;
    }
    if (marker == kDht && !HuffmanTablesAreUsable(body, process)) return false;
    if (marker == kSof0 || marker == kSof1 || marker == kSof2) {
      process = marker == kSof0   ? CodingProcess::kBaseline
                : marker == kSof1 ? CodingProcess::kExtended
                                  : CodingProcess::kProgressive;
      if (!FrameIsUsable(body, process)) return false;
    }
    if (marker == kSos && !ScanIsUsable(body, process)) return false;
    scanned = scanned || marker == kSos;
    at += length;
  }
  return false;
}

}  // namespace zolf::jpeg
