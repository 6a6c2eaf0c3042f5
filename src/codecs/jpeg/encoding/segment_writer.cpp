/*
 * Serialises JPEG headers and tables to a stream. The methods for particular segments gather a
 * body in memory and pass it to WriteSegment, which puts the marker and length in front. All
 * output goes through WriteData, which throws when a write fails. No order is enforced here:
 * callers must write tables ahead of the scans that use them.
 */
#include "codecs/jpeg/encoding/segment_writer.h"

#include <numeric>

#include "codecs/jpeg/error.h"
#include "runtime/format_names.h"

namespace zolf::jpeg {
namespace {

constexpr size_t kLengthBytes = 2;
constexpr int kApp14Version = 100;
constexpr int kSampleBits = 8;

void Append(Bytes& out, auto... bytes) { (out.push_back(static_cast<uint8_t>(bytes)), ...); }
// The high byte goes first, as JPEG requires: 300 becomes 1, 44.
void Append16(Bytes& out, auto... values) { (Append(out, values >> 8, values), ...); }

}  // namespace

Bytes App14Body(uint16_t flags, uint8_t transform) {
  Bytes body;
  for (const char letter : std::string_view(format_names::kApp14Id)) Append(body, letter);
  Append16(body, kApp14Version, flags, 0);
  Append(body, transform);
  return body;
}

void SegmentWriter::WriteData(ByteSpan bytes) {
  Expect(out_.Write(bytes), eGXJPEGErrorWriteFailed);
}

void SegmentWriter::WriteMarker(uint8_t marker) {
  WriteData(std::array<uint8_t, 2>{kMarkerPrefix, marker});
}

void SegmentWriter::WriteSegment(uint8_t marker, ByteSpan body) {
  // The length field counts its own two bytes, so a body has at most 65533.
  Expect(body.size() <= UINT16_MAX - kLengthBytes, eGXJPEGErrorInvalidArgument);
  Bytes head;
  Append(head, kMarkerPrefix, marker);
  Append16(head, body.size() + kLengthBytes);
  WriteData(head);
  WriteData(body);
}

void SegmentWriter::WriteQuantTables(std::span<const QuantSpec> tables) {
  Bytes body;
  for (size_t i = 0; i < tables.size(); ++i) {
    // The index is the table's number. Its upper four bits are zero, which announces steps of one
    // byte, so no step may exceed 255.
    Append(body, i);
    for (const uint16_t step : tables[i]) Append(body, step);
  }
  WriteSegment(kDqt, body);
}

void SegmentWriter::WriteRestartInterval(size_t mcus) {
  Bytes body;
  Append16(body, mcus);
  WriteSegment(kDri, body);
}

void SegmentWriter::WriteFrameHeader(const Frame& frame) {
  Bytes body;
  Append(body, kSampleBits);
  Append16(body, frame.height, frame.width);
  Append(body, frame.component_count);
  for (const Component& component : std::span(frame.components).first(frame.component_count))
    Append(body, component.id, component.h << 4 | component.v, component.quant_selector);
  const bool is_baseline = frame.process == Process::kBaseline;
  WriteSegment(is_baseline ? kSof0 : frame.process == Process::kExtended ? kSof1 : kSof2, body);
}

PerTable<HuffmanCodes> SegmentWriter::WriteHuffmanTables(const HuffmanSpecs& specs) {
  Bytes body;
  PerTable<HuffmanCodes> codes;
  for (size_t table = 0; table < specs.size(); ++table) {
    if (!specs[table]) continue;
    const HuffmanSpec& spec = *specs[table];
    codes[table] = HuffmanCodes(spec);
    // Class in the upper half, number in the lower: table 5 is AC table 1, written as 0x11.
    Append(body, table / kFirstAcTable << 4 | table % kFirstAcTable);
    for (const uint8_t count : spec.counts) Append(body, count);
    // The counts for each code length add up to the number of symbols in use; later entries are
    // not written.
    const size_t listed = std::accumulate(spec.counts.begin(), spec.counts.end(), size_t{0});
    for (const uint8_t symbol : std::span(spec.symbols).first(listed)) Append(body, symbol);
  }
  WriteSegment(kDht, body);
  return codes;
}

void SegmentWriter::WriteScanHeader(const ScanHeader& scan) {
  Bytes body;
  Append(body, scan.members.size());
  for (const ScanHeader::Member& member : scan.members)
    Append(body, member.component, member.dc_table << 4 | member.ac_table);
  // A scan that refines from shift 2 to 1 ends in 0x21.
  Append(body, scan.first, scan.last, scan.previous_shift << 4 | scan.shift);
  WriteSegment(kSos, body);
}

}  // namespace zolf::jpeg
