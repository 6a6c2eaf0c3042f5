// The JPEG encoder (ITU-T T.81): 8-bit samples, Huffman coding. It throws jpeg::Exception.
#pragma once

#include "codecs/jpeg/encoding/frame_coder.h"
#include "runtime/workers.h"

namespace zolf::jpeg {

struct GXJPEGEncodeParams {
  size_t width = 0;
  size_t height = 0;
  size_t component_count = 0;
  PixelLayout layout = PixelLayout::kNative;
  Process process = Process::kBaseline;
  uint8_t refinements = 0;  // of a progressive frame; see MakeProgressiveCoder
  // For each component. Each factor must divide the largest of its direction.
  std::array<int, kMaxComponents> h = {1, 1, 1, 1};
  std::array<int, kMaxComponents> v = {1, 1, 1, 1};
  std::array<QuantSpec, kMaxComponents> quantisers = {};
  // The bytes do not depend on it.
  size_t workers = GXThreading::ProcessorCount();
};

// Codes one image, whose pixels come row by row with their components interleaved.
class JPEGEncoder {
 public:
  // Checks the parameters. The start marker goes before the first segment or the pixels.
  JPEGEncoder(Stream& out, const GXJPEGEncodeParams& params);

  // Only before the pixels. An APP14 segment takes the place of the encoder's own.
  void WriteSegment(uint8_t marker, ByteSpan body);

  // Only before the pixels: a sequential frame gets tables fitted to the image, and writes its scan
  // when the last pixels come. Until then it holds the symbols of the rows, not their pixels.
  void FitTables();
  // All pixels at once, with fitted tables,
  void EncodeImage(ByteSpan pixels);
  // or in pieces of any size, with the fixed tables unless FitTables came first. The last piece
  // ends the image.
  void WritePixels(ByteSpan pixels);

  size_t bytes_missing() const { return bytes_missing_; }
  size_t mcu_row_bytes() const { return plan_.McuRowBytes(); }

 private:
  void Start();
  void Begin();

  const GXJPEGEncodeParams params_;
  const ImagePlan plan_;
  SegmentWriter out_;
  bool started_ = false;
  bool has_app14_ = false;
  bool fit_tables_ = false;
  std::unique_ptr<FrameCoder> coder_;
  size_t bytes_missing_;
  Bytes partial_band_;  // of rows of MCUs
};

}  // namespace zolf::jpeg
