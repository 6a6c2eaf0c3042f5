/*
 * Walks the marker segments of a JPEG stream and keeps what decoding a scan needs: the frame, the
 * tables, the restart interval and the scan's own parameters. ReadToScan stops after each scan
 * header, so the caller decodes that scan and calls again for the next. Tables and the restart
 * interval persist between calls, and ReadTables can load tables beforehand from a separate
 * stream.
 */
#include "codecs/jpeg/marker_reader.h"

#include <algorithm>
#include <numeric>

#include "codecs/jpeg/error.h"
#include "runtime/limits.h"

namespace zolf::jpeg {
namespace {

constexpr uint8_t kMaxSampling = 4;
constexpr uint8_t kMaxApproximationBit = 13;
constexpr size_t kLastCoefficient = 63;

uint8_t HighNibble(uint8_t byte) { return byte >> 4; }
uint8_t LowNibble(uint8_t byte) { return byte & 0x0f; }
uint16_t WordAt(ByteSpan bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// Lossless, hierarchical and arithmetic-coded frames.
bool IsUnsupportedFrame(uint8_t marker) {
  // DHT, JPG and DAC have numbers among those of the frame markers and must not be taken for
  // frames.
  return marker > kSof2 && marker <= kSof15 && marker != kDht && marker != kJpg && marker != kDac;
}

// Points into the reader's own table, which a later DHT segment replaces in place, so a scan must
// be decoded before reading goes on.
const HuffmanTable* TableOrNull(const std::optional<HuffmanTable>& table) {
  return table ? &*table : nullptr;
}

}  // namespace

void MarkerReader::ReadTables(JPEGStreamReader& stream) {
  while (const std::optional<uint8_t> marker = stream.NextMarker()) {
    if (*marker == kEoi) return;
    // These markers have no length field, so reading a segment here would take unrelated bytes for
    // one.
    if (*marker == kSoi || IsRestart(*marker)) continue;
    const ByteSpan body = stream.ReadSegment();
    if (*marker == kDht || *marker == kDqt) ReadSegment(*marker, body, {});
  }
}

bool MarkerReader::ReadToScan(JPEGStreamReader& stream, const AppMarkerHandler& handler) {
  while (const std::optional<uint8_t> marker = stream.NextMarker()) {
    if (*marker == kSoi) {
      Expect(!image_started_, eGXJPEGErrorBadMarkerSequence);
      image_started_ = true;
    } else if (image_started_ && !IsRestart(*marker)) {
      // An unsupported frame ends the image as EOI does: after an earlier scan the result is
      // false, without one it is an error.
      if (*marker == kEoi || IsUnsupportedFrame(*marker)) break;
      ReadSegment(*marker, stream.ReadSegment(), handler);
      if (*marker == kSos) return true;
    }
  }
  Expect(scan_count_ > 0, eGXJPEGErrorBadMarkerSequence);
  return false;
}

void MarkerReader::ReadSegment(uint8_t marker, ByteSpan body, const AppMarkerHandler& handler) {
  switch (marker) {
    case kSof0:
      return ReadFrameHeader(Process::kBaseline, body);
    case kSof1:
      return ReadFrameHeader(Process::kExtended, body);
    case kSof2:
      return ReadFrameHeader(Process::kProgressive, body);
    case kDht:
      return ReadHuffmanTables(body);
    case kDqt:
      return ReadQuantTables(body);
    case kSos:
      return ReadScanHeader(body);
    case kDri:
      Expect(body.size() >= 2, eGXJPEGErrorCorruptScanData);
      // Stays in force for later scans, since a scan header does not reset it.
      scan_.restart_interval = WordAt(body, 0);
      return;
    case kApp14:
      // A body that does not parse leaves an earlier APP14 in force. This case breaks rather than
      // returns so that the handler sees the segment as well.
      if (const std::optional<App14> app14 = App14::Parse(body)) app14_ = app14;
      break;
    default:
      break;
  }
  if (handler && marker >= kApp0 && marker <= kApp15) handler(marker, body);
}

void MarkerReader::ReadFrameHeader(Process process, ByteSpan body) {
  constexpr size_t kFixedSize = 6;
  constexpr size_t kComponentSize = 3;
  // A component count of zero marks that no frame has been read, so a second frame header is
  // refused.
  Expect(body.size() >= kFixedSize && frame_.component_count == 0, eGXJPEGErrorBadFrameHeader);
  const size_t count = body[5];
  Expect(count >= 1 && count <= kMaxComponents, eGXJPEGErrorBadComponentCount);
  Expect(body.size() >= kFixedSize + count * kComponentSize, eGXJPEGErrorBadFrameHeader);

  // Filled apart from frame_, which stays unchanged if a later check fails.
  Frame frame;
  frame.process = process;
  // Read as it stands: the header describes the image whatever its precision, and only decoding
  // its samples needs them to be of 8 bits.
  frame.precision = body[0];
  frame.height = WordAt(body, 1);
  frame.width = WordAt(body, 3);
  frame.component_count = count;
  for (size_t c = 0; c < count; ++c) {
    const ByteSpan fields = body.subspan(kFixedSize + c * kComponentSize);
    Component& component = frame.components[c];
    component = {fields[0], HighNibble(fields[1]), LowNibble(fields[1]), fields[2]};
    Expect(component.h >= 1 && component.h <= kMaxSampling && component.v >= 1 &&
               component.v <= kMaxSampling && component.quant_selector < kTableCount,
           eGXJPEGErrorBadFrameHeader);
    // The MCU of a lone component is a single block whatever its factors, so 2x2 must become 1x1
    // or its blocks would be laid out wrongly.
    if (count == 1) component.h = component.v = 1;
    frame.max_h = std::max<size_t>(frame.max_h, component.h);
    frame.max_v = std::max<size_t>(frame.max_v, component.v);
  }
  // Entries past count are checked as well, which relies on a default Component having factors
  // that divide the maxima. Factors of 3 and 2 together are refused, as 3 % 2 is 1.
  for (const Component& component : frame.components) {
    Expect(frame.max_h % component.h == 0 && frame.max_v % component.v == 0,
           eGXJPEGErrorBadSampling);
  }
  Expect(frame.width > 0 && frame.height > 0, eGXJPEGErrorEmptyImage);
  frame_ = frame;
}

void MarkerReader::ReadHuffmanTables(ByteSpan body) {
  while (!body.empty()) {
    HuffmanSpec spec;
    const uint8_t table_class = HighNibble(body[0]);
    const uint8_t id = LowNibble(body[0]);
    Expect(table_class <= 1 && id < kTableCount && body.size() > spec.counts.size(),
           eGXJPEGErrorBadHuffmanData);
    std::copy_n(&body[1], spec.counts.size(), spec.counts.begin());
    body = body.subspan(1 + spec.counts.size());

    const size_t total = std::accumulate(spec.counts.begin(), spec.counts.end(), size_t{0});
    // Checked before copying, against both the array and the bytes left. Counts that add up to 12
    // make a table of 1 + 16 + 12 = 29 bytes, and the next one starts there.
    Expect(total <= spec.symbols.size() && total <= body.size(), eGXJPEGErrorBadHuffmanData);
    std::copy_n(body.begin(), total, spec.symbols.begin());
    body = body.subspan(total);

    if (table_class == 0) {
      dc_tables_[id].emplace(spec, HuffmanTable::Kind::kDc);
    } else {
      ac_tables_[id].emplace(spec, HuffmanTable::Kind::kAc);
    }
    any_huffman_table_ = true;
  }
}

void MarkerReader::ReadQuantTables(ByteSpan body) {
  Expect(!body.empty(), eGXJPEGErrorBadQuantTable);
  while (!body.empty()) {
    // A nibble of 0 means one byte for each value and 1 means two, so a table takes 65 or 129
    // bytes with its leading byte.
    const size_t value_size = HighNibble(body[0]) + 1u;
    const uint8_t id = LowNibble(body[0]);
    Expect(id < kTableCount, eGXJPEGErrorUndefinedTable);
    Expect(value_size <= 2, eGXJPEGErrorBadPrecision);
    QuantSpec table;
    Expect(body.size() > table.size() * value_size, eGXJPEGErrorBadQuantTable);
    for (size_t k = 0; k < table.size(); ++k)
      table[k] = value_size == 1 ? body[1 + k] : WordAt(body, 1 + 2 * k);
    quant_tables_[id] = table;
    body = body.subspan(1 + table.size() * value_size);
  }
  any_quant_table_ = true;
}

void MarkerReader::ReadScanHeader(ByteSpan body) {
  Expect(++scan_count_ <= limits::kJpegScans, eGXJPEGErrorTooManyScans);
  Expect(frame_.component_count > 0, eGXJPEGErrorScanBeforeFrame);
  Expect(any_quant_table_, eGXJPEGErrorScanBeforeQuantTables);
  Expect(any_huffman_table_, eGXJPEGErrorScanBeforeHuffmanTables);
  const size_t count = body.empty() ? 0 : body[0];
  // One count byte, two for each component and three for the progression: exactly 10 bytes for
  // three components.
  Expect(count >= 1 && count <= frame_.component_count && body.size() == 4 + 2 * count,
         eGXJPEGErrorBadScanHeader);
  ReadScanComponents(body.subspan(1, 2 * count));

  const ByteSpan progression = body.last(3);
  // Out-of-range bands are mended rather than refused: 70 to 80 becomes 0 to 63.
  scan_.band_end = std::min<size_t>(progression[1], kLastCoefficient);
  scan_.band_start = progression[0] <= scan_.band_end ? progression[0] : 0;
  scan_.refines = HighNibble(progression[2]) != 0;
  scan_.low_bit = LowNibble(progression[2]);
  Expect(
      HighNibble(progression[2]) <= kMaxApproximationBit && scan_.low_bit <= kMaxApproximationBit,
      eGXJPEGErrorBadScanHeader);
  const bool ac_band = frame_.process == Process::kProgressive && scan_.band_start > 0;
  Expect(!ac_band || count == 1, eGXJPEGErrorBadScanHeader);
  CheckScanTables();
}

void MarkerReader::ReadScanComponents(ByteSpan selectors) {
  scan_.component_count = selectors.size() / 2;
  std::array<bool, kMaxComponents> named = {};
  for (size_t s = 0; s < scan_.component_count; ++s) {
    const size_t c = FindComponent(selectors[2 * s], named);
    named[c] = true;
    const std::optional<QuantSpec>& quantisers = quant_tables_[frame_.components[c].quant_selector];
    Expect(quantisers.has_value(), eGXJPEGErrorUndefinedTable);
    // A later DQT segment may reuse the table's number for another component (B.2.2).
    if (!scanned_[c]) quantisers_[c] = *quantisers;
    scanned_[c] = true;

    const uint8_t dc_id = HighNibble(selectors[2 * s + 1]);
    const uint8_t ac_id = LowNibble(selectors[2 * s + 1]);
    Expect(dc_id < kTableCount && ac_id < kTableCount, eGXJPEGErrorBadScanHeader);
    scan_.components[s] = {c, TableOrNull(dc_tables_[dc_id]), TableOrNull(ac_tables_[ac_id])};
  }
}

size_t MarkerReader::FindComponent(uint8_t id,
                                   const std::array<bool, kMaxComponents>& named) const {
  size_t c = 0;
  while (c < frame_.component_count && frame_.components[c].id != id) ++c;
  Expect(c < frame_.component_count, eGXJPEGErrorBadScanHeader);
  // Fewer than component_count entries are named before each call, so the first free one lies
  // within the frame. Three components that all have identifier 1 resolve to 0, 1 and 2.
  if (!named[c]) return c;
  // Some writers give several components the same identifier.
  return static_cast<size_t>(std::find(named.begin(), named.end(), false) - named.begin());
}

// A progressive scan that refines DC reads plain bits and needs no table; a first DC scan needs
// just the DC table and an AC band just the AC one. Sequential scans need both.
void MarkerReader::CheckScanTables() const {
  const bool sequential = frame_.process != Process::kProgressive;
  const bool needs_dc = sequential || (scan_.band_start == 0 && !scan_.refines);
  const bool needs_ac = sequential || scan_.band_start > 0;
  for (size_t s = 0; s < scan_.component_count; ++s) {
    const ScanComponent& component = scan_.components[s];
    Expect((component.dc_table || !needs_dc) && (component.ac_table || !needs_ac),
           eGXJPEGErrorUndefinedTable);
  }
}

}  // namespace zolf::jpeg
