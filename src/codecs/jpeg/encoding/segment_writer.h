// Writes markers and marker segments (ITU-T T.81, annex B).
#pragma once

#include <optional>
#include <span>

#include "codecs/jpeg/encoding/huffman_codes.h"
#include "codecs/jpeg/frame.h"
#include "io/streams/stream.h"
#include "runtime/containers.h"

namespace zolf::jpeg {

struct ScanHeader {
  struct Member {
    uint8_t component;
    uint8_t dc_table;
    uint8_t ac_table;
  };
  Vector<Member> members;
  uint8_t first = 0;  // of the zig-zag positions
  uint8_t last = 63;
  uint8_t previous_shift = 0;
  uint8_t shift = 0;
};

// The tables that a frame uses.
using HuffmanSpecs = PerTable<std::optional<HuffmanSpec>>;

// The body of an APP14 segment.
Bytes App14Body(uint16_t flags, uint8_t transform);

// Throws eGXJPEGErrorWriteFailed unless the stream takes every byte.
class SegmentWriter {
 public:
  explicit SegmentWriter(Stream& out) : out_(out) {}

  void WriteData(ByteSpan bytes);
  void WriteMarker(uint8_t marker);
  void WriteSegment(uint8_t marker, ByteSpan body);

  void WriteQuantTables(std::span<const QuantSpec> tables);
  void WriteRestartInterval(size_t mcus);
  void WriteFrameHeader(const Frame& frame);
  // Gives the tables' codes.
  PerTable<HuffmanCodes> WriteHuffmanTables(const HuffmanSpecs& specs);
  void WriteScanHeader(const ScanHeader& scan);

 private:
  Stream& out_;
};

}  // namespace zolf::jpeg
