// Reads the marker segments before and between the scans (ITU-T T.81, annex B).
#pragma once

#include "codecs/jpeg/app14.h"
#include "codecs/jpeg/frame.h"
#include "codecs/jpeg/huffman_table.h"
#include "codecs/jpeg/stream_reader.h"

namespace zolf::jpeg {

struct ScanComponent {
  size_t index = 0;  // in the frame
  // Null only where the scan does not decode with the table.
  const HuffmanTable* dc_table = nullptr;
  const HuffmanTable* ac_table = nullptr;
};

struct Scan {
  size_t component_count = 0;
  std::array<ScanComponent, kMaxComponents> components;
  size_t restart_interval = 0;  // in MCUs; 0 for none
  // What a progressive scan holds: a band of zig-zag positions, and which of their bits.
  size_t band_start = 0;
  size_t band_end = 0;
  bool refines = false;
  int low_bit = 0;
};

using AppMarkerHandler = std::function<void(uint8_t marker, ByteSpan body)>;

class MarkerReader {
 public:
  // Takes the tables of a table-specification stream and ignores all else.
  void ReadTables(JPEGStreamReader& stream);
  // Reads up to and including the next scan header. False when the image has no further scan.
  bool ReadToScan(JPEGStreamReader& stream, const AppMarkerHandler& handler = {});

  const Frame& frame() const { return frame_; }
  const Scan& scan() const { return scan_; }
  const std::optional<App14>& app14() const { return app14_; }
  const std::optional<QuantSpec>& quant_table(size_t id) const { return quant_tables_[id]; }
  // Each component's table as it was at the component's first scan.
  const std::array<QuantSpec, kMaxComponents>& component_quantisers() const { return quantisers_; }

 private:
  static constexpr size_t kTableCount = 4;

  void ReadSegment(uint8_t marker, ByteSpan body, const AppMarkerHandler& handler);
  void ReadFrameHeader(Process process, ByteSpan body);
  void ReadHuffmanTables(ByteSpan body);
  void ReadQuantTables(ByteSpan body);
  void ReadScanHeader(ByteSpan body);
  void ReadScanComponents(ByteSpan selectors);
  size_t FindComponent(uint8_t id, const std::array<bool, kMaxComponents>& named) const;
  void CheckScanTables() const;

  bool image_started_ = false;
  bool any_quant_table_ = false;
  bool any_huffman_table_ = false;
  size_t scan_count_ = 0;
  Frame frame_;
  Scan scan_;
  std::optional<App14> app14_;
  std::array<std::optional<QuantSpec>, kTableCount> quant_tables_;
  std::array<std::optional<HuffmanTable>, kTableCount> dc_tables_;
  std::array<std::optional<HuffmanTable>, kTableCount> ac_tables_;
  std::array<QuantSpec, kMaxComponents> quantisers_ = {};
  std::array<bool, kMaxComponents> scanned_ = {};
};

}  // namespace zolf::jpeg
